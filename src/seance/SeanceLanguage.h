#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace nolvar {

// The language a séance is transcribed in; its raw value is also the transcription locale identifier.
enum class SeanceLanguage { french, english };

// Every case, in declaration order.
QList<SeanceLanguage> allSeanceLanguages();
// "fr-FR" or "en-GB".
QString rawValue(SeanceLanguage language);
// "French" or "English".
QString label(SeanceLanguage language);
// None for any text other than the two raw values.
std::optional<SeanceLanguage> seanceLanguage(const QString& raw);
// A stored setting: "en-GB" reads as English, "fr-FR" as French, anything else or nothing as French when
// French can be transcribed on this computer, else English (which the computer's own model speaks).
SeanceLanguage storedSeanceLanguage(const QVariant& stored, bool frenchTranscribed = true);

inline size_t qHash(SeanceLanguage language, size_t seed = 0) noexcept {
    return qHash(rawValue(language), seed);
}

} // namespace nolvar
