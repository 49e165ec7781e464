/*
 * Turns an entry's JSON into one Markdown or plain text document. Sections are gathered in a list
 * in reading order, empty ones are dropped, the title is put in front, and blank lines join them
 * all.
 */
#include "EntryExport.h"

#include <QJsonArray>
#include <QStringList>

namespace nolvar::service {

namespace {

// A decision is its text; an action point its task, with its owner when it has one.
QString pointText(const QJsonValue& point) {
    if (point.isString())
        return point.toString().trimmed();
    // A value that is no object becomes an empty one here, so its text is empty and listOf leaves
    // it out.
    const QJsonObject object = point.toObject();
    // A "task" key wins even when its value is empty; "text" is read only without it.
    const QString text =
        (object.contains("task") ? object.value("task") : object.value("text")).toString().trimmed();
    const QString owner = object.value("owner").toString().trimmed();
    // Task "Send offer" with owner "Sales" gives "Send offer (Sales)"; an owner without a text
    // gives nothing.
    return owner.isEmpty() || text.isEmpty() ? text : text + QStringLiteral(" (") + owner + QLatin1Char(')');
}

QString listOf(const QJsonValue& points) {
    QStringList lines;
    // A missing list reads as an empty array, and the empty result makes add skip the whole
    // section.
    for (const QJsonValue& point : points.toArray())
        if (const QString text = pointText(point); !text.isEmpty())
            lines << QStringLiteral("- ") + text;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::string exportedEntry(const QJsonObject& memory, const ExportChoice& choice) {
    const auto text = [&](const char* key) { return memory.value(QLatin1String(key)).toString().trimmed(); };
    QStringList parts;
    const auto add = [&](const QString& heading, const QString& body) {
        if (!body.isEmpty())
            parts << (choice.markdown ? QStringLiteral("## ") : QString()) + heading +
                         QStringLiteral("\n\n") + body;
    };
    if (choice.summary) {
        const QString summary = text("summary");
        const QString analysis = text("key_takeaways");
        // The blank line goes in only between two texts; otherwise the sum is simply the one that
        // exists.
        add(QStringLiteral("Summary"), analysis.isEmpty() || summary.isEmpty()
                                           ? summary + analysis
                                           : summary + QStringLiteral("\n\n") + analysis);
        add(QStringLiteral("Notes"), text("notes"));
        add(QStringLiteral("Decisions"), listOf(memory.value("decisions")));
        add(QStringLiteral("Action points"), listOf(memory.value("action_items")));
    }
    if (choice.transcript)
        add(QStringLiteral("Transcript"), text("transcript"));
    const QString title = memory.value("title").toString();
    const QString heading = choice.markdown ? QStringLiteral("# ") + title : title;
    // The title goes in even when empty, so the first line is the heading's in every export.
    parts.prepend(heading);
    return (parts.join(QStringLiteral("\n\n")) + QLatin1Char('\n')).toStdString();
}

} // namespace nolvar::service
