/*
 * Reads one entry from the service, keeps the reply and sends the requests that change the entry,
 * reading it again after a successful change other than deletion. A reply travels from loadTask
 * through setServed, where EntrySaves puts the saves under way in place, to setData, which signals
 * the change and starts or stops the summary poll. Coroutines that touch the model after a wait
 * take a QPointer to it first and test it on resuming; a second one to the app lets a toast appear
 * when the page is gone. Key saves, summarize and replace take turns in EntrySaves, the other
 * changes go through the session's Writes, and reads use the model's own API. The timed steps hold
 * their handles in m_poll, m_light and m_unlight, all on one clock.
 */
#include "brain/model/EntryModel.h"

#include "brain/model/EntryRules.h"
#include "brain/model/EntrySaves.h"
#include "client/RequestRecipe.h"
#include "session/AppModel.h"
#include "session/SeancePort.h"
#include "session/Writes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace nolvar {

namespace {

void copyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

// EntrySaves serves the whole app, so both its signals arrive for other entries too and each
// handler compares the id first. With this model as the receiver, Qt drops both connections when
// it is destroyed.
EntryModel::EntryModel(AppModel& app, QString id, std::shared_ptr<Scheduler> clock, QObject* parent)
    : QObject(parent), m_app(app), m_id(std::move(id)), m_clock(std::move(clock)), m_api(this) {
    EntrySaves& saves = EntrySaves::of(app);
    // A value handed in shows at once, though after the editor that handed it in has let go of the keys.
    connect(
        &saves, &EntrySaves::changed, this,
        [this](const QString& id) {
            // Passing the stored reply and its count in again recomputes what is shown from the
            // untouched reply, without a request.
            if (id == m_id)
                setServed(m_served, m_servedAt);
        },
        Qt::QueuedConnection);
    // A save that landed is in the service's copy but not in m_served, so the entry is read again.
    connect(&saves, &EntrySaves::landedFor, this, [this](const QString& id) {
        if (id == m_id)
            loadTask();
    });
}

EntryModel::~EntryModel() {
    // m_poll may hold a handle that has already fired, when the model goes while a poll's load is
    // running, so the clock must accept cancelling a spent one.
    for (const auto& handle : {m_poll, m_light, m_unlight})
        if (handle)
            m_clock->cancel(*handle);
}

// Only the id goes through API::segment. The tail is appended as it stands and must bring its own
// slash: "/share" gives /api/brain/<id>/share, and an empty tail gives the entry itself.
QString EntryModel::path(const QString& tail) const {
    return QString::fromUtf8("/api/brain/") + API::segment(m_id) + tail;
}

// False until a reply has been read, so a page that has loaded nothing doesn't poll. memory()
// builds a new Memory from the JSON at each call.
bool EntryModel::pending() const {
    return loaded() && memory().summaryState == QLatin1String("pending");
}

// The isObject test makes this, mine() and drawn() answer false while there is no reply, so rights
// are refused until the service has granted them.
bool EntryModel::canWrite() const {
    return m_data.isObject() && entry::flag(m_data["can_write"]);
}
bool EntryModel::mine() const {
    return m_data.isObject() && entry::flag(m_data["mine"]);
}
bool EntryModel::drawn() const {
    return m_data.isObject() && entry::flag(m_data["drawn"]);
}
QList<JSON> EntryModel::tasks() const {
    return entry::list(m_data["tasks"]);
}
QList<JSON> EntryModel::voices() const {
    return entry::list(m_data["voices"]);
}
QList<JSON> EntryModel::trail() const {
    return entry::list(m_data["trail"]);
}
QList<JSON> EntryModel::related() const {
    return entry::list(m_data["related"]);
}

// The value is the argument for move(): true offers the workspace, false the personal space. There
// is no offer without a profile, for an entry that isn't the user's, outside a team workspace, or
// when the entry lies in a third space that is neither of the two.
std::optional<bool> EntryModel::moveToWorkspace() const {
    const auto& me = m_app.me();
    if (!me || !mine() || me->workspace.kind != QLatin1String("team"))
        return std::nullopt;
    const QString space = memory().workspaceId;
    if (space == me->personal)
        return true;
    if (space == me->workspace.id)
        return false;
    return std::nullopt;
}

// The reply is stored as it came, apart from m_data, because m_data may already contain values
// still being saved. Recomputing from m_data would keep showing a value after its save had failed.
void EntryModel::setServed(const JSON& served, quint64 readAt) {
    m_served = served;
    m_servedAt = readAt;
    setData(EntrySaves::of(m_app).shown(m_id, served, readAt));
}

void EntryModel::setData(const JSON& data) {
    // Has to be read before m_data is replaced, since pending() looks at m_data.
    const bool wasPending = pending();
    if (!(m_data == data)) {
        m_data = data;
        emit dataChanged();
    }
    // Acts when pending flips, or when it holds and no wait is armed. A reload that finds the
    // summary still pending leaves a running wait alone: one that comes 3 s into the 4 s wait
    // doesn't push the next poll back.
    if (pending() != wasPending || (pending() && !m_poll))
        followPending();
}

void EntryModel::setFailed(const std::optional<QString>& failed) {
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

// An "export:" value is a request rather than a dialog to show. exportEntry empties the dialog
// again at once, so listeners get dialogChanged twice, and the same export can be asked for again
// without being dropped by the equality test above.
void EntryModel::setDialog(const QString& dialog) {
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit dialogChanged();
    if (dialog.startsWith(QLatin1String("export:")))
        exportEntry(dialog);
}

void EntryModel::setBusy(const QString& busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void EntryModel::setSummarizing(bool summarizing) {
    if (m_summarizing == summarizing)
        return;
    m_summarizing = summarizing;
    emit summarizingChanged();
}

void EntryModel::setTicked(const std::optional<QString>& ticked) {
    if (m_ticked == ticked)
        return;
    m_ticked = ticked;
    emit tickedChanged();
}

void EntryModel::setLit(const std::optional<qint64>& lit) {
    if (m_lit == lit)
        return;
    m_lit = lit;
    emit litChanged();
}

void EntryModel::setShowTranscript(bool show) {
    if (m_showTranscript == show)
        return;
    m_showTranscript = show;
    emit showTranscriptChanged();
}

// Starting to edit needs write permission, so it does nothing before the entry is loaded. Stopping
// is always allowed, so an editor can still close if the permission goes away meanwhile.
void EntryModel::setEditingAnalysis(bool editing) {
    if (m_editingAnalysis == editing || (editing && !canWrite()))
        return;
    m_editingAnalysis = editing;
    emit editingChanged();
}

void EntryModel::setEditingPeople(bool editing) {
    if (m_editingPeople == editing || (editing && !canWrite()))
        return;
    m_editingPeople = editing;
    emit editingChanged();
}

void EntryModel::setSharing(bool sharing) {
    if (m_sharing == sharing)
        return;
    m_sharing = sharing;
    emit sharingChanged();
}

void EntryModel::clearExportFile() {
    if (!m_exportFile)
        return;
    m_exportFile.reset();
    emit exportFileChanged();
}

// The poll waits on the clock and is simply dropped when the summary stops pending or the page goes: no
// last load runs in a cancelled task, so a stopped poll never turns the page into a failure.
void EntryModel::followPending() {
    // Drops the earlier wait first, so that one handle at most is armed. With the summary no
    // longer pending, this is also what stops the poll.
    if (m_poll) {
        m_clock->cancel(*m_poll);
        m_poll.reset();
    }
    if (!pending())
        return;
    m_poll = m_clock->schedule(pollMs, [self = QPointer<EntryModel>(this)] {
        if (self)
            self->pollTask();
    });
}

// The next wait starts once this load has ended, failed or not: a slow reply is never overtaken by the
// next poll. The spent handle stays in m_poll meanwhile, so nothing arms a second wait.
QCoro::Task<> EntryModel::pollTask() {
    QPointer<EntryModel> self(this);
    auto loading = loadTask();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Letting go of the spent handle allows a later setData to arm a wait again. The call below
    // also keeps the poll going after a failed load, which never reaches setData.
    m_poll.reset();
    if (pending())
        followPending();
}

void EntryModel::load() {
    // With an empty id the path would name no entry, so the page gets its failure without a
    // request.
    if (m_id.isEmpty()) {
        setFailed(QString::fromUtf8("Not found"));
        return;
    }
    loadTask();
}

QCoro::Task<> EntryModel::loadTask() {
    QPointer<EntryModel> self(this);
    // Counted before the request leaves. If two saves had landed and a third lands during the
    // read, readAt stays 2, which marks the reply as possibly older than the third save. Counting
    // after the wait would pass such a reply off as up to date.
    const quint64 readAt = EntrySaves::of(m_app).landed(m_id);
    // An entry is a page, not a list.
    auto call = recipe::getPage(m_api, path());
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    // A failed load leaves m_data and m_served alone, so an entry already shown stays beside the
    // failure sentence. A cancelled one says nothing.
    if (!reply) {
        if (!reply.cancelled())
            setFailed(reply.error().description());
        co_return;
    }
    setServed(*reply, readAt);
    setFailed(std::nullopt);
}

// Returns without waiting for the outcome, which comes back through the EntrySaves signals
// connected in the constructor.
void EntryModel::saveKey(const QString& key, const JSON& value) {
    // An editor closing with the page after sign-out has no one left to save for.
    if (m_id.isEmpty() || m_app.phase() != AppModel::Phase::signedIn)
        return;
    // They finish, and a failure is told, even when the page is gone by the time they are sent.
    EntrySaves::of(m_app).save(m_id, key, value, memory().title);
}

void EntryModel::saveTitle(const QString& title) {
    if (title.isEmpty())
        return;
    saveKey(QString::fromUtf8("title"), title);
}

// `shown` is the day the page displays now. An unchanged day sends nothing, and an empty one can't
// clear the stored date.
void EntryModel::saveMeetingDate(const QString& day, const QString& shown) {
    if (day.isEmpty() || day == shown)
        return;
    saveKey(QString::fromUtf8("meeting_date"), day);
}

void EntryModel::summarize() {
    if (m_id.isEmpty())
        return;
    summarizeTask();
}

// `summarizing` stays true until the reload has ended too, so it doesn't drop while the old
// summary is still on the page. After a failure the cards and the entry stay as they were.
QCoro::Task<> EntryModel::summarizeTask() {
    QPointer<EntryModel> self(this);
    setSummarizing(true);
    // It rewrites the summary on the service's side: in its turn among the entry's other writes.
    const QString where = path(QString::fromUtf8("/summarize"));
    // The lambda owns a copy of the path and uses nothing of this model, since its turn may come
    // after the page has closed.
    auto call = EntrySaves::of(m_app).rewrite(
        m_id, [where](const API& api) { return api.post(where, JSON(JSON::Object{}), {}, summarizeTimeout); },
        failedAbout(QString::fromUtf8("The summary of \u201C%1\u201D wasn't made again.")));
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply) {
        // The cards were read before the new summary. Resetting to no value, not to an empty list,
        // puts them back to the state before loadCards().
        if (m_cards) {
            m_cards.reset();
            emit cardsChanged();
        }
        co_await loadTask();
        if (!self)
            co_return;
    }
    setSummarizing(false);
}

void EntryModel::tick(const JSON& task) {
    const QString taskId = task["id"].text();
    if (taskId.isEmpty())
        return;
    tickTask(task);
}

QCoro::Task<> EntryModel::reloadTicked() {
    QPointer<EntryModel> self(this);
    auto reload = loadTask();
    co_await std::move(reload);
    // The reloaded task now says whether it is done; a tick left under way would outlive an undo.
    if (self)
        setTicked(std::nullopt);
}

// The task is taken by value because the coroutine outlives the caller's reference. The new state
// is the opposite of the present one: an empty done_at sends done = true and marks the task as
// ticked at once, while a filled one sends done = false.
QCoro::Task<> EntryModel::tickTask(JSON task) {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    const bool done = task["done_at"].text().isEmpty();
    tickStarted(task, done);
    Writes::Change change;
    const QString taskPath = QString::fromUtf8("/api/tasks/") + API::segment(task["id"].text());
    JSON body(JSON::Object{});
    body.set(QString::fromUtf8("done"), done);
    change.request = [taskPath, body](const API& api) { return api.patch(taskPath, body); };
    change.done = tickText(done, task["title"].text());
    change.failed = done ? QStringLiteral("“%1” wasn't ticked off.").arg(task["title"].text())
                         : QStringLiteral("“%1” wasn't put back on the list.").arg(task["title"].text());
    // On success the tick is let go by reloadTicked, after the entry has been read again. The end
    // of this coroutine clears it only for a failure, where there is nothing new to read.
    change.reload = Writes::reloadOf(self, &EntryModel::reloadTicked);
    auto changing = writes.change(std::move(change));
    const Result<JSON> reply = co_await std::move(changing);
    if (self && !reply)
        setTicked(std::nullopt);
}

QString EntryModel::tickText(bool done, const QString& title) {
    return done ? QString::fromUtf8("Ticked off: ") + title : QString::fromUtf8("Back on the list");
}

void EntryModel::move(bool toWorkspace) {
    if (m_id.isEmpty())
        return;
    moveTask(toWorkspace);
}

// `app` and `self` are tested separately because they answer different questions: the toast needs
// only the app, the reload needs the page.
QCoro::Task<> EntryModel::moveTask(bool toWorkspace) {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    QPointer<AppModel> app(&m_app);
    // Worded before the wait, because movedText is a member and the model may be gone when the
    // toast is due.
    const QString moved = movedText(toWorkspace);
    JSON body(JSON::Object{});
    body.set(QString::fromUtf8("space"), spaceName(toWorkspace));
    auto call = writes.api().patch(path(), body);
    auto run = writes.run(failedAbout(QStringLiteral("“%1” wasn't moved.")), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!reply || !app)
        co_return;
    app->toasts().present(moved);
    if (self)
        co_await loadTask();
}

void EntryModel::archive(bool wasArchived) {
    if (m_id.isEmpty())
        return;
    archiveTask(wasArchived);
}

// `wasArchived` is the state before the call, so true posts to /unarchive and false to /archive.
QCoro::Task<> EntryModel::archiveTask(bool wasArchived) {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    QPointer<AppModel> app(&m_app);
    auto call = writes.api().post(archivePath(wasArchived), JSON(JSON::Object{}));
    const QString failed = wasArchived ? failedAbout(QStringLiteral("“%1” wasn't put back in the Brain."))
                                       : failedAbout(QStringLiteral("“%1” wasn't archived."));
    auto run = writes.run(failed, std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!reply || !app)
        co_return;
    // archivedText is static and reads only its argument, so it can be called here even when the
    // model is gone.
    app->toasts().present(archivedText(wasArchived));
    if (self)
        co_await loadTask();
}

void EntryModel::loadCards() {
    if (m_id.isEmpty())
        return;
    cardsTask();
}

// Changes the one card in place and emits cardSettled with its id instead of cardsChanged, as the
// list itself is the same. Repeating the stored decision emits nothing.
void EntryModel::settleCard(const QString& cardId, const QString& state, const QString& receipt,
                            const QString& undoId) {
    if (!m_cards)
        return;
    for (Card& card : *m_cards) {
        if (card.id != cardId)
            continue;
        if (card.state == state && card.receipt == receipt && card.undoId == undoId)
            return;
        card.state = state;
        card.receipt = receipt;
        card.undoId = undoId;
        emit cardSettled(cardId);
        return;
    }
}

// A read, so it runs on the model's own API. After a failure the earlier cards stay, and `busy` is
// cleared either way.
QCoro::Task<> EntryModel::cardsTask() {
    QPointer<EntryModel> self(this);
    setBusy(QString::fromUtf8("cards"));
    const QString cardsPath = path(QStringLiteral("/cards"));
    auto call = m_api.get(cardsPath);
    const Result<JSON> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply) {
        QList<Card> cards;
        for (const JSON& card : entry::list((*reply)["cards"]))
            if (std::optional<Card> read = Card::from(card))
                cards << std::move(*read);
        // Cards that Card::from can't read have been left out. The list may be empty, which
        // differs from no value: it says that the cards were asked for.
        m_cards = cards;
        emit cardsChanged();
    } else {
        m_app.toasts().showError(reply.failure());
    }
    setBusy(QString());
}

// Sends an object with a single voice under the "voices" key, {voices: {<voice>: <name>}}. Nothing
// of the model is used after the wait, so it needs no QPointer.
QCoro::Task<bool> EntryModel::nameVoice(QString voice, QString name) {
    // A name committed as the page closes after sign-out has no one left to save for.
    if (m_id.isEmpty() || m_app.phase() != AppModel::Phase::signedIn)
        co_return false;
    JSON voices(JSON::Object{});
    voices.set(voice, name);
    auto saving = EntrySaves::of(m_app).save(m_id, QString::fromUtf8("voices"), voices, memory().title);
    const bool saved = co_await std::move(saving);
    co_return saved;
}

// Opens the transcript at once and waits 80 ms before lighting the line. A quote opened at 0 ms is
// lit at 80 and goes out at 2480. If another line is opened at 1000, it takes over the light at
// 1080, the first line's switch-off is cancelled, and the new one goes out at 3480.
void EntryModel::openQuote(qint64 line) {
    setShowTranscript(true);
    // A second quote within the 80 ms replaces the first, so only the last one asked for is lit.
    if (m_light)
        m_clock->cancel(*m_light);
    m_light = m_clock->schedule(quoteLightMs, [self = QPointer<EntryModel>(this), line] {
        if (!self)
            return;
        self->m_light.reset();
        if (self->m_lit == line)
            return; // the same quote again neither scrolls nor holds the light longer
        self->setLit(line);
        // Without this the handle of the earlier switch-off would be overwritten while still
        // armed, and the destructor could no longer cancel it.
        if (self->m_unlight)
            self->m_clock->cancel(*self->m_unlight);
        self->m_unlight = self->m_clock->schedule(quoteHoldMs, [self, line] {
            if (!self)
                return;
            self->m_unlight.reset();
            if (self->m_lit == line)
                self->setLit(std::nullopt);
        });
    });
}

// Refused while a share is under way, so two requests can't overlap. hasLink() tells shareBody
// whether the entry has a link already.
void EntryModel::saveShare(const QString& visibility, bool transcript, const QString& expires) {
    if (m_id.isEmpty() || m_sharing)
        return;
    shareTask(entry::shareBody(visibility, transcript, expires, hasLink()));
}

QCoro::Task<> EntryModel::shareTask(JSON body) {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    QPointer<AppModel> app(&m_app);
    setSharing(true);
    auto call = writes.api().post(path(QString::fromUtf8("/share")), body);
    auto run = writes.run(failedAbout(QStringLiteral("“%1” wasn't shared.")), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    // Comes before shareSaved, so a listener that reacts to that signal by sharing again isn't
    // turned away by saveShare.
    if (self)
        setSharing(false);
    if (!reply) {
        if (self)
            emit shareSaved(false);
        co_return;
    }
    // A reply without a link leaves the clipboard as it was.
    const QString url = (*reply)["share"]["url"].text();
    // Needs the app but not the page: a link that arrives after the page has closed is still
    // copied.
    if (app) {
        if (url.isEmpty()) {
            app->toasts().showError(APIError::message(APIError::genericSentence(), 200));
        } else {
            copyToClipboard(url);
            app->toasts().present(QString::fromUtf8("Link copied"));
        }
    }
    if (!self)
        co_return;
    // A reply without a link counts as not saved for the dialog, yet the entry is still read
    // again, because the service did accept the request.
    emit shareSaved(!url.isEmpty());
    loadTask();
}

void EntryModel::removeLink() {
    if (m_id.isEmpty())
        return;
    removeLinkTask();
}

QCoro::Task<> EntryModel::removeLinkTask() {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    QPointer<AppModel> app(&m_app);
    auto call = writes.api().del(path(QString::fromUtf8("/share")));
    auto run = writes.run(failedAbout(QStringLiteral("The link to “%1” wasn't removed.")), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    // A link that may still be live is never reported as removed.
    if (!reply) {
        if (self)
            emit linkRemoved(false);
        co_return;
    }
    if (app)
        app->toasts().present(QString::fromUtf8("Link removed"));
    if (!self)
        co_return;
    // Sent before the reload, so hasLink() still answers from the old reply while listeners run.
    emit linkRemoved(true);
    co_await loadTask();
}

// A word of nothing but blanks is refused, though the trimmed form serves only for this test:
// `find` is sent with its blanks. An empty `by` is allowed.
void EntryModel::replaceWord(const QString& find, const QString& by, bool dictionary) {
    if (m_id.isEmpty() || find.trimmed().isEmpty())
        return;
    replaceTask(JSON::object({{"find", find}, {"replace", by}, {"dictionary", dictionary}}), dictionary);
}

QCoro::Task<> EntryModel::replaceTask(JSON body, bool dictionary) {
    QPointer<EntryModel> self(this);
    QPointer<AppModel> app(&m_app);
    // It rewrites the entry's text on the service's side: in its turn among the entry's other writes.
    const QString where = path(QString::fromUtf8("/replace"));
    // Path and body are captured by value, as the request may be sent after this coroutine's model
    // has gone.
    auto call = EntrySaves::of(m_app).rewrite(
        m_id, [where, body](const API& api) { return api.post(where, body); },
        failedAbout(QString::fromUtf8("The word in \u201C%1\u201D wasn't replaced.")));
    const Result<JSON> reply = co_await std::move(call);
    if (!reply) {
        if (self)
            emit replaced(false);
        co_return;
    }
    if (app)
        app->toasts().present(entry::replacedText(*reply));
    // The vocabulary belongs to the app's session and not to the page, so it is refreshed even
    // when the page has closed.
    if (dictionary && app)
        app->seance().refreshVocabulary();
    if (!self)
        co_return;
    emit replaced(true);
    loadTask();
}

// Reads the title at the time of the call. A coroutine must therefore call it before its wait, or
// after testing that the model is still there, as exportTask does. An entry without a title is
// called Untitled.
QString EntryModel::failedAbout(const QString& sentence) const {
    const QString title = memory().title;
    return sentence.arg(title.isEmpty() ? QString::fromUtf8("Untitled") : title);
}

void EntryModel::deleteEntry() {
    if (m_id.isEmpty())
        return;
    deleteTask();
}

// Ends without a reload, since the entry no longer exists. After a failure the dialog stays open
// and deleted(false) tells it so.
QCoro::Task<> EntryModel::deleteTask() {
    QPointer<EntryModel> self(this);
    Writes& writes = m_app.writes();
    QPointer<AppModel> app(&m_app);
    auto call = writes.api().del(path());
    auto run = writes.run(failedAbout(QStringLiteral("“%1” wasn't deleted.")), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!reply) {
        if (self)
            emit deleted(false);
        co_return;
    }
    if (app)
        app->toasts().present(QString::fromUtf8("Deleted for good"));
    if (!self)
        co_return;
    // Closes the dialog while the model is known to exist; the deleted signal and the change of
    // place follow, either of which may end the page.
    setDialog(QString());
    emit deleted(true);
    // Only a page still showing the entry goes back to the Brain; elsewhere the user stays where they are.
    if (app)
        app->followUp(Place::brain());
}

// `request` must not be a reference to m_dialog, which the first call empties. setDialog therefore
// hands on its own argument and not the member.
void EntryModel::exportEntry(const QString& request) {
    // The dialog closes whatever follows.
    setDialog(QString());
    if (m_id.isEmpty() || !entry::ExportRequest::from(request))
        return;
    exportTask(request);
}

QCoro::Task<> EntryModel::exportTask(QString request) {
    QPointer<EntryModel> self(this);
    // Dereferenced without a test because exportEntry has already refused a request that can't be
    // parsed. Another caller would have to check first.
    const entry::ExportRequest parts = *entry::ExportRequest::from(request);
    API::Query query;
    query.emplace_back(QString::fromUtf8("summary"), parts.summary);
    query.emplace_back(QString::fromUtf8("transcript"), parts.transcript);
    query.emplace_back(QString::fromUtf8("format"), parts.format);
    const QString exportPath = path(QStringLiteral("/export"));
    auto call = m_api.download(exportPath, query);
    const Result<Download> reply = co_await std::move(call);
    if (!self)
        co_return;
    if (!reply) {
        m_app.toasts().showError(reply.failure(), failedAbout(QStringLiteral("“%1” wasn't exported.")));
        co_return;
    }
    const QString title = exportTitle();
    TextFile file = TextFile::exported(reply->bytes, title, parts.format);
    // The file name given by the service wins over the one derived from the title.
    if (!reply->fileName.isEmpty())
        file.name = reply->fileName;
    // Held until clearExportFile() is called; a later export replaces it.
    m_exportFile = file;
    emit exportFileChanged();
}

// Only closing a task is shown ahead of the reply. Reopening one clears the mark, and the task
// changes on the page with the reload.
void EntryModel::tickStarted(const JSON& task, bool done) {
    if (done)
        setTicked(task["id"].text());
    else
        setTicked(std::nullopt);
}

QString EntryModel::spaceName(bool toWorkspace) {
    return toWorkspace ? QStringLiteral("workspace") : QStringLiteral("personal");
}

QString EntryModel::movedText(bool toWorkspace) const {
    const auto& me = m_app.me();
    return toWorkspace ? QStringLiteral("Moved to ") + (me ? me->workspace.name : QString())
                       : QStringLiteral("Moved to your personal space");
}

QString EntryModel::archivePath(bool wasArchived) const {
    return path(wasArchived ? QStringLiteral("/unarchive") : QStringLiteral("/archive"));
}

QString EntryModel::archivedText(bool wasArchived) {
    return wasArchived ? QStringLiteral("Back in the Brain") : QStringLiteral("Archived");
}

QString EntryModel::exportTitle() const {
    return loaded() ? memory().title : QStringLiteral("Nolvar");
}

} // namespace nolvar

#include "moc_EntryModel.cpp"
