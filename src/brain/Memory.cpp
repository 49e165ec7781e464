#include "brain/Memory.h"

#include "client/Hashing.h"
#include "client/Reading.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

// The texts of a list member, empties dropped, order kept.
QStringList textList(const JSON& member) {
    QStringList texts = readTexts(member);
    texts.removeAll(QString());
    return texts;
}

// Decision quotes pair with decisions by their place in the service's arrays, before empty decisions go.
QList<std::optional<Quote>> decisionSlots(const JSON& decisions, const JSON& proofs) {
    const JSONArray proofList = readList(proofs);
    QList<std::optional<Quote>> quotes;
    const QStringList raw = readTexts(decisions);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i].isEmpty())
            continue;
        std::optional<Quote> slot;
        if (i < qsizetype(proofList.size()) && proofList[size_t(i)].isObject()) {
            const JSON& proof = proofList[size_t(i)];
            const std::optional<qint64> line = proof["line"].integer();
            const QString said = proof["said"].text();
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
    p.total = std::max<qint64>(1, object["total"].integer().value_or(1));
    p.at = object["at"].date();
    return p;
}

} // namespace

int SummaryProgress::percent(const QDateTime& now, const std::optional<QDateTime>& fallback) const {
    const QDateTime start = at ? *at : (fallback ? *fallback : now);
    const double elapsed = double(start.msecsTo(now)) / 1000.0;
    const double creep = (elapsed >= 0 && !std::isnan(elapsed)) ? std::min(elapsed / 30.0, 0.9) : 0.0;
    const double fraction = (double(std::min(done, total)) + creep) / double(total);
    const double capped = (std::isfinite(fraction) && fraction < 0.99) ? fraction : 0.99;
    return int(std::round(capped * 100)); // halves away from zero
}

Memory Memory::from(const JSON& json) {
    Memory m;
    m.id = json["id"].text();
    m.workspaceId = json["workspace_id"].text();
    m.kind = json["kind"].text();
    if (m.kind.isEmpty())
        m.kind = QStringLiteral("seance");
    m.title = json["title"].text();
    m.meetingDate = json["meeting_date"].text();
    m.project = json["project"].text();
    m.summary = json["summary"].text();
    m.keyTakeaways = json["key_takeaways"].text();
    m.decisions = textList(json["decisions"]);
    m.decisionQuotes = decisionSlots(json["decisions"], json["decision_proofs"]);
    m.actionItems = readActionItems(json["action_items"]);
    m.people = textList(json["people"]);
    m.mindMap = readMindMap(json["mind_map"]);
    m.transcript = json["transcript"].text();
    m.notes = json["notes"].text();
    m.source = json["source"].text();
    m.sourcePlace = json["source_place"].text();
    m.picture = json["picture"].text();
    m.labels = textList(json["labels"]);
    m.pictureText = json["picture_text"].text();
    m.pictureSeen = json["picture_seen"].text();
    m.pageUrl = json["page_url"].text();
    m.pageTitle = json["page_title"].text();
    m.summaryState = json["summary_state"].text();
    m.summaryProgress = readProgress(json["summary_progress"]);
    m.summaryNote = json["summary_note"].text();
    m.archivedAt = json["archived_at"].text();
    m.authorId = json["author_id"].text();
    m.createdAt = json["created_at"].text();
    return m;
}

QString normalizedText(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().replace(space, QStringLiteral(" ")).trimmed();
}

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
    return qHashMulti(seed, map.section, map.center, qHashRange(map.branches.begin(), map.branches.end()));
}

size_t qHash(const SummaryProgress& progress, size_t seed) noexcept {
    return qHashMulti(seed, progress.done, progress.total, hashOptional(progress.at));
}

size_t qHash(const Memory& m, size_t seed) noexcept {
    size_t quotes = 0;
    for (const auto& slot : m.decisionQuotes)
        quotes = qHashMulti(quotes, hashOptional(slot));
    seed = qHashMulti(seed, m.id, m.workspaceId, m.kind, m.title, m.meetingDate, m.project, m.summary,
                      m.keyTakeaways, m.decisions, quotes);
    seed = qHashMulti(seed, qHashRange(m.actionItems.begin(), m.actionItems.end()), m.people,
                      hashOptional(m.mindMap), m.transcript, m.notes, m.source, m.sourcePlace, m.picture);
    return qHashMulti(seed, m.labels, m.pictureText, m.pictureSeen, m.pageUrl, m.pageTitle, m.summaryState,
                      m.summaryProgress, m.summaryNote, m.archivedAt, m.authorId, m.createdAt);
}

} // namespace nolvar
