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
// A stored setting: "en-GB" reads as English, anything else or nothing as French.
SeanceLanguage storedSeanceLanguage(const QVariant& stored);

inline size_t qHash(SeanceLanguage language, size_t seed = 0) noexcept {
    return qHash(rawValue(language), seed);
}

} // namespace nolvar
