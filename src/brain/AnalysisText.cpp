/*
 * Parses plain text into blocks with heads and dashed items, and reads a single item as a flow, a
 * link, a term line or a plain line. parse() only divides the text; item() classifies one line by
 * trying splitAtColon(), matchLink() and flowSteps() in a fixed order. The label functions put a
 * flow or a link back into words. Nothing is kept between calls except the compiled pattern, and
 * length limits count graphemes.
 */
#include "brain/AnalysisText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace nolvar::analysis {

namespace {

const QChar arrow(0x2192);

bool isSpace(QChar c) {
    return c.isSpace();
}

const QRegularExpression& itemPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*-\\s"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A head, a colon and a rest, as "^([^:<banned>]{min,max}?)(\s?:\s+)(.+)$" reads them: the head ends at
// the first colon, one white-space character before the colon goes to the separator when the head stays
// long enough without it, and the rest keeps at least one character after the white space.
struct ColonSplit {
    QString head;
    QString separator;
    QString rest;
};
// With a minimum of 2, "Cost : high" gives the head "Cost", the separator " : " and the rest
// "high", so the three parts joined restore the text. "10:30" gives nothing, because no white
// space follows the colon.
std::optional<ColonSplit> splitAtColon(const QString& text, qsizetype min, qsizetype max,
                                       const QString& banned) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0 || text.contains(QLatin1Char('\n')))
        return std::nullopt;
    QString head = text.left(colon);
    for (QChar c : banned)
        if (head.contains(c))
            return std::nullopt;
    QString separator = QStringLiteral(":");
    // The lazy head leaves one space before the colon to the separator, unless that makes it too short.
    if (!head.isEmpty() && isSpace(head.back()) && graphemeCount(head.left(head.size() - 1)) >= min) {
        separator.prepend(head.back());
        head.chop(1);
    }
    const qsizetype n = graphemeCount(head);
    if (n < min || n > max)
        return std::nullopt;
    qsizetype i = colon + 1;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    qsizetype spaces = i - (colon + 1);
    if (spaces == 0)
        return std::nullopt;
    // "Note:" followed by two spaces keeps one in the separator and one as the rest; with a single
    // space there is no match.
    if (i == text.size()) { // only white space follows: the last of it is the rest
        if (spaces < 2)
            return std::nullopt;
        --i;
    }
    separator += text.mid(colon + 1, i - (colon + 1));
    return ColonSplit{head, separator, text.mid(i)};
}

// "^(\S.{0,38}?)\s+→\s+(\S.{0,38})$": the first arrow with white space on both sides whose source and
// target both hold 1 to 39 characters.
std::optional<Link> matchLink(const QString& text) {
    // An arrow that fails a test is passed over and stays part of the source: "a→b → c" links
    // "a→b" to "c". The link's text is left empty for item() to fill.
    for (qsizetype at = text.indexOf(arrow); at >= 0; at = text.indexOf(arrow, at + 1)) {
        qsizetype end = at;
        while (end > 0 && isSpace(text[end - 1]))
            --end;
        qsizetype begin = at + 1;
        while (begin < text.size() && isSpace(text[begin]))
            ++begin;
        if (end == at || begin == at + 1 || end == 0 || begin == text.size())
            continue;
        const QString from = text.left(end);
        const QString to = text.mid(begin);
        if (isSpace(from.front()) || from.contains(QLatin1Char('\n')) || to.contains(QLatin1Char('\n')))
            continue;
        const qsizetype nf = graphemeCount(from), nt = graphemeCount(to);
        if (nf >= 1 && nf <= 39 && nt >= 1 && nt <= 39)
            return Link{from, to, {}};
    }
    return std::nullopt;
}

} // namespace

// Counts characters as a reader sees them, so a letter with a combining accent is one. The finder
// starts at position 0 and that boundary is not counted, which makes empty text 0.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QList<Block> parse(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A single dashed line anywhere puts the whole text in block mode; without one, blank lines
    // separate paragraphs that become blocks without a head.
    const bool blockMode = std::any_of(
        lines.begin(), lines.end(), [](const QString& line) { return itemPattern().match(line).hasMatch(); });
    QList<Block> blocks;
    if (!blockMode) {
        for (const QString& part : text.split(QStringLiteral("\n\n"))) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                blocks.append(Block{{}, {trimmed}, {}});
        }
        return blocks;
    }
    // Remembers whether a blank line came just before. The lines "Plan", "for today", "- eat" and
    // "Later" give a block "Plan" with the intro "for today" and one item, then a block "Later",
    // since text after an item starts a new head.
    bool brk = true;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            brk = true;
            continue;
        }
        const QRegularExpressionMatch match = itemPattern().match(line);
        if (match.hasMatch()) {
            // Items that come before any text line go into a block without a head.
            if (blocks.isEmpty())
                blocks.append(Block{});
            // Cuts from the untrimmed line, because the match length includes the indent before
            // the dash.
            blocks.last().items.append(line.mid(match.capturedLength()));
        } else if (!blocks.isEmpty() && !blocks.last().head.isEmpty() && blocks.last().items.isEmpty() &&
                   !brk) {
            blocks.last().intro.append(trimmed);
        } else {
            blocks.append(Block{trimmed, {}, {}});
        }
        brk = false;
    }
    return blocks;
}

std::optional<qsizetype> sectionIndex(const std::optional<MindMap>& map, const QList<Block>& blocks) {
    if (!map || blocks.isEmpty())
        return std::nullopt;
    const QString section = map->section.trimmed().toLower();
    for (qsizetype i = 0; i < blocks.size(); ++i)
        if (blocks[i].head.toLower() == section)
            return i;
    // A section that matches no head falls back to the first block; the result is empty only
    // without a map or without blocks.
    return 0;
}

// "If late: call" becomes the condition "If late" and the action "call"; a text without a usable
// colon is all action.
Step step(const QString& text) {
    if (const std::optional<ColonSplit> split = splitAtColon(text, 1, 24, {}))
        return Step{split->head, split->rest};
    return Step{{}, text};
}

std::optional<QList<Step>> flowSteps(const QString& text) {
    if (!text.contains(arrow))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : text.split(QStringLiteral(" \u2192 ")))
        for (const QString& piece : part.split(arrow)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
    // Empty pieces are already gone, so "→ A → B" counts two parts and is not a flow.
    if (parts.size() < 3)
        return std::nullopt;
    QList<Step> steps;
    for (const QString& part : parts)
        steps.append(step(part));
    return steps;
}

// The order decides the result. With drawn set, "Sun → Plant: gives light" is a link because its
// head holds an arrow, and "Tea: boil → pour → steep" is a flow labelled "Tea". "A → B" alone has
// neither a term nor three steps and stays a plain line.
Item item(const QString& text, bool drawn) {
    const std::optional<ColonSplit> term = splitAtColon(text, 2, 40, QStringLiteral(".!?"));
    if (drawn) {
        if (term)
            if (std::optional<Link> link = matchLink(term->head.trimmed())) {
                link->what = term->rest;
                return *link;
            }
        const QString candidate = term ? term->rest : text;
        if (std::optional<QList<Step>> steps = flowSteps(candidate))
            return Flow{term ? term->head : QString(), *steps};
    }
    if (term)
        return TermLine{term->head, term->separator, term->rest};
    return PlainLine{text};
}

// A flow without a label reads "Steps: boil, then pour, then steep"; a step with a condition puts
// it first, as in "If late, call".
QString flowLabel(const Flow& flow) {
    QStringList steps;
    for (const Step& s : flow.steps)
        steps.append(s.when.isEmpty() ? s.what : s.when + QStringLiteral(", ") + s.what);
    return (flow.label.isEmpty() ? QStringLiteral("Steps") : flow.label) + QStringLiteral(": ") +
           steps.join(QStringLiteral(", then "));
}

QString linkLabel(const Link& link) {
    return link.from + QStringLiteral(" to ") + link.to + QStringLiteral(": ") + link.what;
}

} // namespace nolvar::analysis
