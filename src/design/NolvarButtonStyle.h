#pragma once

#include "design/ButtonVariant.h"

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace nolvar {

struct Lucide;

// What a button face shows of its state: hover and press are eased progress from 0 to 1.
struct FaceState {
    bool enabled = true;
    double hover = 0;
    double press = 0;
    std::optional<double> spinnerAngle; // loading: the spinner replaces the icon, turned by this angle
};

// The look of MButton, for any button: fill, text colour, border, metrics, hover, press and disabled.
struct NolvarButtonStyle {
    ButtonVariant variant = ButtonVariant::primary;
    ControlSize size = ControlSize::md;
    bool full = false;
    // The title's and icon's colour in place of the variant's, as for a ghost button that removes.
    std::optional<Token> tint = std::nullopt;

    QFont font() const;
    // The content's size: padding, icon or spinner, gap and title.
    QSize sizeFor(const QString& title, bool hasIcon) const;
    // Opacity of the whole face: 0.5 disabled; the variant's hover fade; times 0.7 while pressed.
    double opacity(const FaceState& state) const;
    // The fill at this hover progress (clear while not hovered for ghost).
    QColor fillColor(const FaceState& state, bool dark) const;
    void paint(QPainter& painter, const QRectF& rect, const FaceState& state, const QString& title,
               const Lucide* icon, bool dark) const;

    friend bool operator==(const NolvarButtonStyle&, const NolvarButtonStyle&) = default;
};

} // namespace nolvar
