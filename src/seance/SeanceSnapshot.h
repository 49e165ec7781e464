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

} // namespace SeanceSnapshot

} // namespace nolvar
