/*
 * Renders the subject chip into a picture and keeps it in one table for the whole process.
 * chipImage() builds the key from its arguments, returns the stored picture if there is one, and
 * otherwise measures the title, paints pill, icon, title and mark from left to right and stores
 * the result. clearChipImages() empties the table, but pictures already handed out stay valid,
 * since a QImage shares its pixels by reference count.
 */
#include "design/ChipImage.h"

#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString decimal(double value) {
    // Whole values keep one decimal, as "240.0", so the key reads the same for every size.
    if (value == std::floor(value))
        return QString::number(value, 'f', 1);
    // Seventeen significant digits tell any two doubles apart, so sizes that differ slightly do
    // not share a key.
    return QString::number(value, 'g', 17);
}

constexpr double outerPad = 4;
constexpr double leadPad = 10;
constexpr double trailPad = 4;
constexpr double gap = 6;
constexpr double iconSide = 14;

} // namespace

QColor resolvedColor(const Token& token, bool dark) {
    return token.resolve(dark);
}

// The title "Notes", light, not hovered, at most 240.4 wide and 28 high in a 13-pixel font gives
// "Notes|false|240.0|28.0|13.0|false".
QString chipImageKey(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                     double height, bool mark) {
    const double width = double(std::lround(maxWidth));
    // pixelSize() is -1 for a font sized in points.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    QStringList parts{title, flag(dark), decimal(width), decimal(height), decimal(size), flag(hover)};
    if (!mark)
        parts << QStringLiteral("bare");
    return parts.join(QLatin1Char('|'));
}

int chipImageCount() {
    return int(cache().size());
}

void clearChipImages() {
    cache().clear();
}

QImage chipImage(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                 double height, bool mark) {
    const double width = double(std::lround(maxWidth));
    const QString key = chipImageKey(title, dark, hover, font, maxWidth, height, mark);
    if (const auto found = cache().constFind(key); found != cache().constEnd())
        return *found;
    // The null picture is returned without being stored.
    if (width <= 0 || height <= 0)
        return {};

    // Without its remove mark the pill ends as it starts, the title as far from the edge as the icon.
    const double markSide = mark ? std::min(height, 20.0) : 0.0;
    const double trail = mark ? gap + markSide + trailPad : leadPad;
    // With a mark and a height of 28 the trail is 6 + 20 + 4 = 30 and the fixed part 68, so a
    // maximum of 240 leaves 172 for the title. Without the mark they are 10 and 48.
    const double fixed = outerPad + leadPad + iconSide + gap + trail + outerPad;
    const QFontMetricsF metrics(font);
    const double room = std::max(0.0, width - fixed);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, room);
    const double titleWidth = std::min(room, std::ceil(metrics.horizontalAdvance(shown)));
    const double total = std::min(width, std::ceil(fixed + titleWidth));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2.0;
    QImage image(QSize(int(std::ceil(total * scale)), int(std::ceil(height * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // From here the painter works in points while the image holds device pixels: 168 × 28 at a
    // scale of 2 is 336 × 56.
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF pill(outerPad, 0, total - 2 * outerPad, height);
    painter.fillPath(roundedPath(pill, height / 2), resolvedColor(Palette::brandSoft, dark));

    const QColor ink = resolvedColor(Palette::brandText, dark);
    double x = pill.left() + leadPad;
    paintIcon(painter, Lucide::named(u"file-text"), QRectF(x, (height - iconSide) / 2, iconSide, iconSide),
              1.75, ink);
    x += iconSide + gap;
    painter.setFont(font);
    painter.setPen(ink);
    // The extra point is only room for the text; the mark's place is reckoned without it.
    painter.drawText(QRectF(x, 0, titleWidth + 1, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += titleWidth + gap;
    if (!mark) {
        // A QImage is copied in full while a painter is active on it, so ending the painter first
        // lets the table and the caller share one buffer.
        painter.end();
        cache().insert(key, image);
        return image;
    }

    const QRectF markRect(x, (height - markSide) / 2, markSide, markSide);
    if (hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolvedColor(Palette::surface, dark));
        painter.drawEllipse(markRect);
    }
    const double cross = 12;
    paintIcon(painter, Lucide::named(u"x"),
              QRectF(markRect.center() - QPointF(cross / 2, cross / 2), QSizeF(cross, cross)), 1.75, ink);
    painter.end();

    cache().insert(key, image);
    return image;
}

} // namespace nolvar
