#pragma once

#include "seance/NoteMarks.h"
#include "seance/SeanceLine.h"
#include "session/CalendarPort.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// The crash-safe copy of the séance in progress: "seance-en-cours.json" in the app's data folder, readable by
// the user alone and always replaced whole.
namespace SeanceSnapshot {

// What a snapshot holds.
struct Kept {
    QList<SeanceLine> lines;
    QString notes;
    std::optional<QDateTime> startedAt;
    QList<NoteMarks::Stamp> marks;
    QString typed;
    QString title;
    QString uid;
    QStringList guests;
    QList<CalendarPort::Invitee> invitees;
    QString participants;
    // The account that recorded it; empty in a snapshot written before séances had an owner, or while no
    // account was known. Such a séance goes to the first account that signs in.
    QString account;
    friend bool operator==(const Kept&, const Kept&) = default;
};

// <AppDataLocation>/seance-en-cours.json; none when the folder cannot be had.
std::optional<QString> url();

// The file's bytes: one compact JSON object; none when a time or a voiceprint is not a finite number.
std::optional<QByteArray> encode(const Kept& kept);
// None when the text is not JSON, a required key is missing or a key has the wrong type.
std::optional<Kept> decode(const QByteArray& bytes);

// Writes atomically with mode 0600; false when it could not.
bool write(const Kept& kept, const QString& path);
// The kept séance when the file reads and holds lines or any notes.
std::optional<Kept> load(const QString& path);
void remove(const QString& path);

// A séance of an account that is not signed in waits beside the snapshot in a file of its own, named after
// the account (a digest of it, or "unclaimed" for none): a free name for one more.
QString asidePath(const QString& snapshot, const QString& account);
// A séance recorded in a session that ended before its account was known waits apart, in a file of a name
// no account's waiting séances have: a free name for one more.
QString apartPath(const QString& snapshot);
// The files where séances kept apart wait, in name order.
QStringList apart(const QString& snapshot);
// The files where séances of `account` wait, in name order.
QStringList waiting(const QString& snapshot, const QString& account);

} // namespace SeanceSnapshot

} // namespace nolvar
