#pragma once

#include "design/Palette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace nolvar {

// The fixed colour a token has in the light or the dark appearance, for drawing into pictures.
QColor resolvedColor(const Token& token, bool dark);

// The subject chip's pill: a document icon, the title cut to one line and a remove mark (left out where
// the chip cannot be removed, as in an asked question), in the brand colours of the given appearance,
// `height` high and at most `maxWidth` (rounded) wide. Every picture is kept until the next sign-out, so
// a title, hover state and appearance drawn once cost a lookup afterwards. Main thread only.
QImage chipImage(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                 double height, bool mark = true);

// The cache key of a chip picture: title, dark, rounded width, height, font size and hover, joined by "|";
// a chip without its remove mark adds "|bare".
QString chipImageKey(const QString& title, bool dark, bool hover, const QFont& font, double maxWidth,
                     double height, bool mark = true);

// How many pictures the cache holds.
int chipImageCount();
// Lets go of every picture: they carry the titles of the account's entries, so they go at sign-out.
void clearChipImages();

} // namespace nolvar
