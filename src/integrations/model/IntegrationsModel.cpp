/*
 * Keeps one space's connectors, rooms and projects as last read from the server, and sends the
 * changes made to them. Actions mostly follow one path: a public method checks its input, a static
 * coroutine sends the request with copies of what it needs, and a reload then replaces the state,
 * with a signal for the view. Every wait can outlive the model, so the coroutines hold QPointers
 * and test them again after each one before touching members. The setup command adds a poller,
 * which a generation number tells apart from older ones.
 */
#include "integrations/model/IntegrationsModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "integrations/model/ConnectorActions.h"
#include "integrations/model/ProjectWords.h"
#include "platform/SecretClipboard.h"
#include "session/AppModel.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QSet>

namespace nolvar {

namespace {

// Renaming and removal use this path as it is; a new key adds "/key" to it.
QString projectPath(const QString& id) {
    return QStringLiteral("/api/projects/") + API::segment(id);
}

} // namespace

IntegrationsModel::IntegrationsModel(AppModel& app, Space space, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)) {}

// m_app is held by reference and used here, so it must outlive the model. The test keeps a model
// that has no connection waiting from cancelling the sheet.
IntegrationsModel::~IntegrationsModel() {
    // A connection that waits for the browser ends with its tab.
    if (!m_authorizing.isEmpty())
        m_app.sheet().cancel();
}

JSONArray IntegrationsModel::roomItems() const {
    if (!m_rooms || !m_rooms->isObject())
        return {};
    return readList(m_rooms->member(QStringLiteral("rooms")));
}

// Goes by transport alone, whether Slack is connected or not. While it isn't, the same rooms are
// also in otherRooms.
JSONArray IntegrationsModel::slackRooms() const {
    JSONArray rooms;
    for (const JSON& room : roomItems())
        if (readText(room[QStringLiteral("transport")]) == QLatin1String("slack"))
            rooms.push_back(room);
    return rooms;
}

// Leaves out rooms whose transport equals the kind of a connected connector. With only "slack"
// connected, a room with transport "slack" is dropped and one with another transport, or none,
// stays.
JSONArray IntegrationsModel::otherRooms() const {
    QSet<QString> connected;
    for (const Connector& c : m_list)
        if (c.connected)
            connected.insert(c.kind);
    JSONArray rooms;
    for (const JSON& room : roomItems())
        if (!connected.contains(readText(room[QStringLiteral("transport")])))
            rooms.push_back(room);
    return rooms;
}

bool IntegrationsModel::canEditRooms() const {
    return m_rooms && readFlag(m_rooms->member(QStringLiteral("can_edit")));
}

std::optional<Connector> IntegrationsModel::connectedOf(const QString& kind) const {
    for (const Connector& c : m_list)
        if (c.kind == kind && c.connected)
            return c;
    return std::nullopt;
}

// m_cliData is the whole projects reply, so this list is exactly as old as m_projects and is empty
// until a first read succeeds.
JSONArray IntegrationsModel::shipped() const {
    if (!m_cliData || !m_cliData->isObject())
        return {};
    return readList(m_cliData->member(QStringLiteral("shipped")));
}

// Looks the project up by id on each call rather than keeping a copy, so the open sheet follows
// every reload. An id that is no longer in the list gives nothing.
std::optional<JSON> IntegrationsModel::openedProjectData() const {
    if (m_opened.isEmpty())
        return std::nullopt;
    for (const JSON& project : m_projects)
        if (readText(project[QStringLiteral("id")]) == m_opened)
            return project;
    return std::nullopt;
}

void IntegrationsModel::setRename(const QString& text) {
    if (m_rename == text)
        return;
    m_rename = text;
    emit renameChanged();
}

// The three reads run one after another, and a failed one doesn't stop the next. When the
// connectors can't be read, the earlier list stays and connectorsChanged isn't sent.
QCoro::Task<> IntegrationsModel::load() {
    QPointer<IntegrationsModel> self(this);
    auto read = API(this).get(QStringLiteral("/api/connectors"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    if (reply) {
        QList<Connector> list;
        for (const Connector& c : connectorsOf(*reply))
            if (listedOnIntegrations(c))
                list.append(c);
        m_list = std::move(list);
        m_soon = reply->isObject() ? readList(reply->member(QStringLiteral("soon"))) : JSONArray();
        emit connectorsChanged();
    }
    auto rooms = loadRooms();
    co_await std::move(rooms);
    if (!self)
        co_return;
    auto projects = loadProjects();
    co_await std::move(projects);
}

// Only a team space asks for rooms; for other kinds the rooms are cleared without a request. A
// failed read clears them too, which also makes canEditRooms false.
QCoro::Task<> IntegrationsModel::loadRooms() {
    QPointer<IntegrationsModel> self(this);
    if (m_space.kind != QLatin1String("team")) {
        m_rooms.reset();
        emit roomsChanged();
        co_return;
    }
    auto read = API(this).get(QStringLiteral("/api/rooms"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self)
        co_return;
    if (reply)
        m_rooms = *reply;
    else
        m_rooms.reset();
    emit roomsChanged();
}

QCoro::Task<> IntegrationsModel::loadProjects() {
    QPointer<IntegrationsModel> self(this);
    auto read = API(this).get(QStringLiteral("/api/projects"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    // Unlike the rooms, the projects survive a failed read: the old list stays and no signal is
    // sent. m_projectsLoaded therefore turns true at the first success and stays so.
    if (!self || !reply)
        co_return;
    m_projects = reply->isObject() ? readList(reply->member(QStringLiteral("projects"))) : JSONArray();
    m_cliData = *reply;
    m_canProjects = readFlag(reply->member(QStringLiteral("can_edit")));
    m_projectsLoaded = true;
    emit projectsChanged();
    // An open sheet whose project is no longer in the new list is closed, since it would have no
    // data to show.
    if (!m_opened.isEmpty() && !openedProjectData())
        setOpened(QString());
}

// The caller gets its answer only after the reload has ended, so by then the list already reflects
// the save if that read succeeded. A failed save skips the reload and returns false.
QCoro::Task<bool> IntegrationsModel::save(Connector c, QMap<QString, QString> typed) {
    QPointer<IntegrationsModel> self(this);
    auto call = connectorActions::save(&m_app, c, std::move(typed), m_space.id);
    const bool saved = co_await std::move(call);
    if (saved && self) {
        auto reload = Writes::reloadOf(self, &IntegrationsModel::load)();
        co_await std::move(reload);
    }
    co_return saved;
}

QCoro::Task<> IntegrationsModel::disconnect(const Connector& c) {
    // The coroutine takes the connector by value, so the caller's reference needn't outlive this
    // call.
    return disconnectThenLoad(this, &m_app, c, m_space.id);
}

QCoro::Task<> IntegrationsModel::disconnectThenLoad(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                                    Connector c, QString space) {
    // The press stays busy until the card shows the connector gone.
    const Writes::PressHeld press;
    if (c.kind.isEmpty())
        co_return;
    auto call = connectorActions::disconnect(app, c, space);
    co_await std::move(call);
    // Reloads after a failed request as well, so the card shows the server's state and not the one
    // that was hoped for.
    auto reload = Writes::reloadOf(self, &IntegrationsModel::load)();
    co_await std::move(reload);
}

void IntegrationsModel::authorize(const Connector& c) {
    if (c.kind.isEmpty())
        return;
    authorizeOn(this, &m_app, c, m_space.id);
}

// m_authorizing names the kind for the whole flow: the view shows the wait from it, and
// cancelWaiting and the destructor decide by it whether there is a wait to end.
QCoro::Task<> IntegrationsModel::authorizeOn(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                             Connector c, QString space) {
    if (!self)
        co_return;
    self->setAuthorizing(c.kind);
    // An empty space id is passed on as no space at all, not as an empty name.
    std::optional<QString> named;
    if (!space.isEmpty())
        named = space;
    auto flow = connectorActions::authorize(app, c, named, Writes::reloadOf(self, &IntegrationsModel::load));
    co_await std::move(flow);
    // The kind is compared because the user may have cancelled this wait and begun another. If "a"
    // was cancelled and "b" now waits, the end of the flow for "a" must not clear "b".
    if (self && self->m_authorizing == c.kind)
        self->setAuthorizing(QString());
}

void IntegrationsModel::cancelWaiting() {
    if (m_authorizing.isEmpty())
        return;
    m_app.sheet().cancel();
    setAuthorizing(QString());
}

void IntegrationsModel::setAuthorizing(const QString& kind) {
    if (m_authorizing == kind)
        return;
    m_authorizing = kind;
    emit authorizingChanged();
}

// Builds the failure text and reads the space while the model is known to exist, then leaves the
// request to allowRoom. A room titled Ops that is being switched off gives “Ops” wasn't turned
// off.
QCoro::Task<> IntegrationsModel::setRoomAllowed(QPointer<IntegrationsModel> model, JSON room, bool allowed) {
    const QString id = readText(room[QStringLiteral("id")]);
    if (!model || id.isEmpty())
        co_return;
    const QString title = readText(room[QStringLiteral("title")]);
    const QString which = title.isEmpty() ? QStringLiteral("The room") : QStringLiteral("“%1”").arg(title);
    const QString failed =
        which + (allowed ? QStringLiteral(" wasn't turned on.") : QStringLiteral(" wasn't turned off."));
    auto allowing = allowRoom(model, &model->m_app, id, allowed, model->m_space.id, failed);
    co_await std::move(allowing);
}

QCoro::Task<> IntegrationsModel::allowRoom(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                           QString id, bool allowed, QString space, QString failed) {
    if (!app)
        co_return;
    Writes& writes = app->writes();
    auto call = writes.api().patch(QStringLiteral("/api/rooms/") + API::segment(id),
                                   JSON::object({{QStringLiteral("allowed"), JSON(allowed)}}), space);
    auto run = writes.run(std::move(failed), std::move(call));
    // The result is left unread because run was given the failure text and the rooms are read
    // again in both cases. After a failure that puts the switch back to what the server holds.
    co_await std::move(run);
    if (!self)
        co_return;
    auto reload = self->loadRooms();
    co_await std::move(reload);
}

// m_app is used directly only before the first wait; after it the session is reached through the
// guarded pointer. The reload ends before true is returned.
QCoro::Task<bool> IntegrationsModel::linkSlack() {
    QPointer<IntegrationsModel> self(this);
    QPointer<AppModel> app(&m_app);
    Writes& writes = m_app.writes();
    auto call = writes.api().post(QStringLiteral("/api/link/slack"), JSON(JSON::Object{}), m_space.id);
    auto run = writes.run(QStringLiteral("Your Slack wasn't linked."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!reply || !app)
        co_return false;
    app->toasts().present(QStringLiteral("Slack linked"));
    auto reload = Writes::reloadOf(self, &IntegrationsModel::load)();
    co_await std::move(reload);
    co_return true;
}

void IntegrationsModel::setCopying(bool copying) {
    if (m_copying == copying)
        return;
    m_copying = copying;
    emit copyingChanged();
}

// m_copying blocks a second press until the command request has been answered, so two commands
// can't be requested at once.
void IntegrationsModel::copySetupCommand() {
    if (m_copying)
        return;
    copySetup(this, &m_app);
}

QCoro::Task<> IntegrationsModel::copySetup(QPointer<IntegrationsModel> self, QPointer<AppModel> app) {
    if (!self || !app)
        co_return;
    self->setCopying(true);
    Writes& writes = app->writes();
    auto call =
        writes.api().post(QStringLiteral("/api/projects/setup"), JSON(JSON::Object{}), self->m_space.id);
    auto run = writes.run(QStringLiteral("The setup command wasn't made."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    // Released before the outcome is looked at, so a failure or a rejected command leaves the
    // button usable again.
    if (self)
        self->setCopying(false);
    if (!reply || !self || !app)
        co_return;
    // Nothing unusable or unseen goes on the clipboard: what was there stays.
    const QString command = readText(reply->member(QStringLiteral("command")));
    if (command.isEmpty()) {
        app->toasts().present(QStringLiteral("No setup command came back. Try again."), true);
        co_return;
    }
    if (!isSetupCommand(command)) {
        app->toasts().present(QStringLiteral("That setup command looks wrong, so it was not copied."), true);
        co_return;
    }
    // Reached only with a command that passed isSetupCommand and with the model still there to
    // have its result seen. The watcher starts after the copy, as the command has to be run before
    // its project can appear.
    copySecret(command);
    app->toasts().present(QStringLiteral("Copied, good for ") + QString::number(setupMinutes(*reply)) +
                          QStringLiteral(" minutes"));
    self->startWatching();
}

// A running watcher picks up a new interval at its next sleep, but keeps the deadline worked out
// when it started.
void IntegrationsModel::setWatchTimes(std::chrono::milliseconds every, std::chrono::milliseconds lasting) {
    m_watchEvery = every;
    m_watchLasting = lasting;
}

// Records the project ids known now, so that the watcher can recognise a new one. Raising the
// generation retires a watcher that still runs from an earlier copy, which leaves one live at a
// time.
void IntegrationsModel::startWatching() {
    QSet<QString> known;
    for (const JSON& project : m_projects)
        known.insert(readText(project[QStringLiteral("id")]));
    const quint64 generation = ++m_watchGeneration;
    m_watching = true;
    watch(this, generation, std::move(known),
          QDateTime::currentDateTimeUtc().addMSecs(qint64(m_watchLasting.count())));
}

// Nothing interrupts a sleep or a read in progress; the old watcher finds the changed generation
// when it wakes and returns without touching the model.
void IntegrationsModel::stopWatching() {
    ++m_watchGeneration;
    m_watching = false;
}

// Polls until a project with an unknown id turns up, the deadline passes or its generation is
// replaced. With the default times, 900000 ms at one poll every 4000 ms, that is at most about 225
// polls, fewer as each request takes time too.
QCoro::Task<> IntegrationsModel::watch(QPointer<IntegrationsModel> self, quint64 generation,
                                       QSet<QString> known, QDateTime deadline) {
    auto current = [&] { return self && self->m_watchGeneration == generation; };
    while (current()) {
        if (QDateTime::currentDateTimeUtc() >= deadline) {
            self->m_watching = false;
            co_return;
        }
        auto sleep = QCoro::sleepFor(self->m_watchEvery);
        co_await std::move(sleep);
        if (!current())
            co_return;
        auto read = API(self.data()).get(QStringLiteral("/api/projects"), {}, self->m_space.id);
        const Result<JSON> reply = co_await std::move(read);
        if (!current())
            co_return;
        // A failed or malformed reply only costs this round; the loop goes on to the next sleep
        // until the deadline.
        if (!reply || !reply->isObject())
            continue;
        std::optional<JSON> found;
        for (const JSON& project : readList(reply->member(QStringLiteral("projects")))) {
            if (!known.contains(readText(project[QStringLiteral("id")]))) {
                found = project;
                break;
            }
        }
        // The first unknown project ends the watch, even if the reply holds several. The list is
        // reloaded before the toast, so the project can already be seen when it is announced.
        if (!found)
            continue;
        QPointer<AppModel> app(&self->m_app);
        self->m_watching = false;
        auto load = self->loadProjects();
        co_await std::move(load);
        if (self && app)
            app->toasts().present(readText(found->member(QStringLiteral("name"))) +
                                  QStringLiteral(" connected"));
        co_return;
    }
}

void IntegrationsModel::setCreating(bool creating) {
    if (m_creating == creating)
        return;
    m_creating = creating;
    emit creatingChanged();
}

// Refuses a blank name and a second call while one is running. Once the server has added the
// project the answer is true, even when its key is missing or the model is gone, because sending
// it again would add another.
QCoro::Task<bool> IntegrationsModel::createProject(QString name) {
    if (name.trimmed().isEmpty() || m_creating)
        co_return false;
    QPointer<IntegrationsModel> self(this);
    QPointer<AppModel> app(&m_app);
    setCreating(true);
    Writes& writes = m_app.writes();
    auto call = writes.api().post(QStringLiteral("/api/projects"),
                                  JSON::object({{QStringLiteral("name"), JSON(name)}}), m_space.id);
    // The name sent names the project not added.
    auto run = writes.run(QString(), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!self)
        co_return bool(reply);
    self->setCreating(false);
    if (!reply)
        co_return false;
    emit self->projectAdded();
    // Tested again because a slot connected to projectAdded may have deleted the model.
    if (!self)
        co_return true;
    const QString key = readText(reply->member(QStringLiteral("key")));
    if (key.isEmpty()) {
        if (app)
            app->toasts().present(
                QStringLiteral("The project was added, but its key did not come back. Make a "
                               "new key for it."),
                true);
    } else {
        // The key is kept apart from the project list and set before the reload, so it shows even
        // if that read fails.
        self->setShownKey(ShownKey{reply->member(QStringLiteral("project")), key});
    }
    auto load = self->loadProjects();
    co_await std::move(load);
    co_return true;
}

void IntegrationsModel::setOpened(const QString& id) {
    if (m_opened == id)
        return;
    m_opened = id;
    emit openedChanged();
}

// The name field is filled first, so whoever reacts to openedChanged already finds the text of the
// new project in it.
void IntegrationsModel::openProject(const JSON& project) {
    setRename(readText(project[QStringLiteral("name")]));
    setOpened(readText(project[QStringLiteral("id")]));
}

// The order matters: renameProject finds its project through m_opened, so clearing that first
// would lose the typed name.
void IntegrationsModel::closeProject() {
    renameProject();
    setOpened(QString());
}

// Blanks at the ends don't count as a change. For a project named Atlas, typing " Atlas " sends
// nothing and sets the field back to Atlas, as does an empty field. Without the right to edit,
// nothing happens.
void IntegrationsModel::renameProject() {
    const std::optional<JSON> project = openedProjectData();
    if (project && m_canProjects) {
        const QString name = readText(project->member(QStringLiteral("name")));
        const QString trimmed = m_rename.trimmed();
        if (trimmed.isEmpty() || trimmed == name)
            setRename(name);
        else
            renameOn(this, &m_app, *project, trimmed);
    }
}

QCoro::Task<> IntegrationsModel::renameOn(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                          JSON project, QString name) {
    const QString id = readText(project[QStringLiteral("id")]);
    if (!app || id.isEmpty())
        co_return;
    Writes& writes = app->writes();
    const QString space = self ? self->m_space.id : QString();
    auto call =
        writes.api().patch(projectPath(id), JSON::object({{QStringLiteral("name"), JSON(name)}}), space);
    // The name sent names the project not renamed.
    auto run = writes.run(QString(), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!self)
        co_return;
    if (!reply) {
        // Only the sheet of the project this was for goes back to its name.
        if (self->m_opened == id)
            self->setRename(readText(project[QStringLiteral("name")]));
        co_return;
    }
    auto load = self->loadProjects();
    co_await std::move(load);
}

// Two confirmations are the same when both are absent, or both are present with equal project and
// key. The count of values is compared first, so m_confirm is read only when it holds one.
void IntegrationsModel::setConfirm(std::optional<Confirm> confirm) {
    const bool same =
        confirm.has_value() == m_confirm.has_value() &&
        (!confirm || (confirm->project == m_confirm->project && confirm->key == m_confirm->key));
    if (same)
        return;
    m_confirm = std::move(confirm);
    emit confirmChanged();
}

void IntegrationsModel::askConfirm(const JSON& project, bool key) {
    setConfirm(Confirm{project, key});
}

void IntegrationsModel::dismissConfirm() {
    setConfirm(std::nullopt);
}

// The question is cleared before the request starts, so a second press finds nothing to run. A
// removal also closes the sheet, without saving a typed name; making a new key leaves it open.
void IntegrationsModel::runConfirm() {
    if (!m_confirm)
        return;
    const Confirm confirm = *m_confirm;
    setConfirm(std::nullopt);
    if (!confirm.key)
        setOpened(QString());
    confirmed(this, &m_app, confirm);
}

// Both branches end in a reload after success. A new key is of use only to a model that can show
// it, so that branch stops when the model is gone; the removal still shows its toast.
QCoro::Task<> IntegrationsModel::confirmed(QPointer<IntegrationsModel> self, QPointer<AppModel> app,
                                           Confirm confirm) {
    const QString id = readText(confirm.project[QStringLiteral("id")]);
    if (!app || !self || id.isEmpty())
        co_return;
    Writes& writes = app->writes();
    const QString space = self->m_space.id;
    const QString name = readText(confirm.project[QStringLiteral("name")]);
    const QString which = name.isEmpty() ? QStringLiteral("the project") : QStringLiteral("“%1”").arg(name);
    if (confirm.key) {
        auto call = writes.api().post(projectPath(id) + QStringLiteral("/key"), JSON(JSON::Object{}), space);
        auto run = writes.run(QStringLiteral("No new key was made for %1.").arg(which), std::move(call));
        const Result<JSON> reply = co_await std::move(run);
        if (!reply || !self || !app)
            co_return;
        const QString key = readText(reply->member(QStringLiteral("key")));
        if (key.isEmpty())
            app->toasts().present(QStringLiteral("No new key came back. Try again."), true);
        else
            self->setShownKey(ShownKey{confirm.project, key});
    } else {
        auto call = writes.api().del(projectPath(id), space);
        const QString failed = name.isEmpty() ? QStringLiteral("The project wasn't removed.")
                                              : QStringLiteral("“%1” wasn't removed.").arg(name);
        auto run = writes.run(failed, std::move(call));
        const Result<JSON> reply = co_await std::move(run);
        if (!reply || !app)
            co_return;
        app->toasts().present(readText(confirm.project[QStringLiteral("name")]) + QStringLiteral(" removed"));
        if (!self)
            co_return;
    }
    auto load = self->loadProjects();
    co_await std::move(load);
}

// Signals on each call without comparing, so a second key for the same project is announced too.
// dismissKey does its own test to avoid an empty signal.
void IntegrationsModel::setShownKey(std::optional<ShownKey> key) {
    m_shownKey = std::move(key);
    emit shownKeyChanged();
}

void IntegrationsModel::dismissKey() {
    if (m_shownKey)
        setShownKey(std::nullopt);
}

void IntegrationsModel::copyPrompt(const JSON& project) {
    // The prompt is set as ordinary clipboard text, while the setup command goes through
    // copySecret.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(readText(project[QStringLiteral("prompt")]), QClipboard::Clipboard);
    m_app.toasts().present(QStringLiteral("Prompt copied"));
}

} // namespace nolvar

#include "moc_IntegrationsModel.cpp"
