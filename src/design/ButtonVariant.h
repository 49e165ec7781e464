#pragma once

#include "design/Palette.h"

#include <optional>

namespace nolvar {

enum class ButtonVariant { primary, secondary, ghost, outline, danger, dangerSoft };
enum class ControlSize { sm, md, lg };

// Metrics of a control size, in points.
struct ControlMetrics {
    int height;
    int padding; // left and right
    int fontSize;
    int iconSize;
    int spinnerSize;
    int gap; // between icon and title

    friend bool operator==(const ControlMetrics&, const ControlMetrics&) = default;
};

constexpr ControlMetrics controlMetrics(ControlSize size) {
    switch (size) {
    case ControlSize::sm:
        return {30, 12, 13, 16, 14, 6};
    case ControlSize::md:
        return {38, 16, 13, 18, 16, 8};
    case ControlSize::lg:
        break;
    }
    return {46, 20, 15, 18, 16, 8};
}

// Colours of a button variant.
struct VariantLook {
    Token text;                // text, icon and spinner
    std::optional<Token> fill; // none: clear
    Token hoverFill;
    bool border; // a 1-point Palette::line border inside the shape
    double hoverOpacity;

    friend bool operator==(const VariantLook&, const VariantLook&) = default;
};

VariantLook variantLook(ButtonVariant variant);

} // namespace nolvar
