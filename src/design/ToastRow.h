#pragma once

#include "design/Metrics.h"
#include "design/ToastItem.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

struct Ease;
class PressStyle;

// One toast: a pill of the text colour (so it stands inverted against the window) with a check, or a
// cross in the danger colour, the text wrapping in the canvas colour, and the action button when it has
// one. The row fades and moves as it enters and leaves; its host places it.
class ToastRow : public QWidget {
    Q_OBJECT
public:
    explicit ToastRow(const ToastItem& item, QWidget* parent = nullptr);

    static constexpr double radius = Radius::card;

    const ToastItem& item() const { return m_item; }
    // What a screen reader says as the toast shows: its text, then its button's label ("Deleted · Undo").
    static QString spokenText(const ToastItem& item);
    // The icon's name: "x" for a danger toast, else "check".
    QString iconName() const;
    QAbstractButton* actionButton() const { return m_action; }
    bool isLeaving() const { return m_leaving; }
    // 0 when out of sight, 1 in place.
    double presence() const { return m_presence; }
    // How far below its place it is drawn.
    double offset() const;

    void enter();
    void leave();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void actionUsed(const QUuid& id);
    void presenceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs the presence from where it is to `presence`.
    void animateTo(double presence, const Ease& ease);
    // The text's width and height when the row is `width` wide.
    QSizeF textSize(double width) const;
    double contentWidth(double width) const;

    ToastItem m_item;
    QAbstractButton* m_action = nullptr;
    QVariantAnimation m_animation;
    double m_presence = 0;
    bool m_leaving = false;
};

} // namespace nolvar
