#pragma once

#include "client/JSON.h"
#include "client/Space.h"
#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <optional>

namespace nolvar {

class AppModel;

// The state of the integrations tab of one space and every request it makes: the connectors, the rooms,
// the coding-agent projects with their setup command, keys and watcher, and the web connection that waits
// for the browser. Reads go with the model; changes run under the signed-in session and land when the tab
// is gone, and what they do afterwards to the model happens only while it is still there.
class IntegrationsModel : public QObject {
    Q_OBJECT
public:
    struct ShownKey {
        JSON project;
        QString key;
    };
    struct Confirm {
        JSON project;
        // True: a new key; false: the removal.
        bool key = false;
    };

    IntegrationsModel(AppModel& app, Space space, QObject* parent = nullptr);
    ~IntegrationsModel() override;

    const Space& space() const { return m_space; }
    const QList<Connector>& connectors() const { return m_list; }
    const JSONArray& soon() const { return m_soon; }
    const std::optional<JSON>& rooms() const { return m_rooms; }
    // The rooms reply's "rooms"; those of Slack; those of no connected connector.
    JSONArray roomItems() const;
    JSONArray slackRooms() const;
    JSONArray otherRooms() const;
    bool canEditRooms() const;
    // The connected connector of this kind; none when there is none.
    std::optional<Connector> connectedOf(const QString& kind) const;

    const JSONArray& projects() const { return m_projects; }
    bool canProjects() const { return m_canProjects; }
    const std::optional<JSON>& cliData() const { return m_cliData; }
    bool projectsLoaded() const { return m_projectsLoaded; }
    JSONArray shipped() const;
    bool copying() const { return m_copying; }
    bool creating() const { return m_creating; }
    bool watching() const { return m_watching; }
    // The kind whose web connection waits for the browser; empty when none.
    const QString& authorizing() const { return m_authorizing; }

    // The open project sheet, its name field, the confirmation and the key shown once.
    const QString& openedProject() const { return m_opened; }
    std::optional<JSON> openedProjectData() const;
    const QString& rename() const { return m_rename; }
    void setRename(const QString& text);
    const std::optional<Confirm>& confirm() const { return m_confirm; }
    const std::optional<ShownKey>& shownKey() const { return m_shownKey; }

    // Loads the connectors, then the rooms, then the projects.
    QCoro::Task<> load();
    QCoro::Task<> loadRooms();
    QCoro::Task<> loadProjects();

    // The connect form's save; true when it saved (the connectors are then reloaded).
    QCoro::Task<bool> save(Connector c, QMap<QString, QString> typed);
    QCoro::Task<> disconnect(const Connector& c);
    // The web authorisation; the tab shows the wait while `authorizing` names the kind.
    void authorize(const Connector& c);
    // Ends the wait for the browser without a toast.
    void cancelWaiting();

    // PATCH /api/rooms/<id> {allowed}, then the rooms again; nothing is sent once `model` is gone.
    static QCoro::Task<> setRoomAllowed(QPointer<IntegrationsModel> model, JSON room, bool allowed);
    // POST /api/link/slack; true when linked.
    QCoro::Task<bool> linkSlack();

    // Fetches the setup command and puts it on the clipboard as a secret, then watches for the project
    // it makes.
    void copySetupCommand();
    // Ends the watcher (the tab went away); a project that turns up later is not announced.
    void stopWatching();
    // How often the watcher asks for the projects, and for how long.
    void setWatchTimes(std::chrono::milliseconds every, std::chrono::milliseconds lasting);

    // Adds a project by hand; nothing while one is being added. True when added.
    QCoro::Task<bool> createProject(QString name);
    void openProject(const JSON& project);
    // "Done" or dismissal of the sheet: saves the typed name of the open project, then closes it.
    void closeProject();
    // Return in the sheet's name field: saves the typed name and keeps the sheet open.
    void renameProject();
    void askConfirm(const JSON& project, bool key);
    void dismissConfirm();
    void runConfirm();
    void dismissKey();
    void copyPrompt(const JSON& project);

signals:
    void connectorsChanged();
    void roomsChanged();
    void projectsChanged();
    void copyingChanged();
    void creatingChanged();
    void authorizingChanged();
    void openedChanged();
    void renameChanged();
    void confirmChanged();
    void shownKeyChanged();
    // A project added by hand was made, before its key shows and the list reloads.
    void projectAdded();

private:
    static QCoro::Task<> copySetup(QPointer<IntegrationsModel> self, QPointer<AppModel> app);
    static QCoro::Task<> watch(QPointer<IntegrationsModel> self, quint64 generation, QSet<QString> known,
                               QDateTime deadline);
    static QCoro::Task<> renameOn(QPointer<IntegrationsModel> self, QPointer<AppModel> app, JSON project,
                                  QString name);
    static QCoro::Task<> confirmed(QPointer<IntegrationsModel> self, QPointer<AppModel> app, Confirm confirm);
    static QCoro::Task<> disconnectThenLoad(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                            Connector c, QString space);
    static QCoro::Task<> authorizeOn(QPointer<IntegrationsModel> self, QPointer<AppModel> app, Connector c,
                                     QString space);
    static QCoro::Task<> allowRoom(QPointer<IntegrationsModel> self, QPointer<AppModel> app, QString id,
                                   bool allowed, QString space, QString failed);
    void startWatching();
    void setCopying(bool copying);
    void setCreating(bool creating);
    void setAuthorizing(const QString& kind);
    void setOpened(const QString& id);
    void setConfirm(std::optional<Confirm> confirm);
    void setShownKey(std::optional<ShownKey> key);

    AppModel& m_app;
    Space m_space;
    QList<Connector> m_list;
    JSONArray m_soon;
    std::optional<JSON> m_rooms;
    JSONArray m_projects;
    bool m_canProjects = false;
    std::optional<JSON> m_cliData;
    bool m_projectsLoaded = false;
    bool m_copying = false;
    bool m_creating = false;
    bool m_watching = false;
    quint64 m_watchGeneration = 0;
    std::chrono::milliseconds m_watchEvery{4000};
    std::chrono::milliseconds m_watchLasting{900000};
    QString m_authorizing;
    QString m_opened;
    QString m_rename;
    std::optional<Confirm> m_confirm;
    std::optional<ShownKey> m_shownKey;
};

} // namespace nolvar
