#pragma once

#include "design/Metrics.h"

#include <QAbstractButton>

class QPainter;

namespace nolvar {

// The look of a list row that lights up under the pointer: a rounded fill of `radius` while hovered or
// pressed, nothing otherwise. It adds no padding, font or colour of its own.
struct RowHover {
    double radius = Radius::card;

    void paint(QPainter& painter, const QRectF& rect, bool lit, bool dark) const;
    friend bool operator==(const RowHover&, const RowHover&) = default;
};

// A button whose face is its child widgets (laid out by the caller) over a RowHover fill.
class RowHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RowHoverButton(RowHover style, QWidget* parent = nullptr);

    bool isHovered() const { return m_hover; }
    bool isLit() const { return m_hover || isDown(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    RowHover m_style;
    bool m_hover = false;
};

} // namespace nolvar
