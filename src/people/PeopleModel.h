#pragma once

#include "client/APIError.h"
#include "client/JSON.h"
#include "people/PersonRow.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

namespace nolvar {

class AppModel;

// The people the workspace keeps on the service, and the user's changes to them: add, edit, remove (with
// "Undo"). The directory is read for the screen that shows it and goes with it; a reload that fails keeps
// the people it had. A change runs under the signed-in session: it lands, and its toast shows, even when the
// user has left People; the directory reloads when it is still there.
class PeopleModel : public QObject {
    Q_OBJECT
public:
    explicit PeopleModel(AppModel& app, QObject* parent = nullptr);

    const QList<PersonRow>& people() const { return m_people; }
    bool isLoaded() const { return m_loaded; }

    QCoro::Task<> load();
    // POST of a new person (`person` has no id) or PATCH of a saved one, with the form's body; true when
    // saved. A person the directory already had is named in a toast.
    QCoro::Task<bool> save(PersonRow person, JSON body, QString name);
    // DELETE, reload, "Removed <name>" with "Undo"; true when removed. Nothing for a person without an id.
    QCoro::Task<bool> remove(PersonRow person);

signals:
    void peopleChanged();
    // After each load that finished, successfully or not.
    void loadFinished();

private:
    static QCoro::Task<bool> saveUnderSession(QPointer<AppModel> app, QPointer<PeopleModel> model,
                                              QCoro::Task<Result<JSON>> request, QString name);
    static QCoro::Task<bool> removeUnderSession(QPointer<AppModel> app, QPointer<PeopleModel> model,
                                                QString id, QString name);

    AppModel& m_app;
    QList<PersonRow> m_people;
    bool m_loaded = false;
};

} // namespace nolvar
