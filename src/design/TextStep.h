#pragma once

#include <array>

namespace nolvar {

// The nine steps of the type scale, smallest first.
enum class TextStep { xs, sm, base, lg, xl, xxl, xxxl, x4, x5 };

inline constexpr std::array<TextStep, 9> allTextSteps = {TextStep::xs,   TextStep::sm, TextStep::base,
                                                         TextStep::lg,   TextStep::xl, TextStep::xxl,
                                                         TextStep::xxxl, TextStep::x4, TextStep::x5};

// Font size in points (device-independent pixels).
constexpr int textSize(TextStep step) {
    constexpr std::array<int, 9> sizes = {11, 13, 15, 18, 23, 28, 34, 42, 52};
    return sizes[std::size_t(step)];
}

// The line height a single line of the step aims for: size times the step's ratio.
constexpr double targetLineHeight(TextStep step) {
    constexpr std::array<double, 9> ratios = {1.5, 1.5, 1.5, 1.5, 1.36, 1.29, 1.22, 1.15, 1.08};
    return textSize(step) * ratios[std::size_t(step)];
}

} // namespace nolvar
