/*
 * Turns the glance records into JSON and back, and hashes them. Both directions run from the
 * glance down through its lists to the single records, and a failure travels back up: one bad
 * element leaves the whole document without a result. Encoding fails only on the date of an entry.
 * The keys, the positional initializers and the hashes all follow the fields of the structs, so a
 * new field has to be added in each of them.
 */
#include "client/Glance.h"

#include "client/AppGroupCoding.h"
#include "client/Hashing.h"

namespace nolvar {

namespace {

// Reads one list of records; Record needs a static fromJSON that returns an optional. A missing
// key yields null, which is no array, and so fails like a value of the wrong type. An empty array
// succeeds with an empty list.
template <typename Record> std::optional<QList<Record>> decodeList(const JSON& object, const QString& key) {
    const JSON list = object.member(key);
    if (!list.isArray())
        return std::nullopt;
    QList<Record> records;
    records.reserve(qsizetype(list.arrayValue().size()));
    for (const JSON& element : list.arrayValue()) {
        std::optional<Record> record = Record::fromJSON(element);
        // One unreadable record refuses the whole list, instead of leaving a gap that the caller
        // could not notice.
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

} // namespace

JSON GlanceTask::toJSON() const {
    return JSON::object({{"id", id}, {"title", title}, {"due", due}, {"owner", owner}});
}

std::optional<GlanceTask> GlanceTask::fromJSON(const JSON& json) {
    auto id = decodeGroupText(json, QStringLiteral("id"));
    auto title = decodeGroupText(json, QStringLiteral("title"));
    auto due = decodeGroupText(json, QStringLiteral("due"));
    auto owner = decodeGroupText(json, QStringLiteral("owner"));
    if (!id || !title || !due || !owner)
        return std::nullopt;
    // Values are matched to fields by position and all are text, so a swapped pair would still
    // compile.
    return GlanceTask{*id, *title, *due, *owner};
}

std::optional<JSON> GlanceEntry::toJSON() const {
    JSON json = JSON::object({{"id", id},
                              {"title", title},
                              {"kind", kind},
                              {"day", day},
                              {"summary", summary},
                              {"state", state},
                              {"progressDone", progressDone},
                              {"progressTotal", progressTotal}});
    // An absent date is left out, never written as null.
    if (progressAt) {
        // A date that cannot be encoded fails the entry. Leaving out just the key would read back
        // as an entry that has no date.
        std::optional<JSON> at = encodeGroupDate(*progressAt);
        if (!at)
            return std::nullopt;
        json.set(QStringLiteral("progressAt"), *at);
    }
    return json;
}

std::optional<GlanceEntry> GlanceEntry::fromJSON(const JSON& json) {
    auto id = decodeGroupText(json, QStringLiteral("id"));
    auto title = decodeGroupText(json, QStringLiteral("title"));
    auto kind = decodeGroupText(json, QStringLiteral("kind"));
    auto day = decodeGroupText(json, QStringLiteral("day"));
    auto summary = decodeGroupText(json, QStringLiteral("summary"));
    auto state = decodeGroupText(json, QStringLiteral("state"));
    auto done = decodeGroupInteger(json, QStringLiteral("progressDone"));
    auto total = decodeGroupInteger(json, QStringLiteral("progressTotal"));
    if (!id || !title || !kind || !day || !summary || !state || !done || !total)
        return std::nullopt;
    GlanceEntry entry{*id, *title, *kind, *day, *summary, *state, *done, *total, std::nullopt};
    const JSON at = json.member(QStringLiteral("progressAt"));
    // member gives null for a missing key and for a written null, so both read as no date. Any
    // other value must decode as a date, or the entry is refused.
    if (!at.isNull()) {
        entry.progressAt = decodeGroupDate(at);
        if (!entry.progressAt)
            return std::nullopt;
    }
    return entry;
}

JSON GlanceChat::toJSON() const {
    return JSON::object({{"id", id}, {"title", title}});
}

std::optional<GlanceChat> GlanceChat::fromJSON(const JSON& json) {
    auto id = decodeGroupText(json, QStringLiteral("id"));
    auto title = decodeGroupText(json, QStringLiteral("title"));
    if (!id || !title)
        return std::nullopt;
    return GlanceChat{*id, *title};
}

std::optional<JSON> Glance::toJSON() const {
    JSONArray taskList;
    for (const GlanceTask& task : tasks)
        taskList.push_back(task.toJSON());
    JSONArray entryList;
    for (const GlanceEntry& entry : entries) {
        std::optional<JSON> json = entry.toJSON();
        // The entries are the one list whose encoding can fail; the tasks gathered so far are then
        // dropped too.
        if (!json)
            return std::nullopt;
        entryList.push_back(std::move(*json));
    }
    JSONArray chatList;
    for (const GlanceChat& chat : chats)
        chatList.push_back(chat.toJSON());
    return JSON::object(
        {{"tasks", std::move(taskList)}, {"entries", std::move(entryList)}, {"chats", std::move(chatList)}});
}

std::optional<Glance> Glance::fromJSON(const JSON& json) {
    auto tasks = decodeList<GlanceTask>(json, QStringLiteral("tasks"));
    auto entries = decodeList<GlanceEntry>(json, QStringLiteral("entries"));
    auto chats = decodeList<GlanceChat>(json, QStringLiteral("chats"));
    if (!tasks || !entries || !chats)
        return std::nullopt;
    return Glance{std::move(*tasks), std::move(*entries), std::move(*chats)};
}

// Covers the same fields as the defaulted operator==, so equal records get equal hashes. The
// overloads below keep the same rule.
size_t qHash(const GlanceTask& task, size_t seed) noexcept {
    return qHashMulti(seed, task.id, task.title, task.due, task.owner);
}

size_t qHash(const GlanceEntry& entry, size_t seed) noexcept {
    return qHashMulti(seed, entry.id, entry.title, entry.kind, entry.day, entry.summary, entry.state,
                      entry.progressDone, entry.progressTotal, hashOptional(entry.progressAt));
}

size_t qHash(const GlanceChat& chat, size_t seed) noexcept {
    return qHashMulti(seed, chat.id, chat.title);
}

size_t qHash(const Glance& glance, size_t seed) noexcept {
    return qHashMulti(seed, glance.tasks, glance.entries, glance.chats);
}

} // namespace nolvar
