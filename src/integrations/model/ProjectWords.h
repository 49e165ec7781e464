#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace nolvar {

// The words and groupings of the coding-agent area, worked out from the projects reply as it came.

// "One project · 1 update today"; empty when there is no project.
QString cliStatusLine(qint64 count, qint64 todayCount);

// The lines of "What the CLI can do": the reply's "can" (an array or its JSON text), each as text.
QStringList cliCan(const JSON& data);

// What a project did today joined by spaces, else "Last heard <ago>", else "Nothing yet".
QString projectActivity(const JSON& project, const QDateTime& now);

// The first character of the trimmed name, upper-cased; empty for an empty name.
QString monogram(const QString& name);

// Shipped items grouped by runs of neighbouring items of one day, in the reply's order (never sorted). An
// item without a date counts as `now`.
struct ShippedDay {
    QString key;
    JSONArray items;
    friend bool operator==(const ShippedDay&, const ShippedDay&) = default;
};
QList<ShippedDay> shippedDays(const JSONArray& shipped, const QDateTime& now, const QTimeZone& zone);

// The minutes a setup command stays good: the reply's "minutes" cut to an integer, else 15.
qint64 setupMinutes(const JSON& reply);

// Whether a setup command may go on the clipboard: one line without control characters that starts with
// "npx tesquaar init ", so that pasting it cannot run anything unseen.
bool isSetupCommand(const QString& command);

// "1 message", "N messages".
QString messageCount(const JSON& room);

// The choices of the calendar that receives new events: ("", "Nolvar") first, then every calendar that is
// on and writable, as "kind|id" and "label, name".
struct TargetOption {
    QString value;
    QString label;
    friend bool operator==(const TargetOption&, const TargetOption&) = default;
};
QList<TargetOption> targetOptions(const JSON& cals);

// The connection of the calendars reply whose kind is `kind`; null when none.
JSON connectionOf(const JSON& cals, const QString& kind);

// "Board" for "board": the first character upper-cased.
QString capitalised(const QString& text);

} // namespace nolvar
