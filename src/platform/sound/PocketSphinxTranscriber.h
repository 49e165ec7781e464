#pragma once

#include "platform/sound/PocketSphinxEngine.h"
#include "platform/sound/SpeechEngine.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace nolvar {

// The PocketSphinx models on this computer, one folder per language (named like "en-us"), each holding an
// acoustic model folder (with its mdef), a language model (.lm.bin or .lm) and a dictionary (.dict).
class PocketSphinxTranscriber : public SpeechTranscriber {
public:
    // Folders searched in order; the first folder that has a language wins.
    explicit PocketSphinxTranscriber(QStringList roots);
    // The app's data folder ("speech" in it), then the system's PocketSphinx folder.
    static QStringList defaultRoots();

    bool isAvailable() const override;
    QStringList supportedLocales() const override;
    std::optional<AudioFormat> audioFormat() const override { return speechFormat; }
    // The contextual strings are not used: PocketSphinx cannot learn a word without its pronunciation.
    std::variant<std::unique_ptr<SpeechEngine>, QString>
    makeEngine(const QString& locale, const QStringList& contextualStrings) const override;

    // The model of a locale, exactly as listed by supportedLocales.
    std::optional<PocketSphinxModel> model(const QString& locale) const;
    // The model a folder holds, when it holds a complete one.
    static std::optional<PocketSphinxModel> modelIn(const QString& folder);
    // "en-us" or "en_US" -> "en-US".
    static QString localeOfFolder(const QString& name);

private:
    struct Entry {
        QString locale;
        PocketSphinxModel model;
    };
    QList<Entry> m_entries;
};

} // namespace nolvar
