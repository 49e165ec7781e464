/*
 * Loads the embedded fonts once per process, remembers the family names Qt reports for them, and
 * builds fonts from those names with system fallbacks. The serif path and the family getters
 * trigger the loading themselves. monoFont does not, so registerFonts must have run before it for
 * the embedded mono family to be found. lineHeight keeps its measurements in a cache guarded by a
 * lock.
 */
#include "design/Fonts.h"

#include "design/FontData.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>

#include <mutex>

namespace nolvar {

namespace {

struct Registered {
    QString serif;
    QString mono;
};

Registered& registered() {
    static Registered r;
    return r;
}

// The empty check covers a family that was never registered.
bool installed(const QString& family) {
    return !family.isEmpty() && QFontDatabase::families().contains(family);
}

} // namespace

void registerFonts() {
    static std::once_flag once;
    // Threads arriving during the first run wait for it to finish, so they return with the names
    // filled in.
    std::call_once(once, [] {
        for (int i = 0; i < font_data::blobCount; ++i) {
            const auto& blob = font_data::blobs[i];
            // Wraps the blob's memory without copying it.
            const QByteArray bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(blob.data), qsizetype(blob.size));
            const int id = QFontDatabase::addApplicationFontFromData(bytes);
            // A font Qt cannot load is skipped, leaving the names found so far.
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty())
                continue;
            const QLatin1String key(blob.key);
            // The key's prefix decides: "geist-mono-400" sets mono, a key without that prefix sets
            // serif. Among several of one kind the last loaded gives the name.
            if (key.startsWith(QLatin1String("geist-mono")))
                registered().mono = families.first();
            else
                registered().serif = families.first();
        }
    });
}

QString serifFamily() {
    registerFonts();
    return registered().serif;
}

QString monoFamily() {
    registerFonts();
    return registered().mono;
}

QFont systemFont(int size, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

QFont serifFont(TextStep step) {
    registerFonts();
    const QString family = serifFamily();
    if (installed(family)) {
        QFont f(family);
        f.setPixelSize(textSize(step));
        return f;
    }
    QFont f(QStringLiteral("serif"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(textSize(step));
    return f;
}

QFont monoFont(TextStep step, QFont::Weight weight) {
    const QString family = registered().mono; // registered at start; no registration here
    QFont f = installed(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(textSize(step));
    f.setWeight(weight);
    return f;
}

// An absent or uninstalled family is measured in the application font. The cache key takes the
// family after that choice, so such requests share one entry per size.
double lineHeight(const std::optional<QString>& family, int size) {
    QFont f = family && installed(*family) ? QFont(*family) : QGuiApplication::font();
    f.setPixelSize(size);
    // Asked for every text laid out; the metrics of a family at a size do not change.
    static std::mutex lock;
    static QHash<QPair<QString, int>, double> known;
    const QPair<QString, int> key(f.family(), size);
    const std::lock_guard<std::mutex> held(lock);
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const QFontMetricsF m(f);
    // Stores and returns the sum: ascent 12, descent 3 and leading 1 give 16.
    return known[key] = m.ascent() + m.descent() + m.leading();
}

} // namespace nolvar
