/*
 * Shows a picture taken from a cache by its path, either filling the widget with a centred crop or
 * fitted whole inside it, with a plain placeholder until a picture has come. Loading starts when
 * the widget is shown, or at once when the path changes while it is visible. A cache hit is shown
 * immediately; otherwise a coroutine waits for the picture, and a generation counter drops results
 * that a later request has replaced.
 */
#include "brain/views/KeptPicture.h"

#include "brain/KeptPictures.h"
#include "design/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace nolvar {

KeptPicture::KeptPicture(const QString& path, bool fill, QWidget* parent)
    : QWidget(parent), m_path(path), m_fill(fill), m_cache(&KeptPictures::shared()) {
    QSizePolicy policy(QSizePolicy::Expanding, m_fill ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    policy.setHeightForWidth(!m_fill);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Kept picture"));
}

void KeptPicture::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path; // the picture shown stays until the new one is here
    // A hidden widget loads nothing yet; showEvent does it later with the newest path.
    if (isVisible())
        load();
}

void KeptPicture::setCache(KeptPictures* cache) {
    m_cache = cache;
}

QRectF KeptPicture::fittedPlaceholder(const QRectF& bounds) {
    constexpr double ratio = 1.6;
    QSizeF size(bounds.width(), bounds.width() / ratio);
    // Too tall for the bounds, so the height decides instead: in 320 by 100 the first try is 320
    // by 200, and the result is 160 by 100.
    if (size.height() > bounds.height())
        size = QSizeF(bounds.height() * ratio, bounds.height());
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QSize KeptPicture::sizeHint() const {
    return {320, 200};
}

int KeptPicture::heightForWidth(int width) const {
    if (!m_image.isNull() && m_image.width() > 0)
        return int(std::ceil(double(width) * m_image.height() / m_image.width()));
    return int(std::ceil(width / 1.6));
}

void KeptPicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void KeptPicture::load() {
    // The same path is already being loaded or came from the cache. The generation check lets the
    // very first call through, when both strings may still be empty.
    if (m_loading == m_path && m_generation > 0)
        return;
    const quint64 generation = ++m_generation;
    m_loading = m_path;
    if (!m_cache)
        return;
    if (std::optional<QImage> cached = m_cache->find(m_path)) {
        m_image = *cached;
        updateGeometry();
        update();
        emit loaded();
        return;
    }
    // The coroutine takes parameters and captures nothing, because captures would die with this
    // temporary lambda while it is suspended. Both pointers are guarded, as either object may be
    // deleted during the wait.
    [](QPointer<KeptPicture> self, QPointer<KeptPictures> cache, quint64 generation,
       QString path) -> QCoro::Task<> {
        if (!cache)
            co_return;
        const std::optional<QImage> image = co_await cache->load(self.data(), path);
        if (!self || generation != self->m_generation)
            co_return; // gone, or another path asked for since
        // Cleared even when no picture came, so that the next show asks again.
        self->m_loading.clear();
        if (!image)
            co_return; // what is shown stays
        self->m_image = *image;
        self->updateGeometry();
        self->update();
        emit self->loaded();
    }(QPointer<KeptPicture>(this), QPointer<KeptPictures>(m_cache), generation, m_path);
}

void KeptPicture::setFrame(double radius) {
    m_radius = std::max(0.0, radius);
    update();
}

QRectF KeptPicture::drawnRect() const {
    const QRectF bounds(rect());
    if (m_fill)
        return bounds;
    QRectF shown = fittedPlaceholder(bounds);
    if (!m_image.isNull() && !m_image.size().isEmpty()) {
        const QSizeF image(m_image.size());
        const double scale = std::min(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        shown = QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    // A framed picture stands at the left edge instead of the middle.
    if (m_radius > 0)
        shown.moveLeft(bounds.left());
    return shown;
}

void KeptPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
    const QRectF drawn = drawnRect();
    QPainterPath frame;
    if (m_radius > 0) {
        frame.addRoundedRect(drawn, m_radius, m_radius);
        p.setClipPath(frame);
    }
    if (m_image.isNull()) {
        p.fillRect(drawn, Palette::fill.on(this));
    } else if (m_fill) {
        const QSizeF image(m_image.size());
        // The larger scale covers the whole area and the rest is cropped evenly. For 400 by 200 in
        // 100 by 100 the scale is 0.5, and the 200 by 200 source starts at x 100.
        const double scale = std::max(drawn.width() / image.width(), drawn.height() / image.height());
        const QSizeF seen(drawn.width() / scale, drawn.height() / scale);
        const QRectF source(QPointF((image.width() - seen.width()) / 2, (image.height() - seen.height()) / 2),
                            seen);
        p.drawImage(drawn, m_image, source);
    } else {
        p.drawImage(drawn, m_image);
    }
    if (m_radius > 0) {
        // The outline is drawn unclipped, half a point inside, so that its full width shows.
        p.setClipping(false);
        QPainterPath border;
        border.addRoundedRect(drawn.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.setPen(QPen(Palette::line.on(this), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(border);
    }
}

} // namespace nolvar

#include "moc_KeptPicture.cpp"
