#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace nolvar {

// The small square logo of a connector kind: the image "logo-<name>" (name "google-calendar" for
// "google", "apple-calendar" for "caldav", else the kind) from the app's images, clipped to a rounded
// square of radius max(2, 0.18 × size). Without an image for the kind, the kind's first letter on a tile.
struct ProductLogo {
    QString kind;
    double size = 16;

    static QString imageName(const QString& kind);
    double radius() const;
    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const ProductLogo&, const ProductLogo&) = default;
};

} // namespace nolvar
