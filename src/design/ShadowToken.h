#pragma once

#include <QRectF>

class QPainter;

namespace nolvar {

// A black drop shadow: offset `y` points down, blurred over `blur` points (its radius is half of it), at
// an opacity that depends on the colour scheme.
struct ShadowToken {
    double y = 0;
    double blur = 0;
    double lightAlpha = 0;
    double darkAlpha = 0;

    static const ShadowToken sm; // fields, cards and list rows
    static const ShadowToken md; // raised panels
    static const ShadowToken lg; // dialogs, the search palette, floating panels

    double radius() const { return blur * 0.5; }
    double alpha(bool dark) const { return dark ? darkAlpha : lightAlpha; }
    // How far the shadow reaches beyond the shape, on each side, so that callers can leave room for it.
    double reach() const;

    friend bool operator==(const ShadowToken&, const ShadowToken&) = default;
};

inline const ShadowToken ShadowToken::sm{1, 2, 0.06, 0.18};
inline const ShadowToken ShadowToken::md{2, 8, 0.08, 0.24};
inline const ShadowToken ShadowToken::lg{12, 32, 0.14, 0.42};

// Paints the shadow that a rounded rectangle (corner radius `cornerRadius`) casts with `token`, under
// whatever is painted next. The blurred picture of its corners and edges is cached, so repeated paints and
// new sizes only blit it.
void paintShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const ShadowToken& token,
                 bool dark);

} // namespace nolvar
