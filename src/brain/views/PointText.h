#pragma once

#include "design/BrandText.h"

#include <QAbstractButton>
#include <QWidget>

namespace nolvar {

// A point's text as read on the entry page: the text (struck through when its task is done) and, after
// " · ", its owner in the muted colour, wrapping; in the text style of the page. Clicks go to the holder.
class PointText : public QWidget {
    Q_OBJECT
public:
    PointText(QWidget* parent = nullptr);
    void set(const QString& text, const QString& owner, bool struck, bool muted);
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text, m_owner;
    bool m_struck = false, m_muted = false;
};

// The transcript quote behind a point: “said” in small italics, muted, wrapping; pressing it jumps to the
// quoted line.
class QuoteButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuoteButton(const QString& said, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace nolvar
