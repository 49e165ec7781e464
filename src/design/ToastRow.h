#pragma once

#include "design/Metrics.h"
#include "design/ToastItem.h"

#include <QAbstractButton>
#include <QEnterEvent>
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
    // The user is at its button: the button has the keys, or the pointer is on the toast.
    bool isHeld() const { return m_held; }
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
    void heldChanged(const QUuid& id, bool held);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the presence from where it is to `presence`.
    void animateTo(double presence, const Ease& ease);
    void updateHeld();
    // The text's width and height when the row is `width` wide.
    QSizeF textSize(double width) const;
    double contentWidth(double width) const;

    ToastItem m_item;
    QAbstractButton* m_action = nullptr;
    QVariantAnimation m_animation;
    double m_presence = 0;
    bool m_leaving = false;
    bool m_hovered = false;
    bool m_held = false;
};

} // namespace nolvar
