/*
 * Feeds the ask box and entry composer with reads that report by signal. Each read checks that its
 * model still lives before touching it, and the entry search and the limits also compare a
 * generation number, so that a reply overtaken by a newer call is dropped.
 */
#include "ask/model/ComposerReads.h"

#include "ask/model/AskReads.h"
#include "client/API.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace nolvar {

EntrySearch::EntrySearch(int limit, int debounceMs, QObject* parent)
    : QObject(parent), m_limit(limit), m_debounceMs(debounceMs) {}

void EntrySearch::search(const QString& words) {
    // Typing twice within the pause takes the generation from 5 to 6, then 7: run 6 wakes, sees 7
    // and ends without asking the service.
    run(words.trimmed(), ++m_generation);
}

void EntrySearch::stop() {
    ++m_generation;
    // No signal goes out here; the caller has to refresh what it shows.
    m_entries = JSONArray();
}

QCoro::Task<> EntrySearch::run(QString words, quint64 generation) {
    QPointer<EntrySearch> self(this);
    // Blank words skip the pause, so the latest entries are asked for at once.
    if (!words.isEmpty()) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(m_debounceMs));
        co_await std::move(pause);
    }
    if (!self || generation != m_generation)
        co_return;
    auto read = AskReads::brainEntries(API(this), words, m_limit);
    const Result<JSON> reply = co_await std::move(read);
    if (!self || generation != m_generation)
        co_return;
    m_entries = reply ? AskReads::entriesOf(*reply) : JSONArray();
    m_loaded = true;
    emit entriesChanged();
}

void ProjectNames::load() {
    [](QPointer<ProjectNames> self) -> QCoro::Task<> {
        auto read = AskReads::projects(API(self));
        const Result<JSON> reply = co_await std::move(read);
        if (!self)
            co_return;
        self->m_names = reply ? AskReads::projectNamesOf(*reply) : QStringList();
        emit self->namesChanged();
    }(QPointer<ProjectNames>(this));
}

void UsageLimits::load() {
    [](QPointer<UsageLimits> self, quint64 generation) -> QCoro::Task<> {
        auto read = AskReads::limits(API(self));
        const Result<JSON> reply = co_await std::move(read);
        if (!self || generation != self->m_generation || !reply)
            co_return;
        emit self->loaded(*reply);
    }(QPointer<UsageLimits>(this), ++m_generation);
}

} // namespace nolvar

#include "moc_ComposerReads.cpp"
