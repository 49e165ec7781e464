/*
 * Turns the path data of the mark into one shared outline and fills it in two places: into an
 * image, in white on a rounded square, and into a widget, in the brand colour. Both scale the
 * painter so that the outline's 100-unit box fits the target, and draw in those units from then
 * on.
 */
#include "design/BrandMark.h"

#include "design/Palette.h"
#include "design/SVGPath.h"

#include <QPainter>

namespace nolvar {

namespace {

// The corners of the app icon's square, in the mark's 100-unit box.
constexpr double markSquareRadius = 22;

// A rounded cross with a rounded square hole: 12 arcs outside, 4 inside.
const char* const markData =
    "M40 4H60A12 12 0 0 1 72 16V20A8 8 0 0 0 80 28H84A12 12 0 0 1 96 40V60A12 12 0 0 1 84 72H80"
    "A8 8 0 0 0 72 80V84A12 12 0 0 1 60 96H40A12 12 0 0 1 28 84V80A8 8 0 0 0 20 72H16"
    "A12 12 0 0 1 4 60V40A12 12 0 0 1 16 28H20A8 8 0 0 0 28 20V16A12 12 0 0 1 40 4Z"
    "M45 40H55A5 5 0 0 1 60 45V55A5 5 0 0 1 55 60H45A5 5 0 0 1 40 55V45A5 5 0 0 1 45 40Z";

} // namespace

const QPainterPath& brandMarkPath() {
    // Parsed on the first call and kept until the program ends, so callers may hold the reference.
    static const QPainterPath path = [] {
        QPainterPath p = SVGPath::parse(QString::fromLatin1(markData)).path();
        // Both outlines run clockwise, so the winding rule would fill the hole.
        p.setFillRule(Qt::OddEvenFill);
        return p;
    }();
    return path;
}

QImage markOnSquare(int side, const QColor& square) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, and the corners outside the rounded square are never
    // painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 100.0, side / 100.0);
    painter.setPen(QPen(QColor(255, 255, 255, 140), 5));
    painter.setBrush(square);
    // The pen is 5 wide and centred on the edge, so an inset of 2.5 puts the rim at 0 to 5, just
    // inside the image.
    painter.drawRoundedRect(QRectF(2.5, 2.5, 95, 95), markSquareRadius, markSquareRadius);
    // Shrinks the mark about the centre (50, 50): its edge at 4 moves to 50 - 46 × 0.68 = 18.72,
    // and the one at 96 to 81.28.
    painter.translate(50, 50);
    painter.scale(0.68, 0.68);
    painter.translate(-50, -50);
    painter.fillPath(brandMarkPath(), Qt::white);
    painter.end();
    return image;
}

Mark::Mark(int size, bool small, QWidget* parent) : QWidget(parent), m_size(size), m_small(small) {
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Nolvar"));
}

void Mark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest square that fits, centred: a 40 × 20 widget draws the mark with side 20, moved
    // right by 10.
    const double side = std::min(width(), height());
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / 100.0, side / 100.0);
    // Both variants draw the same outline, in the brand blue whatever the appearance.
    p.fillPath(brandMarkPath(), Palette::brand.resolve(false));
}

} // namespace nolvar

#include "moc_BrandMark.cpp"
