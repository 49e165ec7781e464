/*
 * Draws the logo of a connector kind: the kind is mapped to an image name, and that image is
 * painted inside a rounded clip, or a letter tile takes its place when the resource does not
 * exist.
 */
#include "design/ProductLogo.h"

#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace nolvar {

QString ProductLogo::imageName(const QString& kind) {
    if (kind == QLatin1String("google"))
        return QStringLiteral("logo-google-calendar");
    if (kind == QLatin1String("caldav"))
        return QStringLiteral("logo-apple-calendar");
    return QStringLiteral("logo-") + kind;
}

// The floor of 2 holds up to size 11 (0.18 × 11 = 1.98); size 16 gives 2.88.
double ProductLogo::radius() const {
    return std::max(2.0, 0.18 * size);
}

void ProductLogo::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath clip = roundedPath(rect, radius());
    const QString path = QStringLiteral(":/logos/%1.png").arg(imageName(kind));
    if (QFile::exists(path)) {
        painter.setClipPath(clip);
        painter.drawImage(rect, QImage(path));
    } else {
        painter.fillPath(clip, Palette::brandSoft.on(on));
        // The letter takes 60 % of the height, rounded down but at least 6: a rect 16 high gives
        // 9.
        painter.setFont(systemFont(std::max(6, int(rect.height() * 0.6)), QFont::DemiBold));
        painter.setPen(Palette::brandText.on(on));
        painter.drawText(rect, Qt::AlignCenter, kind.left(1).toUpper());
    }
    painter.restore();
}

} // namespace nolvar
