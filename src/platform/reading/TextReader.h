#pragma once

#include <QImage>
#include <QStringList>

namespace nolvar {

// Reads the words in a picture on this computer with Tesseract, in English and French as far as their models
// are installed: English first, and when what it reads looks French, once more with both models, each word
// by the one that fits it. Gives the text lines, top to bottom, each trimmed of spaces and tabs, blank lines
// dropped. Blocking and thread-safe (one engine per call);
// run it off the main thread. Numbers are read the C way on the reading thread only. Screen text is small and
// often light on dark, so the picture is greyed, enlarged when its glyphs are likely under 20 pixels and
// inverted when it is dark.
class TextReader {
public:
    // Empty when there is no text or no model.
    static QStringList lines(const QImage& image);
    // Whether a model is installed.
    static bool isAvailable();
    // The models installed and read with: "eng", "fra", or both.
    static QStringList languages();
    // Whether lines read by the English model are French: more of its common short words than English ones.
    static bool looksFrench(const QStringList& lines);
    // The grey picture handed to the engine.
    static QImage prepared(const QImage& image);
};

} // namespace nolvar
