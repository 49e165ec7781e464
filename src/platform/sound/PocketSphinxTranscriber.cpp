/*
 * Scans the root folders once, at construction, into a list that pairs each locale with the paths
 * of its model; later queries read only that list, so a folder added afterwards goes unnoticed.
 * localeOfFolder turns a folder name into a locale or rejects it, and modelIn decides whether the
 * folder's contents are complete. makeEngine looks the locale up and hands its paths to
 * PocketSphinxEngine, returning either the engine or a sentence for the error.
 */
#include "platform/sound/PocketSphinxTranscriber.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nolvar {

PocketSphinxTranscriber::PocketSphinxTranscriber(QStringList roots) {
    for (const QString& root : roots) {
        const QDir dir(root);
        // A root that does not exist lists no folders, so it is passed over without an error.
        const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : folders) {
            const QString locale = localeOfFolder(name);
            if (locale.isEmpty())
                continue;
            // A locale counts as known only once a complete model was stored for it, so an
            // incomplete "en-us" in one root does not hide a complete one in a later root.
            const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                           [&](const Entry& e) { return e.locale == locale; });
            if (known)
                continue;
            if (auto found = modelIn(dir.filePath(name)))
                m_entries.push_back({locale, *found});
        }
    }
}

QStringList PocketSphinxTranscriber::defaultRoots() {
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/speech"),
            QStringLiteral("/usr/share/pocketsphinx/model")};
}

QString PocketSphinxTranscriber::localeOfFolder(const QString& name) {
    // Works on a copy, since replace changes the string in place.
    QStringList parts = QString(name).replace(u'_', u'-').split(u'-');
    // An empty name splits into one empty part and fails the length check; "model" fails it too,
    // with five letters.
    if (parts.isEmpty() || parts.size() > 2 || parts[0].size() < 2 || parts[0].size() > 3)
        return {};
    for (const QString& part : parts)
        for (QChar c : part)
            if (!c.isLetterOrNumber() || c.unicode() > 127)
                return {};
    parts[0] = parts[0].toLower();
    if (parts.size() == 2)
        parts[1] = parts[1].toUpper();
    return parts.join(u'-');
}

std::optional<PocketSphinxModel> PocketSphinxTranscriber::modelIn(const QString& folder) {
    const QDir dir(folder);
    PocketSphinxModel model;
    // Only subfolders are tried, so an mdef lying directly in the folder does not count.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(dir.filePath(sub) + QStringLiteral("/mdef"))) {
            model.acousticModel = dir.filePath(sub);
            break;
        }
    }
    // The phonetic language model sits beside the word model; it is not the one to decode words with.
    for (const QString& file :
         dir.entryList({QStringLiteral("*.lm.bin"), QStringLiteral("*.lm")}, QDir::Files, QDir::Name)) {
        if (file.contains(QStringLiteral("-phone")))
            continue;
        model.languageModel = dir.filePath(file);
        break;
    }
    const QStringList dicts = dir.entryList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    if (!dicts.isEmpty())
        model.dictionary = dir.filePath(dicts.first());
    // All three paths are required; one missing makes the constructor skip the folder.
    if (model.acousticModel.isEmpty() || model.languageModel.isEmpty() || model.dictionary.isEmpty())
        return std::nullopt;
    return model;
}

bool PocketSphinxTranscriber::isAvailable() const {
    return !m_entries.isEmpty();
}

QStringList PocketSphinxTranscriber::supportedLocales() const {
    QStringList locales;
    for (const Entry& e : m_entries)
        locales.push_back(e.locale);
    return locales;
}

std::optional<PocketSphinxModel> PocketSphinxTranscriber::model(const QString& locale) const {
    for (const Entry& e : m_entries)
        if (e.locale == locale)
            return e.model;
    return std::nullopt;
}

std::variant<std::unique_ptr<SpeechEngine>, QString>
PocketSphinxTranscriber::makeEngine(const QString& locale, const QStringList&) const {
    const auto found = model(locale);
    if (!found)
        return QStringLiteral("No speech model for %1.").arg(locale);
    // modelIn only looked at names, so loading can still fail here.
    auto loaded = PocketSphinxEngine::load(*found);
    if (auto* error = std::get_if<QString>(&loaded))
        return *error;
    // The error case has returned above, so index 0 holds the engine; the move passes its
    // ownership on as the base type.
    return std::unique_ptr<SpeechEngine>(std::move(std::get<0>(loaded)));
}

} // namespace nolvar
