#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace nolvar {

// The members of one space, suggested as guests. Changing the space cancels the load under way; only the
// load of the current space sets the list. An empty space has no members and sends nothing.
class MemberList : public QObject {
    Q_OBJECT
public:
    explicit MemberList(QObject* parent = nullptr);

    const QString& team() const { return m_team; }
    const JSONArray& members() const { return m_members; }

    // Starts the load of the space's members (GET /api/members with the space header).
    void setTeam(const QString& team);

signals:
    void membersChanged();

private:
    QCoro::Task<> load(quint64 generation, QString team);
    void setMembers(JSONArray members);

    QString m_team;
    JSONArray m_members;
    quint64 m_generation = 0;
    CallScope* m_scope = nullptr;
};

} // namespace nolvar
