#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// A transcript line that backs a decision or an action point.
struct Quote {
    QString said;
    qint64 line = 0;
    friend bool operator==(const Quote&, const Quote&) = default;
};
size_t qHash(const Quote& quote, size_t seed = 0) noexcept;

// One action point; `task` is never empty once read from the service.
struct ActionItem {
    QString task;
    QString owner;
    QString said;
    std::optional<qint64> line;
    friend bool operator==(const ActionItem&, const ActionItem&) = default;
};
size_t qHash(const ActionItem& item, size_t seed = 0) noexcept;

// The mind map of an entry's analysis: a centre and at least one named branch.
struct MindMap {
    struct Branch {
        QString name;
        QStringList leaves;
        friend bool operator==(const Branch&, const Branch&) = default;
    };
    QString section;
    QString center;
    QList<Branch> branches;
    friend bool operator==(const MindMap&, const MindMap&) = default;
};
size_t qHash(const MindMap::Branch& branch, size_t seed = 0) noexcept;
size_t qHash(const MindMap& map, size_t seed = 0) noexcept;

// How far the service is with an entry's summary.
struct SummaryProgress {
    qint64 done = 0;
    qint64 total = 1;
    std::optional<QDateTime> at;

    // The percentage shown at `now`: done steps plus a creep of one thirtieth of a step per second since
    // `at` (else `fallback`), at most nine tenths of a step; never 100.
    int percent(const QDateTime& now, const std::optional<QDateTime>& fallback = std::nullopt) const;
    friend bool operator==(const SummaryProgress&, const SummaryProgress&) = default;
};
size_t qHash(const SummaryProgress& progress, size_t seed = 0) noexcept;

// One Brain entry as the service returns it. Reading never fails: whatever is missing or unusable reads
// as the empty value, so views need no checks of their own. `decisionQuotes` has one slot per decision.
struct Memory {
    QString id;
    QString workspaceId;
    QString kind = QStringLiteral("seance");
    QString title;
    QString meetingDate;
    QString project;
    QString summary;
    QString keyTakeaways;
    QStringList decisions;
    QList<std::optional<Quote>> decisionQuotes;
    QList<ActionItem> actionItems;
    QStringList people;
    std::optional<MindMap> mindMap;
    QString transcript;
    QString notes;
    QString source;
    QString sourcePlace;
    QString picture;
    QStringList labels;
    QString pictureText;
    QString pictureSeen;
    QString pageUrl;
    QString pageTitle;
    QString summaryState;
    SummaryProgress summaryProgress;
    QString summaryNote;
    QString archivedAt;
    QString authorId;
    QString createdAt;

    static Memory from(const JSON& json);

    // The day it is listed under: its meeting's day, else the day it was made.
    QString dayKey() const { return meetingDate.isEmpty() ? createdAt.left(10) : meetingDate; }
    // The transcript quote behind a decision or an action point's text; none without a transcript.
    std::optional<Quote> quote(const QString& text) const;

    friend bool operator==(const Memory&, const Memory&) = default;
};
size_t qHash(const Memory& memory, size_t seed = 0) noexcept;

// Where an entry came from, as shown beside it; none for an unknown source.
std::optional<QString> sourceLabel(const QString& source, const QString& place);

// Lower case, runs of white space as one space, trimmed: how point texts and task titles are compared.
QString normalizedText(const QString& text);

} // namespace nolvar
