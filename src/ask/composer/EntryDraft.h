#pragma once

#include "client/JSON.h"
#include "client/Me.h"

#include <QString>

#include <optional>

namespace nolvar {

// A file read into one of the séance's slots: its name (empty for a pasted transcript) and its text.
struct NamedText {
    QString name;
    QString text;

    friend bool operator==(const NamedText&, const NamedText&) = default;
};

// What the entry composer holds while the user writes a note or puts a séance together, and the rules that
// turn it into the body kept in the Brain. Counts are of user-perceived characters.
struct EntryDraft {
    QString who;
    QString project;
    QString day;
    QString text;
    std::optional<NamedText> file;
    std::optional<NamedText> given;
    bool personal = false;

    static constexpr int noteTitleLimit = 80;
    static constexpr int pasteMargin = 400;
    static constexpr int seanceNotesMinimum = 10;

    // A séance with a file, or notes of more than ten characters; a note with any text.
    bool canKeep(const QString& kind) const;
    // The keep body: ten members for a séance, seven for a note.
    JSON body(const QString& kind, const std::optional<Me>& me) const;
    // Applies a change of the text field: in a séance without a transcript, a change that adds more than
    // 400 characters makes the whole new text the transcript and empties the field. True when it did.
    bool takeText(const QString& kind, const QString& newText);

    friend bool operator==(const EntryDraft&, const EntryDraft&) = default;

    // "Weekly-sync__2024-05-01.vtt" → "Weekly sync 2024 05 01": one extension dropped, runs of - and _
    // spaced.
    static QString seanceTitle(const QString& fileName);
    // The first line of the trimmed text, 79 characters and "…" when longer than 80.
    static QString noteTitle(const QString& text);
    // The summary record of an imported summary: a non-empty object with "summary" or "key_takeaways".
    static std::optional<JSON> summaryRecord(const QString& text);
    static int characterCount(const QString& text);
};

} // namespace nolvar
