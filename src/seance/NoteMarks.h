#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace nolvar {

namespace NoteMarks {

// The stamp of one line of the notes: the séance's elapsed seconds when the line was written while listening.
struct Stamp {
    std::optional<double> t;

    // {"t": seconds}, or {} for a line without a time.
    JSON toJSON() const;
    // A missing "t" means no time; a "t" that is not a number fails.
    static std::optional<Stamp> fromJSON(const JSON& json);

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

size_t qHash(const Stamp& stamp, size_t seed = 0) noexcept;

// The lines of a text cut at every line-break character (U+000A to U+000D, U+0085, U+2028, U+2029); a
// carriage return followed by a line feed gives an empty line between them, an empty text one empty line.
QStringList lines(const QString& text);

// A text trimmed of spaces and tabs (the Unicode space separators and U+0009) at both ends.
QString trimmedOfSpaces(const QString& text);

// For each new line, the old line it keeps (-1 for a line inserted): a longest common subsequence of the
// lines, found in memory linear in their number. Where the two differ in a great many lines that each side
// shares in another order, past a bounded search, the rest counts as replaced in place.
std::vector<int> keptLines(const QStringList& from, const QStringList& to);

// The stamps for the new text: a line replaced in place keeps its stamp, inserted lines get a fresh one,
// deleted lines lose theirs; with a time, every unstamped non-blank line takes it.
QList<Stamp> realign(const QList<Stamp>& stamps, const QString& oldText, const QString& newText,
                     std::optional<double> time);

} // namespace NoteMarks

} // namespace nolvar
