#pragma once

#include "client/ChatSummary.h"
#include "client/Glance.h"
#include "client/JSON.h"
#include "people/TaskRow.h"

#include <QList>
#include <QString>

namespace nolvar {

// What the widget feed puts into the glance, as pure functions of the service's replies.

// The open tasks for the widgets: rows without `doneAt`, stably sorted by due day (no day sorts as "9999",
// after every dated row), the first 12.
QList<GlanceTask> glanceTasks(const QList<TaskRow>& rows);
// The first six entries of a Brain reply's "memories" (an array or the JSON text of one), in reply order.
QList<GlanceEntry> glanceEntries(const JSON& brainReply);
// One entry of the Brain list as the widgets show it; missing keys give empty texts.
GlanceEntry glanceEntry(const JSON& memory);
// The first six recent chats.
QList<GlanceChat> glanceChats(const QList<ChatSummary>& chats);
// A summary as one short plain line: without the characters # * _ > ` [ ], whitespace runs made one space,
// trimmed, and at most 160 characters as the reader sees them.
QString stripMarkdown(const QString& text);

} // namespace nolvar
