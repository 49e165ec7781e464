#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>

namespace nolvar {

// The second lines of the settings' list rows, from the records as the service sends them.

// "Added 3 Mar, used 2 h ago".
QString passkeySubLine(const JSON& passkey, const QDateTime& now = QDateTime::currentDateTimeUtc());
// "Linux · Nolvar 1.2 · seen 5 min ago", each part left out when empty.
QString deviceSubLine(const JSON& device, const QDateTime& now = QDateTime::currentDateTimeUtc());
// "Every Monday at 9:00 · #general · For the team · Sent 2 h ago", each part left out when empty.
QString routineSubLine(const JSON& routine, const QDateTime& now = QDateTime::currentDateTimeUtc());
// "One chat", "3 chats".
QString sharedChatsText(qint64 count);

} // namespace nolvar
