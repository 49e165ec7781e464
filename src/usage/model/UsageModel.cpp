/*
 * Holds one space's usage reply, which load fetches and setReply replaces; both end in apply, and
 * the generation counter discards a load that a later call has overtaken.
 */
#include "usage/model/UsageModel.h"

#include "client/API.h"

#include <QPointer>

namespace nolvar::usage {

UsageModel::UsageModel(Space space, QObject* parent) : QObject(parent), m_space(std::move(space)) {}

void UsageModel::setReply(std::optional<JSON> reply) {
    // A reply given directly outlives the loads still under way.
    ++m_generation;
    apply(std::move(reply));
}

void UsageModel::apply(std::optional<JSON> reply) {
    // An equal reply emits no signal, sparing listeners a needless update.
    if (m_reply == reply)
        return;
    m_reply = std::move(reply);
    emit replyChanged();
}

QCoro::Task<> UsageModel::load() {
    QPointer<UsageModel> self(this);
    const quint64 generation = ++m_generation;
    auto read = API(this).get(QStringLiteral("/api/usage"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    // The model may be destroyed during the wait, so `self` is tested before anything is read
    // through it.
    if (!self || generation != self->m_generation)
        co_return;
    if (reply)
        self->apply(*reply);
    else
        self->apply(std::nullopt);
}

} // namespace nolvar::usage

#include "moc_UsageModel.cpp"
