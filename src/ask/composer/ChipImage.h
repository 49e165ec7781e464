#pragma once

#include "design/Palette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace nolvar {

// The fixed colour a token has in the light or the dark appearance, for drawing into pictures.
QColor resolvedColor(const Token& token, bool dark);

// The subject chip's pill: a document icon, the title cut to one line and a remove mark, in the brand
// colours of the given appearance, `height` high and at most `maxWidth` (rounded) wide. Every picture is
// kept for the whole run, so a title, hover state and appearance drawn once cost a lookup afterwards.
// Main thread only.
QImage chipImage(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                 double height);

// The cache key of a chip picture: title, dark, rounded width, height, font size and hover, joined by "|".
QString chipImageKey(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                     double height);

// How many pictures the cache holds.
int chipImageCount();

} // namespace nolvar
