/*
 * Loads a space's members and announces a list that differs from the last. setTeam starts load,
 * which hands its reply to setMembers.
 */
#include "calendar/model/MemberList.h"

#include "client/Reading.h"

#include <QPointer>

namespace nolvar {

MemberList::MemberList(QObject* parent) : QObject(parent) {}

void MemberList::setTeam(const QString& team) {
    m_team = team;
    // Makes any earlier load stale, even one for the same space.
    ++m_generation;
    if (m_scope) {
        m_scope->cancel();
        m_scope->deleteLater();
        m_scope = nullptr;
    }
    if (team.isEmpty()) {
        setMembers({});
        return;
    }
    m_scope = new CallScope(this);
    load(m_generation, team);
}

QCoro::Task<> MemberList::load(quint64 generation, QString team) {
    QPointer<MemberList> self(this);
    const API api(m_scope);
    const QString path = QStringLiteral("/api/members");
    const API::Query noQuery;
    const Result<JSON> reply = co_await api.get(path, noQuery, team);
    // The object may be gone after the wait, so self is tested before any member is read.
    if (!self || generation != m_generation)
        co_return;
    // A failed load empties the list.
    setMembers(reply ? readList((*reply)["members"]) : JSONArray());
}

void MemberList::setMembers(JSONArray members) {
    if (m_members == members)
        return;
    m_members = std::move(members);
    emit membersChanged();
}

} // namespace nolvar

#include "moc_MemberList.cpp"
