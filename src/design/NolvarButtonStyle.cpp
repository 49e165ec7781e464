/*
 * Draws a button's face from its variant, size and optional tint, for whatever widget holds the
 * style. variantLook supplies the colours, border and hover opacity; opacity and fillColor blend
 * them with the eased hover and press progress, and paint joins the results with a spinner or icon
 * and the elided title. The state to show arrives as a FaceState with each call, so nothing has to
 * be reset between paints.
 */
#include "design/NolvarButtonStyle.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Shapes.h"
#include "design/Spinner.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

// danger and dangerSoft keep one fill at rest and under the pointer, so their hover shows only
// through the last value, the opacity of the whole face at full hover.
VariantLook variantLook(ButtonVariant variant) {
    switch (variant) {
    case ButtonVariant::primary:
        return {Palette::onBrand, Palette::brand, Palette::brandHover, false, 1.0};
    case ButtonVariant::secondary:
        return {Palette::secondaryText, Palette::secondaryFill, Palette::line, false, 1.0};
    case ButtonVariant::ghost:
        return {Palette::text, std::nullopt, Palette::fill, false, 1.0};
    case ButtonVariant::outline:
        return {Palette::text, Palette::surface, Palette::fill, true, 1.0};
    case ButtonVariant::danger:
        return {Palette::onBrand, Palette::danger, Palette::danger, false, 0.9};
    // Leaves the switch for the return below it, so that the function returns a look on every
    // path.
    case ButtonVariant::dangerSoft:
        break;
    }
    return {Palette::danger, Palette::dangerSoft, Palette::dangerSoft, false, 0.8};
}

QFont NolvarButtonStyle::font() const {
    return systemFont(controlMetrics(size).fontSize, semibold);
}

// The width is rounded up, so a fraction of a point does not elide the title. An icon without a
// title adds no gap.
QSize NolvarButtonStyle::sizeFor(const QString& title, bool hasIcon) const {
    const ControlMetrics m = controlMetrics(size);
    double width = 2.0 * m.padding + QFontMetricsF(font()).horizontalAdvance(title);
    if (hasIcon)
        width += m.iconSize + (title.isEmpty() ? 0 : m.gap);
    return {int(std::ceil(width)), m.height};
}

// A danger button fully hovered and fully pressed gets 0.9 * 0.7 = 0.63; a disabled one ignores
// both.
double NolvarButtonStyle::opacity(const FaceState& state) const {
    if (!state.enabled)
        return 0.5;
    const double hoverFade = 1.0 + (variantLook(variant).hoverOpacity - 1.0) * state.hover;
    return hoverFade * (1.0 - 0.3 * state.press);
}

QColor NolvarButtonStyle::fillColor(const FaceState& state, bool dark) const {
    const VariantLook look = variantLook(variant);
    QColor rest = look.fill ? look.fill->resolve(dark) : QColor(Qt::transparent);
    const QColor hover = look.hoverFill.resolve(dark);
    const double t = state.enabled ? state.hover : 0.0;
    if (!look.fill) {
        // Only the alpha of the hover colour moves. Mixing from Qt::transparent, which is black at
        // alpha 0, would darken the colour halfway.
        QColor c = hover;
        c.setAlphaF(float(hover.alphaF() * t));
        return c;
    }
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(rest.redF(), hover.redF())), float(mix(rest.greenF(), hover.greenF())),
                            float(mix(rest.blueF(), hover.blueF())),
                            float(mix(rest.alphaF(), hover.alphaF())));
}

void NolvarButtonStyle::paint(QPainter& painter, const QRectF& rect, const FaceState& state,
                              const QString& title, const Lucide* icon, bool dark) const {
    const VariantLook look = variantLook(variant);
    const ControlMetrics m = controlMetrics(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies the painter's own opacity, so a fade set by the caller still applies.
    painter.setOpacity(painter.opacity() * opacity(state));
    painter.fillPath(roundedPath(rect), fillColor(state, dark));
    if (look.border) {
        painter.setPen(QPen(Palette::line.resolve(dark), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(innerBorderPath(rect));
    }

    const QColor foreground = (tint ? *tint : look.text).resolve(dark);
    const bool hasLead = state.spinnerAngle.has_value() || icon;
    const int leadSize = state.spinnerAngle ? m.spinnerSize : m.iconSize;
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const double available = rect.width() - 2.0 * m.padding - (hasLead ? leadSize + m.gap : 0);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0.0, available));
    const double textWidth = metrics.horizontalAdvance(shown);
    // When no title is left the gap goes too, and a lone icon sits in the centre. With a width of
    // 100, a title of 40, an icon of 16 and a gap of 6, the content is 62 wide and starts 19 from
    // the left.
    const double contentWidth = textWidth + (hasLead ? leadSize + (shown.isEmpty() ? 0 : m.gap) : 0);
    double x = rect.left() + (rect.width() - contentWidth) / 2;
    const double cy = rect.center().y();
    if (state.spinnerAngle) {
        paintSpinner(painter, QRectF(x, cy - leadSize / 2.0, leadSize, leadSize), *state.spinnerAngle,
                     foreground);
        x += leadSize + m.gap;
    } else if (icon) {
        paintIcon(painter, *icon, QRectF(x, cy - leadSize / 2.0, leadSize, leadSize), iconWeight, foreground);
        x += leadSize + m.gap;
    }
    painter.setFont(f);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    painter.restore();
}

} // namespace nolvar
