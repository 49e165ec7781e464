#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

namespace nolvar {

class PictureCache;
class PictureSource;

// A picture the service stores, given by its server path (or a full http(s) address), shown covering its
// frame (cut on one axis), clipped to a rounded rectangle of `cornerRadius` (half the side: a circle).
// The placeholder shows while there is no address, while the picture loads and when it fails; there is no
// retry and no error text. The picture fades in over 0.15 s. Loads go through the app's PictureSource
// (the service client, which sends the token only to the service itself). Decoded pictures are kept in a
// bounded in-memory cache.
class Picture : public QWidget {
    Q_OBJECT
public:
    // The picture takes ownership of `placeholder` (which may be null).
    Picture(const QString& path, QWidget* placeholder, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    void setCornerRadius(double radius);
    // Another cache than the shared one (tests).
    void setCache(PictureCache* cache);
    // Another source than the app's (tests); the path is loaded again.
    void setSource(std::shared_ptr<PictureSource> source);

    QWidget* placeholder() const { return m_placeholder; }
    // The address the path resolves to; none for an empty or unusable path.
    std::optional<QUrl> address() const;
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }

    // The source rectangle of `image` that covers `frame` keeping its aspect ratio (centred).
    static QRectF coverSource(const QSizeF& image, const QSizeF& frame);

signals:
    // The picture arrived and is shown (from the network or the cache).
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Layer;
    void start();
    void display(const QImage& image, bool animate);

    QString m_path;
    QWidget* m_placeholder;
    Layer* m_layer;
    QImage m_image;
    double m_radius = 0;
    quint64 m_generation = 0;
    QPointer<PictureCache> m_cache;
    std::shared_ptr<PictureSource> m_source;
    QVariantAnimation m_fade;
};

} // namespace nolvar
