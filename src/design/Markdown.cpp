/*
 * Cuts text into paragraph, list and table blocks, and a piece of text into plain and bold runs.
 * parse() first drops carriage returns and limits indentation, then tries each line that is not
 * blank as a table header, then as a list item, and otherwise starts a paragraph with it. Each
 * branch moves past at least one line, which is what ends the loop. Asterisks stay in the blocks;
 * attributed() is a separate step for whoever shows them.
 */
#include "design/Markdown.h"

#include <QRegularExpression>

namespace nolvar {

namespace {

// Lets \s and \d match by Unicode property, so a no-break space counts as a blank and digits
// beyond 0 to 9 count as digits.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Both outer pipes are required: "| a |" matches, "a | b" does not.
const QRegularExpression& tableRow() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(R"(\s*\|.*\|\s*)")),
                                       unicode);
    return re;
}

// Outer pipes are optional here, but each column needs two dashes: "|:--|--:|" matches, "|-|" does
// not. Colons are accepted and not recorded.
const QRegularExpression& separatorRow() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
                                           R"(\s*\|?\s*:?-{2,}:?\s*(\|\s*:?-{2,}:?\s*)*\|?\s*)")),
                                       unicode);
    return re;
}

// Compiled once and shared by every view.
const QRegularExpression& listItem() {
    // The blank after the marker is required, so a line that opens with "**bold**" is not taken
    // for an item.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(?:[-*•]|\d+[.)])\s+)"), unicode);
    return re;
}

const QRegularExpression& orderedMarker() {
    // Needs no blank after the marker, because parse() asks only about lines that listItem() has
    // accepted.
    static const QRegularExpression re(QStringLiteral(R"(^\s*\d+[.)])"), unicode);
    return re;
}

const QRegularExpression& boldPair() {
    // The inner class excludes only the asterisk, so a pair may span a line break, while "****"
    // has nothing inside and stays as written.
    static const QRegularExpression re(QStringLiteral(R"(\*\*([^*]+)\*\*)"), unicode);
    return re;
}

// Covers the whole line only because the patterns passed in are built with anchoredPattern().
bool wholly(const QRegularExpression& re, const QString& line) {
    return re.match(line).hasMatch();
}

bool isTrimmable(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Indentation past this is nesting no reader can follow; a staircase of it would only cost layout time.
constexpr qsizetype maxIndent = 24;

// Counts a tab as one blank. With 30 leading blanks, 6 are removed and 24 stay.
void clampIndent(QString& line) {
    qsizetype blanks = 0;
    while (blanks < line.size() && (line[blanks] == u' ' || line[blanks] == u'\t'))
        ++blanks;
    if (blanks > maxIndent)
        line.remove(0, blanks - maxIndent);
}

} // namespace

Markdown::Block Markdown::Block::paragraph(QStringList lines) {
    Block b;
    b.kind = Kind::paragraph;
    b.lines = std::move(lines);
    return b;
}

Markdown::Block Markdown::Block::list(QStringList items, bool ordered) {
    Block b;
    b.kind = Kind::list;
    b.items = std::move(items);
    b.ordered = ordered;
    return b;
}

Markdown::Block Markdown::Block::table(QStringList head, QList<QStringList> rows) {
    Block b;
    b.kind = Kind::table;
    b.head = std::move(head);
    b.rows = std::move(rows);
    return b;
}

QString Markdown::trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text[start]))
        ++start;
    while (end > start && isTrimmable(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QList<Markdown::Block> Markdown::parse(const QString& text) {
    QString source = text;
    source.remove(QLatin1Char('\r'));
    QStringList lines = source.split(QLatin1Char('\n'));
    for (QString& line : lines)
        clampIndent(line);
    QList<Block> blocks;
    qsizetype i = 0;
    const qsizetype n = lines.size();
    while (i < n) {
        // The reference stays valid through the branches below because nothing in this loop
        // changes `lines`.
        const QString& line = lines[i];
        if (isBlank(line)) {
            ++i;
            continue;
        }
        // A pipe row opens a table only when a separator row follows it; without one it falls
        // through to the paragraph branch.
        if (wholly(tableRow(), line) && i + 1 < n && wholly(separatorRow(), lines[i + 1])) {
            QList<QStringList> rows;
            qsizetype j = i + 2;
            while (j < n && wholly(tableRow(), lines[j]))
                rows.append(cells(lines[j++]));
            blocks.append(Block::table(cells(line), std::move(rows)));
            i = j;
            continue;
        }
        if (listItem().match(line).hasMatch()) {
            // The first item decides for the whole list: "- a" followed by "2. b" gives one
            // bulleted list of two items.
            const bool ordered = orderedMarker().match(line).hasMatch();
            QStringList items;
            // A blank line ends the list as well, so items with a blank line between them become
            // separate lists.
            while (i < n) {
                const QRegularExpressionMatch m = listItem().match(lines[i]);
                if (!m.hasMatch())
                    break;
                items.append(lines[i].mid(m.capturedEnd()));
                ++i;
            }
            blocks.append(Block::list(std::move(items), ordered));
            continue;
        }
        QStringList paragraph{line};
        ++i;
        // Stops at a pipe row even if no separator follows it, so that the outer loop can test
        // that row as a table header.
        while (i < n && !isBlank(lines[i]) && !wholly(tableRow(), lines[i]) &&
               !listItem().match(lines[i]).hasMatch())
            paragraph.append(lines[i++]);
        blocks.append(Block::paragraph(std::move(paragraph)));
    }
    return blocks;
}

// Trims first so that the outer pipes stand at the very ends. "| a | b |" gives "a" and "b"; "||"
// gives one empty cell, as splitting an empty string yields one piece.
QStringList Markdown::cells(const QString& line) {
    QString rest = trimmed(line);
    if (rest.startsWith(QLatin1Char('|')))
        rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char('|')))
        rest.chop(1);
    QStringList pieces = rest.split(QLatin1Char('|'));
    for (QString& piece : pieces)
        piece = trimmed(piece);
    return pieces;
}

// "a **b** c" gives "a " plain, "b" bold and " c" plain. Text that starts with a pair gets no
// empty run before it.
QList<Markdown::Run> Markdown::attributed(const QString& text) {
    QList<Run> runs;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = boldPair().match(text, from);
        if (!m.hasMatch())
            break;
        if (m.capturedStart() > from)
            runs.append(Run{text.mid(from, m.capturedStart() - from), false});
        runs.append(Run{m.captured(1), true});
        from = m.capturedEnd();
    }
    if (from < text.size())
        runs.append(Run{text.mid(from), false});
    return runs;
}

// Takes in the same fields as the defaulted operator==, so equal blocks hash equally; a field
// added to Block belongs here too.
size_t qHash(const Markdown::Block& block, size_t seed) noexcept {
    return qHashMulti(seed, int(block.kind), block.lines, block.items, block.ordered, block.head, block.rows);
}

size_t qHash(const Markdown::Run& run, size_t seed) noexcept {
    return qHashMulti(seed, run.text, run.bold);
}

} // namespace nolvar
