/*
 * Reads loosely typed pieces of an entry's replies into plain values and labels, and builds the
 * JSON bodies and request text that go the other way. The functions keep nothing between calls
 * except compiled patterns, so they can be called in any order. Two belong together:
 * ExportRequest::from and text are each other's inverse. Readers given input of the wrong shape
 * answer with an empty value, false or a fallback text, so callers have no error to handle.
 */
#include "brain/model/EntryRules.h"

#include "design/wording/Format.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace nolvar::entry {

bool flag(const JSON& value) {
    if (value.isBool())
        return value.boolValue();
    if (value.isNumber())
        return value.numberValue() != 0;
    // Strings are matched against two words, not read as numbers: the number 2 is true, but the
    // string "2" is false.
    if (value.isString())
        return value.stringValue() == QLatin1String("1") ||
               value.stringValue().toLower() == QLatin1String("true");
    return false;
}

QList<JSON> list(const JSON& value) {
    JSON array = value;
    if (value.isString())
        array = JSON::parse(value.stringValue());
    if (!array.isArray())
        return {};
    return QList<JSON>(array.arrayValue().begin(), array.arrayValue().end());
}

namespace {

// An internet date-time that carries a fraction of a second; none otherwise.
std::optional<QDateTime> fractionalTime(const QString& text) {
    // Both the fraction and the zone are required: "2024-05-01T10:00:00.5Z" passes, while the same
    // time without ".5" or without "Z" gives none.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d+(Z|[+-]\d{2}:\d{2})$)"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return JSON::readDate(text);
}

} // namespace

QString trailLabel(const QString& itemCreatedAt, const QString& entryCreatedAt) {
    const auto item = fractionalTime(itemCreatedAt);
    const auto entry = fractionalTime(entryCreatedAt);
    if (!item || !entry)
        return {};
    // Positive when the item is the later one. An item 90 s after the entry gives 90000 ms, 1.5
    // minutes, rounded to "2 min after"; 90 s earlier gives "2 min before".
    const qint64 ms = entry->msecsTo(*item);
    const auto minutes = qint64(std::round(double(ms) / 60000.0)); // halves away from zero
    if (minutes < 0)
        return QString::number(-minutes) + QStringLiteral(" min before");
    if (minutes > 0)
        return QString::number(minutes) + QStringLiteral(" min after");
    // Within half a minute the rounded value is 0 and has lost its sign, so the side comes from
    // ms. Equal times read "just after".
    return ms < 0 ? QStringLiteral("just before") : QStringLiteral("just after");
}

QStringList voiceNames(const JSON& memory, const QStringList& people) {
    static const QRegularExpression separators(QStringLiteral("[,;\n]"));
    QStringList all;
    for (const QString& piece : memory["participants"].text().split(separators, Qt::SkipEmptyParts))
        all << piece.trimmed();
    for (const QString& person : people)
        all << person.trimmed();
    QStringList names;
    QSet<QString> seen;
    // The set only tests for repeats; the list keeps the order. Names are compared after trimming
    // and with case, so "Ann, Ann;ann" gives "Ann" and "ann".
    for (const QString& name : all) {
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names << name;
    }
    return names;
}

QList<ActionItem> followUps(const QList<ActionItem>& items, const QList<JSON>& tasks) {
    QSet<QString> titles;
    // Titles and tasks must go through the same normalizing, or equal texts would not meet in the
    // set.
    for (const JSON& task : tasks)
        titles.insert(normalizedText(task["title"].text()));
    QList<ActionItem> open;
    for (const ActionItem& item : items)
        if (!titles.contains(normalizedText(item.task)))
            open << item;
    return open;
}

QString hostOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    // The encoded form gives an international host name in its ASCII spelling. An address without
    // a scheme, such as "example.com/a", parses as a path and so has no host.
    QString host = url.host(QUrl::FullyEncoded);
    host.remove(QStringLiteral("www."));
    return host;
}

bool openable(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

JSON shareBody(const QString& visibility, bool transcript, const QString& expires, bool hasLink) {
    const QString sent = !hasLink && expires == QLatin1String("keep") ? QStringLiteral("never") : expires;
    return JSON::object({{"visibility", visibility}, {"transcript", transcript}, {"expires", sent}});
}

QList<ShareExpiry> expiryChoices(const JSON& share) {
    return shareExpiryChoices(!share.isNull(), JSON::readDate(share["expires_at"].text()));
}

std::optional<ExportRequest> ExportRequest::from(const QString& text) {
    if (!text.startsWith(QLatin1String("export:")))
        return std::nullopt;
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // "export" itself is the first piece, hence four. Empty pieces are dropped before the count,
    // so "export:a::c" yields three and is refused, as is a part that contains a colon.
    if (pieces.size() != 4)
        return std::nullopt;
    return ExportRequest{pieces[1], pieces[2], pieces[3]};
}

QString ExportRequest::text() const {
    // One arg call with all three values fills the places in a single pass, so a "%2" inside
    // summary is not replaced in its turn.
    return QStringLiteral("export:%1:%2:%3").arg(summary, transcript, format);
}

QString replacedText(const JSON& reply) {
    // A reply that is no object, or whose count is no integer, counts as 0 and reads as no match.
    const qint64 n = reply.isObject() ? reply["count"].integer().value_or(0) : 0;
    if (n < 1)
        return QStringLiteral("Nothing matched");
    return QStringLiteral("Replaced %1 %2")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("time") : QStringLiteral("times"));
}

JSON actionItemsValue(const QList<ActionItem>& items) {
    // Starts as an array so that no items still give [] and not null.
    JSON array(JSON::Array{});
    for (const ActionItem& item : items)
        array.append(JSON::object({{"task", item.task}, {"owner", item.owner}, {"said", item.said}}));
    return array;
}

} // namespace nolvar::entry
