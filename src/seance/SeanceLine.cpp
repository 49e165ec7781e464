/*
 * Writes transcript lines to JSON and reads them back, hashes them, and sorts channel labels into
 * two sides. Reading is all or nothing: a missing required member or one of the wrong type gives
 * no line at all, not a partly filled one. The optional members are left out when unset, and
 * reading treats an absent one like a null one.
 */
#include "seance/SeanceLine.h"

#include "client/Hashing.h"

#include <QHashFunctions>

namespace nolvar {

JSON SeanceLine::toJSON() const {
    JSON json = JSON::object({{"id", uuidText(id)}, {"at", at}, {"label", label}, {"text", text}});
    if (to)
        json.set(QStringLiteral("to"), *to);
    if (voice) {
        JSON::Array values;
        values.reserve(voice->size());
        // JSON numbers are doubles; widening a float to one loses nothing.
        for (float v : *voice)
            values.emplace_back(double(v));
        json.set(QStringLiteral("voice"), JSON(std::move(values)));
    }
    return json;
}

std::optional<SeanceLine> SeanceLine::fromJSON(const JSON& json) {
    if (!json.isObject())
        return std::nullopt;
    const JSON id = json.member(QStringLiteral("id"));
    const JSON at = json.member(QStringLiteral("at"));
    const JSON label = json.member(QStringLiteral("label"));
    const JSON text = json.member(QStringLiteral("text"));
    if (!id.isString() || !at.isNumber() || !label.isString() || !text.isString())
        return std::nullopt;
    SeanceLine line;
    line.id = QUuid::fromString(id.stringValue());
    // QUuid gives the null id for text it cannot parse, so a null id is accepted only when the
    // text spells out the all-zero UUID.
    if (line.id.isNull() && id.stringValue() != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    line.at = at.numberValue();
    line.label = label.stringValue();
    line.text = text.stringValue();
    const auto& object = json.objectValue();
    // Looked up with find() because absence is allowed here; a value of another type still rejects
    // the line.
    if (const JSON* to = object.find(QStringLiteral("to")); to && !to->isNull()) {
        if (!to->isNumber())
            return std::nullopt;
        line.to = to->numberValue();
    }
    if (const JSON* voice = object.find(QStringLiteral("voice")); voice && !voice->isNull()) {
        if (!voice->isArray())
            return std::nullopt;
        QVector<float> values;
        values.reserve(qsizetype(voice->arrayValue().size()));
        for (const JSON& v : voice->arrayValue()) {
            if (!v.isNumber())
                return std::nullopt;
            values.append(float(v.numberValue()));
        }
        line.voice = std::move(values);
    }
    return line;
}

// Covers each field that equality compares, so equal lines hash alike. Filling in the voiceprint
// later changes the hash, so a line must not be altered while it is a key in a hash.
size_t qHash(const SeanceLine& line, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, line.id);
    seed = combine(seed, line.at);
    seed = combine(seed, line.label);
    seed = combine(seed, line.text);
    seed = combine(seed, hashOptional(line.to));
    seed = combine(seed, line.voice ? qHashRange(line.voice->begin(), line.voice->end()) : size_t(0));
    return seed;
}

bool isFarSide(const QString& label) {
    return label == QLatin1String("Them") || label == QLatin1String("Eux");
}

QString sideOf(const QString& label) {
    // An empty or unknown label lands on "Me".
    return isFarSide(label) ? QStringLiteral("Them") : QStringLiteral("Me");
}

QString uuidText(const QUuid& id) {
    // Qt writes the hex digits in lower case, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace nolvar
