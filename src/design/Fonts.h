#pragma once

#include "design/TextStep.h"

#include <QFont>
#include <QString>

#include <optional>

namespace nolvar {

// The weight of button labels and emphasised text.
inline constexpr QFont::Weight semibold = QFont::DemiBold;

// Registers the brand fonts (the monospaced face and the heading serif) with this process. Only the first
// call does anything; a font that cannot be loaded is skipped silently and its fallback applies.
void registerFonts();

// Family names of the registered brand fonts; empty when a font could not be registered.
QString serifFamily();
QString monoFamily();

// The system font at `size` points and `weight`.
QFont systemFont(int size, QFont::Weight weight = QFont::Normal);

// The heading font of a step: the brand serif, else the system serif.
QFont serifFont(TextStep step);

// The monospaced font of a step and weight: the brand face, else the system monospaced font.
QFont monoFont(TextStep step, QFont::Weight weight = QFont::Normal);

// Natural line height (ascent + descent + leading) of the named family at `size` points; the system
// font when no name is given or no such family is installed.
double lineHeight(const std::optional<QString>& family, int size);

} // namespace nolvar
