/*
 * Maps the two séance languages to their locale identifiers and labels, and reads them back from
 * text or from a stored setting.
 */
#include "seance/SeanceLanguage.h"

namespace nolvar {

QList<SeanceLanguage> allSeanceLanguages() {
    return {SeanceLanguage::french, SeanceLanguage::english};
}

QString rawValue(SeanceLanguage language) {
    return language == SeanceLanguage::english ? QStringLiteral("en-GB") : QStringLiteral("fr-FR");
}

QString label(SeanceLanguage language) {
    return language == SeanceLanguage::english ? QStringLiteral("English") : QStringLiteral("French");
}

std::optional<SeanceLanguage> seanceLanguage(const QString& raw) {
    // The match is exact, so "fr" or "FR-fr" gives none.
    if (raw == QLatin1String("fr-FR"))
        return SeanceLanguage::french;
    if (raw == QLatin1String("en-GB"))
        return SeanceLanguage::english;
    return std::nullopt;
}

SeanceLanguage storedSeanceLanguage(const QVariant& stored, bool frenchTranscribed) {
    // Only a real string is read; a value of another type is not converted but falls through to
    // the default, as does a string that names neither language.
    if (stored.typeId() == QMetaType::QString)
        if (const auto picked = seanceLanguage(stored.toString()))
            return *picked;
    return frenchTranscribed ? SeanceLanguage::french : SeanceLanguage::english;
}

} // namespace nolvar
