/*
 * Turns the JSON of one entry into a Memory and answers questions about it. Memory::from gathers
 * the known members in one pass, then hands each to a reader that falls back to an empty or
 * default value. Decisions and their quotes are read separately and paired by index, which
 * Memory::quote relies on when it looks up the line behind a text. The hash functions at the end
 * build on one another, from Quote up to Memory, and follow the memberwise equality of the types.
 */
#include "brain/Memory.h"

#include "client/Hashing.h"
#include "client/Reading.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace nolvar {

namespace {

// The texts of a list member, empties dropped, order kept.
QStringList textList(const JSON& member) {
    QStringList texts = readTexts(member);
    // An empty QString equals a null one, so this drops the same texts as the isEmpty() test in
    // decisionSlots, which keeps both lists the same length.
    texts.removeAll(QString());
    return texts;
}

// Decision quotes pair with decisions by their place in the service's arrays, before empty decisions go.
QList<std::optional<Quote>> decisionSlots(const JSON& decisions, const JSON& proofs) {
    const JSONArray proofList = readList(proofs);
    QList<std::optional<Quote>> quotes;
    const QStringList raw = readTexts(decisions);
    // The index runs over the unfiltered decisions. With "A", "", "B" and three proofs, the result
    // has two slots, filled from proofs 0 and 2; pairing after the filter would give "B" the proof
    // of the empty text.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i].isEmpty())
            continue;
        std::optional<Quote> slot;
        if (i < qsizetype(proofList.size()) && proofList[size_t(i)].isObject()) {
            const JSON& proof = proofList[size_t(i)];
            const std::optional<qint64> line = proof["line"].integer();
            const QString said = proof["said"].text();
            // A proof without a line number or without words leaves the slot empty, yet the slot
            // is still appended so that later decisions keep their index.
            if (line && !said.isEmpty())
                slot = Quote{said, *line};
        }
        quotes.append(slot);
    }
    return quotes;
}

QList<ActionItem> readActionItems(const JSON& member) {
    QList<ActionItem> items;
    for (const JSON& element : readList(member)) {
        // An element may be an object or a bare string. A string becomes a task without owner or
        // quote; an object without a task, and an element of another type, is skipped.
        if (element.isObject()) {
            ActionItem item;
            item.task = element["task"].text();
            if (item.task.isEmpty())
                continue;
            item.owner = element["owner"].text();
            item.said = element["said"].text();
            item.line = element["line"].integer();
            items.append(item);
        } else if (element.isString() && !element.stringValue().isEmpty()) {
            items.append(ActionItem{element.stringValue(), {}, {}, std::nullopt});
        }
    }
    return items;
}

std::optional<MindMap> readMindMap(const JSON& member) {
    const JSON object = readObject(member);
    MindMap map;
    const std::optional<QString> center = object["center"].string();
    if (!center)
        return std::nullopt;
    map.center = *center;
    const JSON branches = object["branches"];
    if (!branches.isArray() || branches.arrayValue().empty())
        return std::nullopt; // a list held in a string is not taken here
    map.section = object["section"].text();
    for (const JSON& element : branches.arrayValue()) {
        MindMap::Branch branch{element["name"].text(), textList(element["leaves"])};
        // A branch without a name is dropped together with its leaves, and a map that loses its
        // last branch this way counts as no map.
        if (!branch.name.isEmpty())
            map.branches.append(branch);
    }
    if (map.branches.isEmpty())
        return std::nullopt;
    return map;
}

SummaryProgress readProgress(const JSON& member) {
    const JSON object = readObject(member);
    SummaryProgress p;
    p.done = std::max<qint64>(0, object["done"].integer().value_or(0));
    // At least 1, because percent() divides by the total.
    p.total = std::max<qint64>(1, object["total"].integer().value_or(1));
    p.at = object["at"].date();
    return p;
}

} // namespace

int SummaryProgress::percent(const QDateTime& now, const std::optional<QDateTime>& fallback) const {
    // Without a start time the clock starts at `now`, so the elapsed time is zero and nothing is
    // added to the finished steps.
    const QDateTime start = at ? *at : (fallback ? *fallback : now);
    const double elapsed = double(start.msecsTo(now)) / 1000.0;
    // The creep stops at 0.9 after 27 seconds, so waiting alone never completes a step. A start
    // that lies in the future gives no creep.
    const double creep = (elapsed >= 0 && !std::isnan(elapsed)) ? std::min(elapsed / 30.0, 0.9) : 0.0;
    // With 2 of 4 steps done and 15 seconds elapsed, this is (2 + 0.5) / 4 = 0.625, shown as 63. A
    // `done` above the total counts as the total.
    const double fraction = (double(std::min(done, total)) + creep) / double(total);
    // A fraction that is not finite, as a total of zero would give, fails the test too and becomes
    // 0.99.
    const double capped = (std::isfinite(fraction) && fraction < 0.99) ? fraction : 0.99;
    return int(std::round(capped * 100)); // halves away from zero
}

namespace {

// The members Memory::from reads.
enum class MemberKey {
    id,
    workspaceId,
    kind,
    title,
    meetingDate,
    project,
    summary,
    keyTakeaways,
    decisions,
    decisionProofs,
    actionItems,
    people,
    mindMap,
    transcript,
    notes,
    source,
    sourcePlace,
    picture,
    labels,
    pictureText,
    pictureSeen,
    pageUrl,
    pageTitle,
    summaryState,
    summaryProgress,
    summaryNote,
    archivedAt,
    authorId,
    createdAt,
    // Stays last: its value is the number of keys and sizes the array in Memory::from, which the
    // other values index.
    keyCount
};

// Ties each JSON name to its slot. A new member needs an enumerator, an entry here and a read in
// Memory::from; without the entry its field would read as missing every time.
const QHash<QString, int>& memberKeys() {
    static const QHash<QString, int> keys{
        {QStringLiteral("id"), int(MemberKey::id)},
        {QStringLiteral("workspace_id"), int(MemberKey::workspaceId)},
        {QStringLiteral("kind"), int(MemberKey::kind)},
        {QStringLiteral("title"), int(MemberKey::title)},
        {QStringLiteral("meeting_date"), int(MemberKey::meetingDate)},
        {QStringLiteral("project"), int(MemberKey::project)},
        {QStringLiteral("summary"), int(MemberKey::summary)},
        {QStringLiteral("key_takeaways"), int(MemberKey::keyTakeaways)},
        {QStringLiteral("decisions"), int(MemberKey::decisions)},
        {QStringLiteral("decision_proofs"), int(MemberKey::decisionProofs)},
        {QStringLiteral("action_items"), int(MemberKey::actionItems)},
        {QStringLiteral("people"), int(MemberKey::people)},
        {QStringLiteral("mind_map"), int(MemberKey::mindMap)},
        {QStringLiteral("transcript"), int(MemberKey::transcript)},
        {QStringLiteral("notes"), int(MemberKey::notes)},
        {QStringLiteral("source"), int(MemberKey::source)},
        {QStringLiteral("source_place"), int(MemberKey::sourcePlace)},
        {QStringLiteral("picture"), int(MemberKey::picture)},
        {QStringLiteral("labels"), int(MemberKey::labels)},
        {QStringLiteral("picture_text"), int(MemberKey::pictureText)},
        {QStringLiteral("picture_seen"), int(MemberKey::pictureSeen)},
        {QStringLiteral("page_url"), int(MemberKey::pageUrl)},
        {QStringLiteral("page_title"), int(MemberKey::pageTitle)},
        {QStringLiteral("summary_state"), int(MemberKey::summaryState)},
        {QStringLiteral("summary_progress"), int(MemberKey::summaryProgress)},
        {QStringLiteral("summary_note"), int(MemberKey::summaryNote)},
        {QStringLiteral("archived_at"), int(MemberKey::archivedAt)},
        {QStringLiteral("author_id"), int(MemberKey::authorId)},
        {QStringLiteral("created_at"), int(MemberKey::createdAt)}};
    return keys;
}

} // namespace

Memory Memory::from(const JSON& json) {
    // One pass over the members, each looked up among the keys read: a list reads ten thousand entries at
    // once, and a lookup per key made each its own string and searched the members for it.
    std::array<const JSON*, size_t(MemberKey::keyCount)> found{};
    const QHash<QString, int>& keys = memberKeys();
    for (const JSONObject::Member& member : json.objectValue()) {
        const auto known = keys.constFind(member.first);
        // Unknown members are passed over, and if a name occurs twice the later one wins. The
        // pointers refer into `json`, so they are used only within this call.
        if (known != keys.cend())
            found[size_t(*known)] = &member.second;
    }
    // Stands in for each missing member, so the readers below get a valid reference and need no
    // test for absence.
    static const JSON none;
    const auto field = [&](MemberKey key) -> const JSON& {
        const JSON* at = found[size_t(key)];
        return at ? *at : none;
    };
    Memory m;
    m.id = field(MemberKey::id).text();
    m.workspaceId = field(MemberKey::workspaceId).text();
    m.kind = field(MemberKey::kind).text();
    if (m.kind.isEmpty())
        m.kind = QStringLiteral("seance");
    m.title = field(MemberKey::title).text();
    m.meetingDate = field(MemberKey::meetingDate).text();
    m.project = field(MemberKey::project).text();
    m.summary = field(MemberKey::summary).text();
    m.keyTakeaways = field(MemberKey::keyTakeaways).text();
    m.decisions = textList(field(MemberKey::decisions));
    // Reads the same member as the line above, because the pairing needs the positions from before
    // the empty decisions were removed.
    m.decisionQuotes = decisionSlots(field(MemberKey::decisions), field(MemberKey::decisionProofs));
    m.actionItems = readActionItems(field(MemberKey::actionItems));
    m.people = textList(field(MemberKey::people));
    m.mindMap = readMindMap(field(MemberKey::mindMap));
    m.transcript = field(MemberKey::transcript).text();
    m.notes = field(MemberKey::notes).text();
    m.source = field(MemberKey::source).text();
    m.sourcePlace = field(MemberKey::sourcePlace).text();
    m.picture = field(MemberKey::picture).text();
    m.labels = textList(field(MemberKey::labels));
    m.pictureText = field(MemberKey::pictureText).text();
    m.pictureSeen = field(MemberKey::pictureSeen).text();
    m.pageUrl = field(MemberKey::pageUrl).text();
    m.pageTitle = field(MemberKey::pageTitle).text();
    m.summaryState = field(MemberKey::summaryState).text();
    m.summaryProgress = readProgress(field(MemberKey::summaryProgress));
    m.summaryNote = field(MemberKey::summaryNote).text();
    m.archivedAt = field(MemberKey::archivedAt).text();
    m.authorId = field(MemberKey::authorId).text();
    m.createdAt = field(MemberKey::createdAt).text();
    return m;
}

QString normalizedText(const QString& text) {
    // The Unicode option lets \s match spaces beyond ASCII, such as the no-break space. "  Send\n
    // the  Plan " becomes "send the plan".
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().replace(space, QStringLiteral(" ")).trimmed();
}

// Both sides of each comparison are normalized, so case and spacing do not matter. Action points
// come before decisions: a text found in both takes the action point's quote if that has a line
// and words, else the decision's.
std::optional<Quote> Memory::quote(const QString& text) const {
    if (transcript.isEmpty())
        return std::nullopt;
    const QString wanted = normalizedText(text);
    for (const ActionItem& item : actionItems) {
        if (normalizedText(item.task) != wanted)
            continue;
        if (item.line && !item.said.isEmpty())
            return Quote{item.said, *item.line};
        break; // the first match decides; without a quote the decisions are tried
    }
    for (qsizetype i = 0; i < decisions.size(); ++i) {
        // The first equal decision settles the answer, even when its slot is empty. The size test
        // covers a Memory filled in by hand with fewer quotes than decisions.
        if (normalizedText(decisions[i]) == wanted)
            return i < decisionQuotes.size() ? decisionQuotes[i] : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> sourceLabel(const QString& source, const QString& place) {
    // The platform's own source is this computer; the place names it when the service knows one.
    if (source == QLatin1String("mac"))
        return place.isEmpty() ? QStringLiteral("your computer") : place;
    static const std::pair<const char*, const char*> labels[] = {
        {"slack", "Slack"},   {"imessage", "iMessage"}, {"notion", "Notion"},   {"figma", "Figma"},
        {"veskan", "Veskan"}, {"tidwelt", "Tidwelt"},   {"granola", "Granola"},
    };
    for (const auto& [key, label] : labels)
        if (source == QLatin1String(key))
            return QString::fromLatin1(label);
    return std::nullopt;
}

// Equal values must hash equally, so a field added to one of these types belongs in its hash as
// well, or values that differ only there will collide.
size_t qHash(const Quote& quote, size_t seed) noexcept {
    return qHashMulti(seed, quote.said, quote.line);
}

size_t qHash(const ActionItem& item, size_t seed) noexcept {
    return qHashMulti(seed, item.task, item.owner, item.said, hashOptional(item.line));
}

size_t qHash(const MindMap::Branch& branch, size_t seed) noexcept {
    return qHashMulti(seed, branch.name, branch.leaves);
}

size_t qHash(const MindMap& map, size_t seed) noexcept {
    // The branches are first reduced to one number, in order, through the Branch overload above.
    return qHashMulti(seed, map.section, map.center, qHashRange(map.branches.begin(), map.branches.end()));
}

size_t qHash(const SummaryProgress& progress, size_t seed) noexcept {
    return qHashMulti(seed, progress.done, progress.total, hashOptional(progress.at));
}

size_t qHash(const Memory& m, size_t seed) noexcept {
    size_t quotes = 0;
    // Each slot's hash is mixed into the running value, which serves as the next seed, so the
    // position of a quote counts and not just its content.
    for (const auto& slot : m.decisionQuotes)
        quotes = qHashMulti(quotes, hashOptional(slot));
    // The members are spread over three calls, each seeded with the result of the one before;
    // dropping that seed would lose the members already mixed in.
    seed = qHashMulti(seed, m.id, m.workspaceId, m.kind, m.title, m.meetingDate, m.project, m.summary,
                      m.keyTakeaways, m.decisions, quotes);
    seed = qHashMulti(seed, qHashRange(m.actionItems.begin(), m.actionItems.end()), m.people,
                      hashOptional(m.mindMap), m.transcript, m.notes, m.source, m.sourcePlace, m.picture);
    return qHashMulti(seed, m.labels, m.pictureText, m.pictureSeen, m.pageUrl, m.pageTitle, m.summaryState,
                      m.summaryProgress, m.summaryNote, m.archivedAt, m.authorId, m.createdAt);
}

} // namespace nolvar
