#pragma once

#include "design/Palette.h"

#include <QWidget>

class QPainter;

namespace nolvar {

// A 1-point rounded outline drawn inside the edge of another widget, over its children; it follows the
// widget's size and lets the pointer through.
class Outline : public QWidget {
    Q_OBJECT
public:
    // Outlines `target` with `color` at corner `radius`; the outline is a child of the target.
    static Outline* attach(QWidget* target, const Token& color, double radius);
    // Draws the outline of a box of `size` whose top left is at the painter's origin.
    static void paint(QPainter& p, const QSizeF& size, const QColor& color, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Outline(QWidget* target, const Token& color, double radius);

    Token m_color;
    double m_radius;
};

} // namespace nolvar
