#include "platform/reading/TextReader.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <dlfcn.h>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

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

// The models installed of the two read: English and French.
struct Installed {
    bool english = false;
    bool french = false;
};

// Looked up once; the caller reads numbers the C way.
const Installed& installed() {
    static const Installed found = [] {
        oneThread();
        Installed models;
        for (const char* first : {"eng", "fra"}) {
            tesseract::TessBaseAPI probe;
            if (probe.Init(nullptr, first, tesseract::OEM_LSTM_ONLY) != 0)
                continue;
            std::vector<std::string> all;
            probe.GetAvailableLanguagesAsVector(&all);
            probe.End();
            models.english = std::find(all.begin(), all.end(), "eng") != all.end();
            models.french = std::find(all.begin(), all.end(), "fra") != all.end();
            break;
        }
        return models;
    }();
    return found;
}

bool initialise(tesseract::TessBaseAPI& api, const char* languages) {
    oneThread();
    return api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) == 0;
}

QStringList recognise(const QImage& grey, const char* languages) {
    tesseract::TessBaseAPI api;
    if (!initialise(api, languages))
        return {};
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

} // namespace

bool TextReader::looksFrench(const QStringList& lines) {
    // Short words that one language uses all the time and the other hardly ever, as the English model
    // reads them (without accents; "l'" and "d'" come apart).
    static const QSet<QString> french{
        QStringLiteral("le"),    QStringLiteral("la"),    QStringLiteral("les"),  QStringLiteral("des"),
        QStringLiteral("du"),    QStringLiteral("de"),    QStringLiteral("un"),   QStringLiteral("une"),
        QStringLiteral("et"),    QStringLiteral("est"),   QStringLiteral("au"),   QStringLiteral("aux"),
        QStringLiteral("pour"),  QStringLiteral("avec"),  QStringLiteral("dans"), QStringLiteral("sur"),
        QStringLiteral("par"),   QStringLiteral("pas"),   QStringLiteral("que"),  QStringLiteral("qui"),
        QStringLiteral("nous"),  QStringLiteral("vous"),  QStringLiteral("il"),   QStringLiteral("elle"),
        QStringLiteral("ce"),    QStringLiteral("cette"), QStringLiteral("ces"),  QStringLiteral("mais"),
        QStringLiteral("ou"),    QStringLiteral("l"),     QStringLiteral("d"),    QStringLiteral("apres"),
        QStringLiteral("aussi"), QStringLiteral("tres"),  QStringLiteral("sont"), QStringLiteral("leur")};
    static const QSet<QString> english{
        QStringLiteral("the"),  QStringLiteral("and"),  QStringLiteral("of"),   QStringLiteral("to"),
        QStringLiteral("in"),   QStringLiteral("is"),   QStringLiteral("for"),  QStringLiteral("on"),
        QStringLiteral("with"), QStringLiteral("at"),   QStringLiteral("by"),   QStringLiteral("this"),
        QStringLiteral("that"), QStringLiteral("be"),   QStringLiteral("are"),  QStringLiteral("from"),
        QStringLiteral("it"),   QStringLiteral("as"),   QStringLiteral("or"),   QStringLiteral("not"),
        QStringLiteral("we"),   QStringLiteral("you"),  QStringLiteral("your"), QStringLiteral("will"),
        QStringLiteral("an"),   QStringLiteral("have"), QStringLiteral("our"),  QStringLiteral("was")};
    static const QRegularExpression notLetters(QStringLiteral("[^\\p{L}]+"));
    int frenchWords = 0;
    int englishWords = 0;
    for (const QString& line : lines) {
        const QString plain = line.normalized(QString::NormalizationForm_D).toLower();
        for (QString word : plain.split(notLetters, Qt::SkipEmptyParts)) {
            // Accents are marks after their letter once decomposed.
            word.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
            if (french.contains(word))
                ++frenchWords;
            else if (english.contains(word))
                ++englishWords;
        }
    }
    return frenchWords > englishWords;
}

bool TextReader::isAvailable() {
    const CNumbers numbers;
    return installed().english || installed().french;
}

QStringList TextReader::languages() {
    const CNumbers numbers;
    QStringList models;
    if (installed().english)
        models << QStringLiteral("eng");
    if (installed().french)
        models << QStringLiteral("fra");
    return models;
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
    const Installed& models = installed();
    const QImage grey = prepared(image);
    if (!models.english)
        return models.french ? recognise(grey, "fra") : QStringList();
    // English first; words that read as French are read again with both models, each word by the one
    // that fits it, so French keeps its accents and English around it still reads as English.
    const QStringList english = recognise(grey, "eng");
    if (!models.french || !looksFrench(english))
        return english;
    return recognise(grey, "fra+eng");
}

} // namespace nolvar
