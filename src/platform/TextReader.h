#pragma once

#include <QImage>
#include <QStringList>

namespace nolvar {

// Reads the words in a picture on this computer with Tesseract (English): its text lines, top to bottom,
// each trimmed of spaces and tabs, blank lines dropped. Blocking and thread-safe (one engine per call);
// run it off the main thread. Numbers are read the C way on the reading thread only. Screen text is small and
// often light on dark, so the picture is greyed, enlarged when its glyphs are likely under 20 pixels and
// inverted when it is dark.
class TextReader {
public:
    // Empty when there is no text or no English model.
    static QStringList lines(const QImage& image);
    // Whether the English model is installed.
    static bool isAvailable();
    // The grey picture handed to the engine.
    static QImage prepared(const QImage& image);
};

} // namespace nolvar
