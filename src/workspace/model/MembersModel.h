#pragma once

#include "client/APIError.h"
#include "client/JSON.h"
#include "client/Space.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <utility>

namespace nolvar {

class AppModel;

// The members of one workspace as the service lists them, with whether the user may manage them, and the
// changes: add someone by e-mail, change a role, remove. The list is read for its view and goes with it; a
// change runs under the signed-in session and lands even when the view is gone. A failed load keeps the list.
class MembersModel : public QObject {
    Q_OBJECT
public:
    MembersModel(AppModel& app, Space space, QObject* parent = nullptr);

    const JSONArray& members() const { return m_members; }
    bool canManage() const { return m_can; }

    QCoro::Task<> load();
    // POST of the person, then a reload and "Added. They sign in with their email."; true on success.
    QCoro::Task<bool> add(QString email, QString name, QString role);
    // PATCH of the role, then a reload whatever came of it; nothing for an empty id.
    QCoro::Task<> setRole(QString id, QString role);
    // DELETE, then a reload on success; nothing for an empty id. True once removed.
    QCoro::Task<bool> remove(QString id);

    // "members" (an array, or one held as JSON text) and "can_edit" of a list reply.
    static std::pair<JSONArray, bool> read(const JSON& reply);
    // The (value, label) role choices.
    static const QList<std::pair<QString, QString>>& roles();
    // The row's title: the name, else the e-mail address.
    static QString title(const JSON& member);
    // "email · 14:05 local time · seen 3 h ago": the e-mail only under a name, the local time only when
    // the member's zone is one the system knows and they have been seen, then when they were last seen.
    static QString subLine(const JSON& member, const QDateTime& now,
                           const QTimeZone& viewer = QTimeZone::systemTimeZone());
    static bool isFounder(const JSON& member);
    // Whether the row may show the role picker and the remove button.
    static bool isManageable(const JSON& member, bool can, const QString& ownId);

signals:
    void membersChanged();

private:
    static QCoro::Task<Result<JSON>> send(QPointer<AppModel> app, QPointer<MembersModel> model,
                                          QCoro::Task<Result<JSON>> call, bool reloadOnFailure,
                                          QString failed);
    // The member's title as the list shows it; empty when the list no longer holds them.
    QString titleOf(const QString& id) const;
    void setMembers(JSONArray members, bool can);

    AppModel& m_app;
    Space m_space;
    JSONArray m_members;
    bool m_can = false;
};

} // namespace nolvar
