#include "platform/TextReader.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>
#include <locale.h>
#include <memory>

namespace nolvar {

namespace {

// Tesseract's own "trim": spaces, tabs and the line feed it puts after every line.
QString trimmedLine(const char* text) {
    QString line = QString::fromUtf8(text);
    qsizetype start = 0;
    qsizetype end = line.size();
    auto blank = [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c.category() == QChar::Separator_Space;
    };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// The engine's OpenMP threads spin while they wait, which on a busy machine turns a second's reading into
// minutes; one thread per reading is plenty for a screen region. Looked up at run time: the engine brings
// the OpenMP library along, and its header may be missing.
void oneThread() {
    // The engine asks for a fixed number of threads; a dynamic team may be smaller, down to one.
    using SetInt = void (*)(int);
    if (auto dynamic = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_dynamic")))
        dynamic(1);
    if (auto set = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

// The engine reads the numbers of its model with sscanf, which follows the calling thread's locale: numbers
// are read the C way on this thread while it reads, and the process's locale is never touched, since other
// threads (audio, recognition) run meanwhile.
class CNumbers {
public:
    CNumbers() {
        if (locale_t base = duplocale(uselocale(locale_t(nullptr)))) {
            m_c = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!m_c)
                freelocale(base);
        }
        if (m_c)
            m_before = uselocale(m_c);
    }
    ~CNumbers() {
        if (!m_c)
            return;
        uselocale(m_before);
        freelocale(m_c);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_c = locale_t(nullptr);
    locale_t m_before = locale_t(nullptr);
};

bool initialise(tesseract::TessBaseAPI& api) {
    oneThread();
    return api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
}

} // namespace

bool TextReader::isAvailable() {
    const CNumbers numbers;
    tesseract::TessBaseAPI api;
    const bool ready = initialise(api);
    api.End();
    return ready;
}

QImage TextReader::prepared(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // Screen glyphs are 10 to 14 pixels high; the engine reads best from about twice that.
    if (image.devicePixelRatio() < 1.5 && grey.height() < 2000 && grey.width() < 4000)
        grey = grey.scaled(grey.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            sum += row[x];
    }
    const qint64 count = qint64(grey.width()) * grey.height();
    if (count > 0 && sum / count < 128)
        grey.invertPixels();
    return grey;
}

QStringList TextReader::lines(const QImage& image) {
    if (image.isNull())
        return {};
    const CNumbers numbers;
    tesseract::TessBaseAPI api;
    if (!initialise(api))
        return {};
    const QImage grey = prepared(image);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // Screen pictures carry no resolution; this is what an enlarged screen reads as.
    api.SetSourceResolution(144);
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    QStringList found;
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                const QString line = trimmedLine(text.get());
                if (!line.isEmpty())
                    found.append(line);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api.End();
    return found;
}

} // namespace nolvar
