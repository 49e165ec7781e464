#pragma once

#include "design/BrandText.h"

namespace nolvar::usage {

// A one-line plain-text label of the dashboard: system font at `step`, in a colour token.
inline BrandLabel* textLine(const QString& text, const Token& color = Palette::textMuted,
                            TextStep step = TextStep::sm, QFont::Weight weight = QFont::Normal) {
    auto* label = new BrandLabel(text, BrandText{step, false, weight});
    label->setColor(color);
    label->setWordWrap(false);
    return label;
}

} // namespace nolvar::usage
