/*
 * Turns action items into the points editor's rows and back, and links a point's text to a task.
 * commit rebuilds the items in three steps: split the text, settle each owner, then carry quotes
 * over from the earlier items by exact task and owner. samePairs uses the same two fields, so a
 * changed quote alone does not make two lists differ. The functions keep no state of their own
 * between calls beyond compiled patterns.
 */
#include "brain/PointsCommit.h"

#include <QRegularExpression>

namespace nolvar::points {

QList<Row> rowsFrom(const QList<ActionItem>& items) {
    QList<Row> rows;
    for (const ActionItem& item : items)
        rows.append(Row{item.task, item.owner, !item.owner.isEmpty()});
    return rows;
}

QList<ActionItem> commit(const QList<Row>& rows, bool owned, const QList<ActionItem>& before) {
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // The first group is greedy and the owner may hold no separator, so the split falls at the
    // last one: "Plan - part two - Ben" gives "Plan - part two" and "Ben". White space is required
    // on both sides, which leaves "follow-up" whole.
    static const QRegularExpression ownerSplit(
        QStringLiteral("^(.*\\S)\\s+[-\\x{2013}\\x{00B7}]\\s+(\\S[^-\\x{2013}\\x{00B7}]{0,40})$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<ActionItem> items;
    for (const Row& row : rows) {
        QStringList pieces;
        for (QString piece : row.text.split(QLatin1Char('\n'))) {
            piece = piece.replace(space, QStringLiteral(" ")).trimmed();
            if (!piece.isEmpty())
                pieces.append(piece);
        }
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            ActionItem item{pieces[i], {}, {}, std::nullopt};
            if (owned) {
                // Text "Call back\nSend deck" with the row owner "Ben" gives "Call back" without
                // an owner and "Send deck" with Ben. Only a piece still without an owner is tried
                // against the pattern.
                item.owner = i == pieces.size() - 1 ? row.owner.trimmed() : QString();
                if (item.owner.isEmpty()) {
                    const QRegularExpressionMatch match = ownerSplit.match(item.task);
                    if (match.hasMatch()) {
                        item.task = match.captured(1);
                        item.owner = match.captured(2).trimmed();
                    }
                }
            }
            items.append(item);
        }
    }
    // Quotes stay with the points that did not change; each earlier item lends its quote once.
    QList<bool> lent(before.size(), false);
    for (ActionItem& item : items) {
        for (qsizetype j = 0; j < before.size(); ++j) {
            // Two equal points take the quotes of two equal earlier items in their order, not the
            // first quote twice.
            if (!lent[j] && before[j].task == item.task && before[j].owner == item.owner) {
                lent[j] = true;
                item.said = before[j].said;
                item.line = before[j].line;
                break;
            }
        }
    }
    return items;
}

bool samePairs(const QList<ActionItem>& a, const QList<ActionItem>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].task != b[i].task || a[i].owner != b[i].owner)
            return false;
    return true;
}

std::optional<qsizetype> linkedTask(const QString& text, const QList<JSON>& tasks, bool owned) {
    if (!owned)
        return std::nullopt;
    const QString wanted = normalizedText(text);
    if (wanted.isEmpty())
        return std::nullopt; // an empty row is no point yet: it never ticks an untitled task
    for (qsizetype i = 0; i < tasks.size(); ++i)
        if (normalizedText(tasks[i]["title"].text()) == wanted)
            return i;
    return std::nullopt;
}

} // namespace nolvar::points
