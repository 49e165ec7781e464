#pragma once

#include "brain/Memory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace nolvar {

// The line format in which the service writes an entry's analysis: plain lines are headings and
// introduction lines, lines that begin with a dash and a space are items, blank lines separate blocks.
// Counts in the item patterns are in user-perceived characters.
namespace analysis {

struct Block {
    QString head;      // trimmed; empty when the block has none
    QStringList intro; // trimmed lines under the head before the first item; a paragraph in paragraph mode
    QStringList items; // the rest of each item line after "- ", as written
    friend bool operator==(const Block&, const Block&) = default;
};

struct Step {
    QString when; // empty when the step has no label of its own
    QString what;
    friend bool operator==(const Step&, const Step&) = default;
};

// The four forms an item is drawn in.
struct PlainLine {
    QString text;
    friend bool operator==(const PlainLine&, const PlainLine&) = default;
};
struct TermLine {
    QString term;
    QString separator; // ": " or " : " as typed
    QString explanation;
    friend bool operator==(const TermLine&, const TermLine&) = default;
};
struct Link {
    QString from;
    QString to;
    QString what;
    friend bool operator==(const Link&, const Link&) = default;
};
struct Flow {
    QString label;
    QList<Step> steps;
    friend bool operator==(const Flow&, const Flow&) = default;
};
using Item = std::variant<PlainLine, TermLine, Link, Flow>;

// Paragraph mode when no line is an item; block mode otherwise.
QList<Block> parse(const QString& text);
// The block that shows the map: the first whose head matches its section (case and outer space aside),
// else the first; none without a map or without blocks.
std::optional<qsizetype> sectionIndex(const std::optional<MindMap>& map, const QList<Block>& blocks);
// The most specific form of an item; links and chains only when `drawn`.
Item item(const QString& text, bool drawn);
// The steps of a chain of at least three parts joined by arrows; none otherwise.
std::optional<QList<Step>> flowSteps(const QString& text);
Step step(const QString& text);
// The one-line spoken label of a chain and of a link.
QString flowLabel(const Flow& flow);
QString linkLabel(const Link& link);
// User-perceived characters in a text.
qsizetype graphemeCount(const QString& text);

} // namespace analysis

} // namespace nolvar
