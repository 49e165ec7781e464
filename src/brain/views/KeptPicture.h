#pragma once

#include <QImage>
#include <QWidget>

namespace nolvar {

class KeptPictures;

// The picture kept with an entry, by its server path. With `fill` it covers the space it is given (cut
// on one axis); otherwise it fits inside with its own proportions, and the placeholder keeps 1.6 to 1.
// Loads when shown, from the shared cache or through the client; while loading, after a failure or for
// a path that names nothing it shows the placeholder, or the picture it showed before a path change.
class KeptPicture : public QWidget {
    Q_OBJECT
public:
    KeptPicture(const QString& path, bool fill, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool fill() const { return m_fill; }
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    // Another cache than the shared one (tests, the gallery).
    void setCache(KeptPictures* cache);
    // Clips what is drawn to a rounded rectangle of `radius` with a 1-point Palette.line border inside it,
    // and puts a fitted picture at the leading edge rather than in the middle.
    void setFrame(double radius);
    double frameRadius() const { return m_radius; }
    // Where the picture, or its placeholder, is drawn in the widget.
    QRectF drawnRect() const;

    // Where the placeholder of a fitted picture sits in `bounds`: the largest 1.6:1 rectangle, centred.
    static QRectF fittedPlaceholder(const QRectF& bounds);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !m_fill; }
    int heightForWidth(int width) const override;

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QString m_path;
    bool m_fill;
    double m_radius = 0;
    QImage m_image;
    KeptPictures* m_cache;
    quint64 m_generation = 0;
    QString m_loading; // the path whose load is under way
};

} // namespace nolvar
