#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>

#include <utility>

namespace nolvar {

// The assistant's settings of a space: the key each control reads from the loaded "settings" and the key it
// writes. Most read keys are the camelCase form of the written one; the length is read as "length".
struct AssistantKey {
    enum class Kind { text, choice, toggle };
    QString read;
    QString written;
    Kind kind;
};

namespace assistant {

const QList<AssistantKey>& keys();
// The written key of a read key and back; empty for a key the tab does not handle.
QString writtenKeyOf(const QString& read);
QString readKeyOf(const QString& written);

// A switch is on for true, a non-zero number, "1" or "true" in any case.
bool isOn(const JSON& settings, const QString& readKey);
// The one-key change of a switch: "" when turned on, "off" when turned off.
JSON switchChange(const QString& writtenKey, bool on);
// The (value, label) answer lengths.
const QList<std::pair<QString, QString>>& lengths();
// "About" for a team space, "About you" for any other.
QString aboutTitle(const QString& spaceKind);
// The text area's least height for a number of lines: lines × 22.5 + 16.
double minimumHeight(int lines);

} // namespace assistant

} // namespace nolvar
