#include "widgets/app/HostIcon.h"

#include "design/BrandMark.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>

namespace nolvar {

QImage markIcon(int side) {
    return markOnSquare(side, QColor(appIconSquare));
}

QImage hostIconImage(int side) {
    QImage image = markOnSquare(side, Palette::brand.resolve(false));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 100.0, side / 100.0);
    // Four tiles in the lower right corner, on a dark disc so they read on the blue and on any panel.
    painter.setPen(QPen(QColor(255, 255, 255, 200), 4));
    painter.setBrush(QColor(appIconSquare));
    painter.drawEllipse(QRectF(52, 52, 46, 46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const double x : {63.0, 77.0})
        for (const double y : {63.0, 77.0})
            painter.drawRoundedRect(QRectF(x - 1, y - 1, 12, 12), Radius::glyph, Radius::glyph);
    painter.end();
    return image;
}

QIcon hostIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(hostIconImage(side)));
    return icon;
}

} // namespace nolvar
