#pragma once

#include "client/JSON.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// One server-side connector as GET /api/connectors lists it, read leniently: a value that is not an object,
// or a missing key, gives the defaults ("available" alone defaults to true).
struct Connector {
    struct FieldSpec {
        QString key;
        QString label;
        QString help;
        QString placeholder;
        bool secret = false;
        friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
    };
    struct Hook {
        QString label;
        QString url;
        friend bool operator==(const Hook&, const Hook&) = default;
    };

    QString kind;
    QString scope;
    QString label;
    QString name;
    QString lastError;
    QString openURL;
    QString health;
    QString healthNote;
    bool connected = false;
    bool oauth = false;
    bool calendar = false;
    bool available = true;
    bool canEdit = false;
    bool again = false;
    bool linked = false;
    QList<FieldSpec> fields;
    QStringList can;
    QMap<QString, QString> values;
    QList<Hook> hooks;

    static Connector fromJSON(const JSON& json);

    // Whether a secret field's value is kept on the service ("set" under its key).
    bool keeps(const FieldSpec& field) const {
        return field.secret && values.value(field.key) == QLatin1String("set");
    }

    // Identity is the kind; equality looks at what a card shows of the state.
    friend bool operator==(const Connector& a, const Connector& b) {
        return a.kind == b.kind && a.connected == b.connected && a.lastError == b.lastError &&
               a.health == b.health && a.name == b.name && a.linked == b.linked;
    }
};

size_t qHash(const Connector& connector, size_t seed = 0) noexcept;
size_t qHash(const Connector::FieldSpec& field, size_t seed = 0) noexcept;

// The status badge of a card: its text and tone.
struct ConnectorStatus {
    enum class Tone { neutral, success, warning };
    QString text;
    Tone tone = Tone::neutral;
    friend bool operator==(const ConnectorStatus&, const ConnectorStatus&) = default;
};
ConnectorStatus statusOf(const Connector& c);

// The first button of a card, when it shows one: its title and whether it is the outline variant
// (otherwise secondary). None for a connected web connector that need not connect again.
struct ConnectorButton {
    QString title;
    bool outline = false;
    friend bool operator==(const ConnectorButton&, const ConnectorButton&) = default;
};
std::optional<ConnectorButton> firstButtonOf(const Connector& c);

// The note under a card: the last error, else the health note.
QString noteOf(const Connector& c);

// The integrations tab lists team connectors and any that are not calendars; the calendars tab exactly the
// personal calendars.
bool listedOnIntegrations(const Connector& c);
bool listedOnCalendars(const Connector& c);

// The connectors of a reply's "connectors" member (an array or its JSON text), in order.
QList<Connector> connectorsOf(const JSON& reply);

// The body of a connect form's save: one string per field. A secret left blank whose value the service
// keeps is left out, so saving never wipes it; every other field goes, empty ones included.
JSON formBody(const Connector& c, const QMap<QString, QString>& typed);

} // namespace nolvar
