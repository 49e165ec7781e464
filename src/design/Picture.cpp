/*
 * Loads the image for a path and paints it in a child layer above a placeholder. Each start()
 * drops the old image, shows the placeholder and resolves the address, then displays a cached
 * image at once or awaits the source and fades the result in. A generation counter, raised by each
 * start(), marks replies to earlier loads as outdated. The layer reads image and radius from its
 * owner, so a change to either needs a repaint of the layer.
 */
#include "design/Picture.h"

#include "design/Ease.h"
#include "design/PictureCache.h"
#include "client/PictureSource.h"
#include "design/Shapes.h"

#include <QPainter>
#include <QPainterPath>

namespace nolvar {

// Draws the picture over the placeholder with the fade's opacity.
class Picture::Layer : public QWidget {
public:
    explicit Layer(Picture* owner) : QWidget(owner), m_owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double opacity = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage& image = m_owner->m_image;
        if (image.isNull() || opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(opacity);
        if (m_owner->m_radius > 0)
            p.setClipPath(roundedPath(QRectF(rect()), m_owner->m_radius));
        p.drawImage(QRectF(rect()), image, coverSource(QSizeF(image.size()), QSizeF(size())));
    }

private:
    Picture* m_owner;
};

Picture::Picture(const QString& path, QWidget* placeholder, QWidget* parent)
    : QWidget(parent), m_placeholder(placeholder), m_cache(&PictureCache::shared()),
      m_source(PictureSource::shared()) {
    if (placeholder)
        placeholder->setParent(this);
    m_layer = new Layer(this);
    const Ease& ease = quickEase();
    setUnitEase(m_fade, ease);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_layer->opacity = v.toDouble();
        m_layer->update();
    });
    // The placeholder stays visible under the fade, so the picture blends over it, and is hidden
    // once the fade has ended.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_placeholder && hasImage())
            m_placeholder->hide();
    });
    m_path = path;
    start();
}

void Picture::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path;
    start();
}

void Picture::setCornerRadius(double radius) {
    m_radius = radius;
    m_layer->update();
}

// Does not load again: the new cache is used by the next start(), and by a load under way, which
// reads m_cache when its reply arrives.
void Picture::setCache(PictureCache* cache) {
    m_cache = cache;
}

void Picture::setSource(std::shared_ptr<PictureSource> source) {
    m_source = std::move(source);
    start();
}

std::optional<QUrl> Picture::address() const {
    if (!m_source || m_path.isEmpty())
        return std::nullopt;
    std::optional<QUrl> url = m_source->address(m_path);
    if (url && url->scheme() != QLatin1String("http") && url->scheme() != QLatin1String("https"))
        return std::nullopt; // only http and https
    return url;
}

// The larger of the two ratios fills both axes, and the excess is cut evenly from both sides. A
// 400x200 image in a 100x100 frame has ratios 0.25 and 0.5, so 200x200 of it is seen, starting at
// x = 100, y = 0. An empty size returns the whole image and avoids a division by zero.
QRectF Picture::coverSource(const QSizeF& image, const QSizeF& frame) {
    if (image.isEmpty() || frame.isEmpty())
        return QRectF(QPointF(0, 0), image);
    const double scale = std::max(frame.width() / image.width(), frame.height() / image.height());
    const QSizeF seen(frame.width() / scale, frame.height() / scale);
    return QRectF(QPointF((image.width() - seen.width()) / 2, (image.height() - seen.height()) / 2), seen);
}

void Picture::resizeEvent(QResizeEvent*) {
    if (m_placeholder)
        m_placeholder->setGeometry(rect());
    m_layer->setGeometry(rect());
}

void Picture::display(const QImage& image, bool animate) {
    m_image = image;
    m_layer->raise();
    if (animate) {
        m_fade.start();
    } else {
        m_fade.stop();
        m_layer->opacity = 1;
        if (m_placeholder)
            m_placeholder->hide();
        m_layer->update();
    }
    emit loaded();
}

void Picture::start() {
    const quint64 generation = ++m_generation;
    // The fade is stopped before the opacity is reset, or its next step would raise the opacity
    // again.
    m_fade.stop();
    m_image = QImage();
    m_layer->opacity = 0;
    m_layer->update();
    if (m_placeholder)
        m_placeholder->show();
    const std::optional<QUrl> url = address();
    if (!url)
        return;
    const QString key = url->toString(QUrl::FullyEncoded);
    if (m_cache) {
        if (std::optional<QImage> cached = m_cache->find(key)) {
            // A hit emits loaded() before start() returns, even inside the constructor, so a
            // caller that connects afterwards has to check hasImage().
            display(*cached, false);
            return;
        }
    }
    // The lambda captures nothing and takes all it needs as parameters: a coroutine's frame keeps
    // its parameters across the co_await, while captures would die with this temporary lambda.
    [](QPointer<Picture> self, quint64 generation, QString key, std::shared_ptr<PictureSource> source,
       QUrl url) -> QCoro::Task<> {
        const std::optional<QByteArray> bytes = co_await source->load(self.data(), url);
        if (!self || generation != self->m_generation || !bytes)
            co_return; // gone, superseded, or failed: the placeholder stays
        QImage image;
        // Bytes that do not decode leave the placeholder up and are not cached, so a later start()
        // asks the source again.
        if (!image.loadFromData(*bytes))
            co_return;
        if (self->m_cache)
            self->m_cache->insert(key, image);
        self->display(image, true);
    }(QPointer<Picture>(this), generation, key, m_source, *url);
}

} // namespace nolvar

#include "moc_Picture.cpp"
