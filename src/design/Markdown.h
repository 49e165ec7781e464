#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

namespace nolvar {

// The small part of Markdown the service writes: paragraphs, bulleted and numbered lists, pipe tables and
// **bold**. Everything else (headings, italics, links, code, quotes) stays as written. Pure text; the
// view is MarkdownView.
struct Markdown {
    struct Block {
        enum class Kind { paragraph, list, table };

        Kind kind = Kind::paragraph;
        QStringList lines;       // paragraph: source lines, leading blanks kept
        QStringList items;       // list: item texts without their markers
        bool ordered = false;    // list: numbered
        QStringList head;        // table: header cells
        QList<QStringList> rows; // table: body cells, as written (ragged rows kept)

        static Block paragraph(QStringList lines);
        static Block list(QStringList items, bool ordered);
        static Block table(QStringList head, QList<QStringList> rows);

        friend bool operator==(const Block&, const Block&) = default;
    };

    // One run of attributed text.
    struct Run {
        QString text;
        bool bold = false;

        friend bool operator==(const Run&, const Run&) = default;
    };

    // The blocks of `text` in reading order; CR LF line ends read as LF.
    static QList<Block> parse(const QString& text);
    // The cells of one table line: outer pipes dropped, split at every pipe, each cell trimmed.
    static QStringList cells(const QString& line);
    // `text` cut into plain and bold runs at each **pair** (no asterisk inside; line breaks allowed).
    // Empty plain runs are left out.
    static QList<Run> attributed(const QString& text);

    // Spaces (any space separator) and tabs at both ends removed.
    static QString trimmed(const QString& text);
    static bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }
};

size_t qHash(const Markdown::Block& block, size_t seed = 0) noexcept;
size_t qHash(const Markdown::Run& run, size_t seed = 0) noexcept;

} // namespace nolvar
