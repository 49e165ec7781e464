#pragma once

#include "client/ChatSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace nolvar {

// Recent chats under one age title.
struct AgeGroup {
    QString title;
    QList<ChatSummary> chats;

    friend bool operator==(const AgeGroup&, const AgeGroup&) = default;
};

// The chats grouped under "Today", "Yesterday", "Previous 7 days", "Previous 30 days" and "Older", in that
// order, leaving out empty groups; chats keep their order. Days are counted from the start of today in
// `zone`; a chat without a time counts as oldest.
QList<AgeGroup> ageGroupTitle(const QList<ChatSummary>& chats,
                              const QDateTime& now = QDateTime::currentDateTimeUtc(),
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

// The same groups as positions in `chats`, for lists that keep the chats where they are.
struct AgeGroupPositions {
    QString title;
    QList<qsizetype> positions;
    friend bool operator==(const AgeGroupPositions&, const AgeGroupPositions&) = default;
};
QList<AgeGroupPositions> ageGroupPositions(const QList<ChatSummary>& chats,
                                           const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                           const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace nolvar
