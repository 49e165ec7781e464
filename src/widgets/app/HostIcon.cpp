#include "widgets/app/HostIcon.h"

#include "design/BrandMark.h"

#include <QPainter>

namespace nolvar {

QImage markIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 100.0, side / 100.0);
    // The rim keeps the square's edge visible on a dark panel.
    painter.setPen(QPen(QColor(255, 255, 255, 140), 5));
    painter.setBrush(QColor(0x1c, 0x1c, 0x22));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 95, 95), 22, 22);
    painter.translate(50, 50);
    painter.scale(0.68, 0.68);
    painter.translate(-50, -50);
    painter.fillPath(brandMarkPath(), Qt::white);
    painter.end();
    return image;
}

QIcon hostIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(markIcon(side)));
    return icon;
}

} // namespace nolvar
