#pragma once

#include "brain/Memory.h"
#include "client/JSON.h"
#include "design/wording/ShareExpiry.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar::entry {

// A flag of the entry reply: true for true, any non-zero number, "1" and "true" in any case.
bool flag(const JSON& value);
// A list of the entry reply: an array, or the JSON text of one; anything else is empty.
QList<JSON> list(const JSON& value);

// The time label of an entry kept with this one: "3 min before", "just after"...; empty unless both times
// carry fractions of a second.
QString trailLabel(const QString& itemCreatedAt, const QString& entryCreatedAt);

// The names offered for the voices: the memory's "participants" split at "," ";" and line feeds, then the
// people, each trimmed, the first of equal names kept.
QStringList voiceNames(const JSON& memory, const QStringList& people);

// The action points that match no task title (case and runs of white space aside).
QList<ActionItem> followUps(const QList<ActionItem>& items, const QList<JSON>& tasks);

// The host of an address as written, every "www." removed; empty when it has none.
QString hostOf(const QString& address);
// The page link is offered only for http and https addresses with a host.
bool openable(const QString& address);

// The share body: "keep" becomes "never" while the entry has no link.
JSON shareBody(const QString& visibility, bool transcript, const QString& expires, bool hasLink);
// The six expiry choices of a share record.
QList<ShareExpiry> expiryChoices(const JSON& share);

// An export request "export:S:T:F" read into its three parts; none unless it has exactly three non-empty
// parts after "export:".
struct ExportRequest {
    QString summary;
    QString transcript;
    QString format;
    static std::optional<ExportRequest> from(const QString& text);
    QString text() const;
    friend bool operator==(const ExportRequest&, const ExportRequest&) = default;
};

// "Nothing matched" or "Replaced n time(s)".
QString replacedText(const JSON& reply);

// The one-key bodies of the entry's corrections.
JSON actionItemsValue(const QList<ActionItem>& items);

} // namespace nolvar::entry
