#include "design/ShadowToken.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace nolvar {

namespace {

// The shadow's radius taken as the Gaussian's standard deviation's double, as drop shadows usually are.
double sigmaOf(const ShadowToken& t) {
    return t.radius() / 2.0;
}

// One pass of a box blur of half-width r along rows (horizontal) or columns, on an 8-bit alpha image. Both
// walk the pixels row by row: a column at a time ran across memory and cost several times as much.
void boxBlur(QImage& image, int r, bool horizontal) {
    if (r <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int window = 2 * r + 1;
    // Every sum a window can hold, divided once: a division per pixel was most of the blur's time.
    std::vector<uchar> mean(static_cast<std::size_t>(255 * window + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(int(sum) / window);
    if (horizontal) {
        std::vector<int> src(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            uchar* const line = bits + y * stride;
            for (int x = 0; x < w; ++x)
                src[std::size_t(x)] = line[x];
            int sum = 0;
            for (int x = 0; x <= r && x < w; ++x)
                sum += src[std::size_t(x)];
            for (int x = 0; x < w; ++x) {
                line[x] = mean[std::size_t(sum)];
                if (x - r >= 0)
                    sum -= src[std::size_t(x - r)];
                if (x + r + 1 < w)
                    sum += src[std::size_t(x + r + 1)];
            }
        }
        return;
    }
    // Columns: a running sum per column, moved down a row at a time.
    const std::vector<uchar> src(bits, bits + stride * h);
    std::vector<int> sums(static_cast<std::size_t>(w), 0);
    for (int y = 0; y <= r && y < h; ++y)
        for (int x = 0; x < w; ++x)
            sums[std::size_t(x)] += src[std::size_t(y * stride + x)];
    for (int y = 0; y < h; ++y) {
        uchar* const line = bits + y * stride;
        for (int x = 0; x < w; ++x)
            line[x] = mean[std::size_t(sums[std::size_t(x)])];
        if (y - r >= 0)
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] -= src[std::size_t((y - r) * stride + x)];
        if (y + r + 1 < h)
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] += src[std::size_t((y + r + 1) * stride + x)];
    }
}

// Three box passes approximate a Gaussian of the given sigma.
void gaussianBlur(QImage& image, double sigma) {
    const int r = int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2);
    const int radius = std::max(r, sigma > 0 ? 1 : 0);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
}

QPixmap shadowPixmap(QSizeF size, double cornerRadius, const ShadowToken& token, qreal dpr) {
    const QString key = QStringLiteral("%1x%2r%3b%4d%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(token.blur)
                            .arg(dpr);
    static QCache<QString, QPixmap> cache(64);
    if (QPixmap* hit = cache.object(key))
        return *hit;

    const double reach = token.reach();
    const QSize pixels(int(std::ceil((size.width() + 2 * reach) * dpr)),
                       int(std::ceil((size.height() + 2 * reach) * dpr)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(reach, reach), size), cornerRadius, cornerRadius);
        p.fillPath(path, Qt::black);
    }
    gaussianBlur(mask, sigmaOf(token) * dpr);
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.drawImage(0, 0, mask); // an alpha image paints black where it is opaque
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(shadow));
    pixmap->setDevicePixelRatio(dpr);
    const QPixmap result = *pixmap;
    cache.insert(key, pixmap, 1);
    return result;
}

} // namespace

double ShadowToken::reach() const {
    return std::ceil(3.0 * sigmaOf(*this)) + 1.0;
}

void paintShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const ShadowToken& token,
                 bool dark) {
    if (shape.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double reach = token.reach();
    // Away from the corners the blur of a straight edge is the same all along it: the shadow of a small
    // shape with the same corners is cut into nine and its edges stretched, so a shape that changes size
    // (a list growing as it loads) does not blur anew at each size.
    const double band = 2 * (reach + cornerRadius) + 4;
    const QSizeF small(std::min(shape.width(), band), std::min(shape.height(), band));
    const QPixmap pixmap = shadowPixmap(small, cornerRadius, token, dpr);
    painter.save();
    painter.setOpacity(painter.opacity() * token.alpha(dark));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target = shape.adjusted(-reach, -reach, reach, reach).translated(0, token.y);
    // Along an axis the shape exceeds the small one on, the pixels of each end piece; none where the picture
    // is drawn whole.
    const auto endPixels = [&](double length, double smallLength) -> std::optional<int> {
        if (length <= smallLength)
            return std::nullopt;
        return int(std::ceil((2 * reach + cornerRadius) * dpr));
    };
    // Source and target spans along one axis: the near end, the stretched middle, the far end.
    struct Span {
        int from, pixels;
        double at, length;
    };
    const auto spans = [dpr](std::optional<int> end, int pixels, double start, double length) {
        if (!end)
            return QList<Span>{{0, pixels, start, length}};
        const double logical = *end / dpr;
        return QList<Span>{{0, *end, start, logical},
                           {*end, pixels - 2 * *end, start + logical, length - 2 * logical},
                           {pixels - *end, *end, start + length - logical, logical}};
    };
    const QList<Span> rows =
        spans(endPixels(shape.height(), small.height()), pixmap.height(), target.y(), target.height());
    const QList<Span> columns =
        spans(endPixels(shape.width(), small.width()), pixmap.width(), target.x(), target.width());
    for (const Span& row : rows)
        for (const Span& column : columns)
            painter.drawPixmap(QRectF(column.at, row.at, column.length, row.length), pixmap,
                               QRectF(column.from, row.from, column.pixels, row.pixels));
    painter.restore();
}

} // namespace nolvar
