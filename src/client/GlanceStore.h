#pragma once

#include "client/AppGroup.h"
#include "client/Glance.h"

#include <QList>
#include <QStringList>

namespace nolvar {

// The glance in the app group: "glance" holds the document of one Glance, "glance.signed-in" whether the app
// is signed in.

// The stored glance; an empty glance when there is none or it cannot be read. Never fails.
Glance readGlance(const AppGroup& group = AppGroup());
// The glance held in a group's keys, by the same rule.
Glance glanceIn(const JSONObject& contents);
// The signed-in flag held in a group's keys, by the same rule as readGlanceSignedIn.
bool glanceSignedIn(const JSONObject& contents);
// The stored signed-in flag; false when absent, not a boolean, or the group cannot be read.
bool readGlanceSignedIn(const AppGroup& group = AppGroup());

// Stores the glance and the flag, both on every call, and returns the widget kinds to reload, in the order
// ask, tasks, Brain: all three when the flag changed, otherwise those whose list changed. Empty when nothing
// changed or nothing could be stored. The caller asks for the reload (AppGroup::requestReload).
QStringList writeGlance(const QList<GlanceTask>& tasks, const QList<GlanceEntry>& entries,
                        const QList<GlanceChat>& chats, bool signedIn, const AppGroup& group = AppGroup());
QStringList writeGlance(const Glance& glance, bool signedIn, const AppGroup& group = AppGroup());

} // namespace nolvar
