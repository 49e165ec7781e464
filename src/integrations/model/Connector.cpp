/*
 * Turns the server's connector JSON into Connector values and derives from them what cards and
 * tabs show: badge, first button, note and tab membership. formBody() goes the other way and
 * builds the body of a save from the typed values. The functions here keep no state and depend
 * only on their arguments.
 */
#include "integrations/model/Connector.h"

#include "client/Reading.h"

#include <QHash>

namespace nolvar {

Connector Connector::fromJSON(const JSON& json) {
    Connector c;
    c.kind = readText(json[QStringLiteral("kind")]);
    c.scope = readText(json[QStringLiteral("scope")]);
    c.label = readText(json[QStringLiteral("label")]);
    c.name = readText(json[QStringLiteral("name")]);
    c.lastError = readText(json[QStringLiteral("last_error")]);
    c.openURL = readText(json[QStringLiteral("open_url")]);
    c.health = readText(json[QStringLiteral("health")]);
    c.healthNote = readText(json[QStringLiteral("health_note")]);
    c.connected = readFlag(json[QStringLiteral("connected")]);
    c.oauth = readFlag(json[QStringLiteral("oauth")]);
    c.calendar = readFlag(json[QStringLiteral("calendar")]);
    // A missing key reads as null and counts as available; an explicit false still turns it off.
    // The other flags go straight through readFlag().
    const JSON available = json[QStringLiteral("available")];
    c.available = available.isNull() || readFlag(available);
    c.canEdit = readFlag(json[QStringLiteral("can_edit")]);
    c.again = readFlag(json[QStringLiteral("again")]);
    c.linked = readFlag(json[QStringLiteral("linked")]);
    for (const JSON& field : readList(json[QStringLiteral("fields")])) {
        c.fields.append({readText(field[QStringLiteral("key")]), readText(field[QStringLiteral("label")]),
                         readText(field[QStringLiteral("help")]),
                         readText(field[QStringLiteral("placeholder")]),
                         readFlag(field[QStringLiteral("secret")])});
    }
    c.can = readTexts(json[QStringLiteral("can")]);
    const JSON values = readObject(json[QStringLiteral("values")]);
    if (values.isObject()) {
        for (const QString& key : values.objectValue().keys())
            c.values.insert(key, readText(values[key]));
    }
    for (const JSON& hook : readList(json[QStringLiteral("hooks")]))
        c.hooks.append({readText(hook[QStringLiteral("label")]), readText(hook[QStringLiteral("url")])});
    return c;
}

// Equal connectors have equal kinds, so hashing the kind alone agrees with operator==. Two states
// of one kind share a hash yet compare unequal, which a hash container allows.
size_t qHash(const Connector& connector, size_t seed) noexcept {
    return ::qHash(connector.kind, seed);
}

size_t qHash(const Connector::FieldSpec& field, size_t seed) noexcept {
    return qHashMulti(seed, field.key, field.label, field.help, field.placeholder, field.secret);
}

// The first match wins, so the order is the priority: a connector with both a last error and a
// health text shows "Check it", not the health text. Errors of an unconnected connector do not
// show in the badge.
ConnectorStatus statusOf(const Connector& c) {
    if (!c.connected)
        return {QStringLiteral("Off"), ConnectorStatus::Tone::neutral};
    if (!c.lastError.isEmpty())
        return {QStringLiteral("Check it"), ConnectorStatus::Tone::warning};
    if (!c.health.isEmpty())
        return {c.health, ConnectorStatus::Tone::warning};
    return {QStringLiteral("On"), ConnectorStatus::Tone::success};
}

// A connected connector without OAuth gets "Settings" even when it has an error, because the OAuth
// test comes first. "Connect again" is thus reached only by connected OAuth connectors.
std::optional<ConnectorButton> firstButtonOf(const Connector& c) {
    if (!c.connected)
        return ConnectorButton{QStringLiteral("Connect"), false};
    if (!c.oauth)
        return ConnectorButton{QStringLiteral("Settings"), true};
    if (!c.lastError.isEmpty() || c.again)
        return ConnectorButton{QStringLiteral("Connect again"), true};
    return std::nullopt;
}

QString noteOf(const Connector& c) {
    return c.lastError.isEmpty() ? c.healthNote : c.lastError;
}

// A team calendar is listed here, while a personal calendar is left to listedOnCalendars(). The
// two tests cannot both hold for one connector.
bool listedOnIntegrations(const Connector& c) {
    return c.scope == QLatin1String("team") || !c.calendar;
}

bool listedOnCalendars(const Connector& c) {
    return c.scope == QLatin1String("personal") && c.calendar;
}

QList<Connector> connectorsOf(const JSON& reply) {
    QList<Connector> list;
    // A reply that is not an object gives an empty list, the same as one with no connectors.
    if (!reply.isObject())
        return list;
    for (const JSON& item : readList(reply[QStringLiteral("connectors")]))
        list.append(Connector::fromJSON(item));
    return list;
}

// Take a plain field "url" and a secret "token" whose stored value reads "set". With nothing typed
// the body is just url with an empty string; with "abc" typed for the token, both are sent. The
// loop goes over the connector's fields, so typed keys that match none of them are dropped.
JSON formBody(const Connector& c, const QMap<QString, QString>& typed) {
    JSON::Object body;
    for (const Connector::FieldSpec& field : c.fields) {
        const QString value = typed.value(field.key);
        if (value.isEmpty() && c.keeps(field))
            continue;
        body.insert(field.key, JSON(value));
    }
    return JSON(body);
}

} // namespace nolvar
