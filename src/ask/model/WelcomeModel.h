#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace nolvar {

class AppModel;

// The requests of the card that welcomes a new user: the connectors it offers (GET /api/connectors, a read
// that ends with this model), a connection made in the browser, and the end of the welcome. `busy` names
// what runs: a connector's kind, "done", or nothing.
class WelcomeModel : public QObject {
    Q_OBJECT
public:
    explicit WelcomeModel(AppModel& app, QObject* parent = nullptr);

    const JSONArray& connectors() const { return m_connectors; }
    const QString& busy() const { return m_busy; }

    // A newer load drops an older one's reply; a failed read offers none.
    QCoro::Task<> loadConnectors();
    // Connects a connector through the browser, then reads the connectors again; nothing while busy. Ends
    // when all that has.
    QCoro::Task<> connectKind(QString kind);
    // Tells the service the welcome is done (PUT /api/settings in the personal space), then reloads the
    // profile, whose welcome flag turns false. The user's change: made under the session's writes, it lands
    // when the card is gone, and a failure shows as a danger toast. Nothing while busy.
    QCoro::Task<> finish(QString personalSpace);

    // The connectors of a reply; none for any other shape.
    static JSONArray connectorsOf(const JSON& reply);

signals:
    void connectorsChanged();
    void busyChanged();

private:
    void setBusy(const QString& busy);
    QCoro::Task<> connectNow(QString kind);

    AppModel& m_app;
    JSONArray m_connectors;
    QString m_busy;
    quint64 m_loadGeneration = 0;
};

} // namespace nolvar
