#pragma once

#include "design/Lucide.h"
#include "design/Palette.h"

#include <QWidget>

class QPainter;

namespace nolvar {

// Default stroke weight of the app's icons, in units of the 24-unit grid.
inline constexpr double iconWeight = 1.75;

// The on-screen width of an icon's lines at `size` points: weight × size ÷ 24.
constexpr double iconLineWidth(double size, double weight) {
    return weight * size / 24.0;
}

// A path of the 24 × 24 grid scaled by min(width, height) ÷ 24 and centred in `rect`.
QPainterPath fitIconPath(const QPainterPath& path, const QRectF& rect);

// Strokes the icon's outline (round caps and joins) and fills its solid parts, fitted into `rect`.
void paintIcon(QPainter& painter, const Lucide& icon, const QRectF& rect, double weight, const QColor& color);

// A square view of one icon in a colour token; decoration only, hidden from assistive technologies.
class Icon : public QWidget {
    Q_OBJECT
public:
    Icon(const Lucide& icon, int size, double weight = iconWeight, const Token& color = Palette::text,
         QWidget* parent = nullptr);

    void setIcon(const Lucide& icon);
    void setColor(const Token& color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Lucide* m_icon;
    int m_size;
    double m_weight;
    Token m_color;
};

} // namespace nolvar
