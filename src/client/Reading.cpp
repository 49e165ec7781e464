#include "client/Reading.h"

namespace nolvar {

QString readText(const JSON& member) {
    return member.text();
}

bool readFlag(const JSON& member) {
    switch (member.kind()) {
    case JSON::Kind::Bool:
        return member.boolValue();
    case JSON::Kind::Number:
        return member.numberValue() != 0;
    case JSON::Kind::String: {
        const QString& text = member.stringValue();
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
        const JSON inner = JSON::parse(member.stringValue());
        if (inner.isArray())
            return inner.arrayValue();
    }
    return {};
}

JSON readObject(const JSON& member) {
    if (member.isObject())
        return member;
    if (member.isString()) {
        JSON inner = JSON::parse(member.stringValue());
        if (inner.isObject())
            return inner;
    }
    return JSON(JSONObject());
}

QStringList readTexts(const JSON& member) {
    QStringList texts;
    for (const JSON& element : readList(member))
        texts.append(readText(element));
    return texts;
}

} // namespace nolvar
