/*
 * Turns JSON members of uncertain type into plain values, where a wrong type gives an empty, false
 * or absent value instead of an error. Lists and objects may also arrive as JSON text inside a
 * string. The bounded text and list readers follow the same rules and treat a negative limit as
 * zero.
 */
#include "client/Reading.h"

#include <algorithm>

namespace nolvar {

QString readText(const JSON& member) {
    return member.text();
}

QString readText(const JSON& member, qsizetype maxLength) {
    // Only strings are cut; the text of a number or boolean is returned whole.
    if (member.isString() && member.stringValue().size() > maxLength) {
        const QString& text = member.stringValue();
        qsizetype cut = std::max<qsizetype>(maxLength, 0);
        // For "a" followed by one surrogate pair and a limit of 2, the cut would split the pair,
        // so it moves back to 1 and leaves "a".
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
        return text.left(cut);
    }
    return member.text();
}

std::optional<QString> readIdentifier(const JSON& member, qsizetype maxLength) {
    QString text = member.text();
    if (text.size() > maxLength)
        return std::nullopt;
    return text;
}

bool readFlag(const JSON& member) {
    switch (member.kind()) {
    case JSON::Kind::Bool:
        return member.boolValue();
    case JSON::Kind::Number:
        return member.numberValue() != 0;
    case JSON::Kind::String: {
        const QString& text = member.stringValue();
        // Text is stricter than a number: "2" is false, while the number 2 is true.
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    default:
        return false;
    }
}

std::optional<double> readNumber(const JSON& member) {
    return member.number();
}

std::optional<qint64> readInteger(const JSON& member) {
    return member.integer();
}

std::optional<QDateTime> readDate(const JSON& member) {
    return member.date();
}

JSONArray readList(const JSON& member) {
    if (member.isArray())
        return member.arrayValue();
    if (member.isString()) {
        // Unwrapped once only: a string whose text is itself a quoted JSON string holding an array
        // gives an empty list.
        const JSON inner = JSON::parse(member.stringValue());
        if (inner.isArray())
            return inner.arrayValue();
    }
    return {};
}

JSONArray readList(const JSON& member, qsizetype maxCount) {
    const qsizetype count = std::max<qsizetype>(maxCount, 0);
    if (member.isArray()) {
        const JSONArray& all = member.arrayValue();
        if (qsizetype(all.size()) <= count)
            return all;
        // Copies just the wanted elements; the string form below is parsed in full before it is
        // cut.
        return JSONArray(all.begin(), all.begin() + count);
    }
    JSONArray list = readList(member);
    if (qsizetype(list.size()) > count)
        list.resize(std::size_t(count));
    return list;
}

JSON readObject(const JSON& member) {
    if (member.isObject())
        return member;
    if (member.isString()) {
        JSON inner = JSON::parse(member.stringValue());
        if (inner.isObject())
            return inner;
    }
    // Callers can use objectValue() on the result without checking its kind.
    return JSON(JSONObject());
}

QStringList readTexts(const JSON& member) {
    QStringList texts;
    for (const JSON& element : readList(member))
        texts.append(readText(element));
    return texts;
}

QStringList readTexts(const JSON& member, qsizetype maxCount, qsizetype maxLength) {
    QStringList texts;
    for (const JSON& element : readList(member, maxCount))
        texts.append(readText(element, maxLength));
    return texts;
}

} // namespace nolvar
