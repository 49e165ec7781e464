#include "people/views/TasksScreen.h"

#include "client/Latch.h"
#include "client/Reading.h"
#include "design/Dialog.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Lucide.h"
#include "design/OwnMark.h"
#include "design/Page.h"
#include "design/Palette.h"
#include "design/Segmented.h"
#include "design/TokenLabel.h"
#include "people/WidgetFeed.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskListView.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"

#include <QVBoxLayout>

namespace nolvar {

namespace {

QString todayKey() {
    return dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

QString undoIdOf(const JSON& reply) {
    return reply.isObject() ? readText(reply["undo_id"]) : QString();
}

} // namespace

TasksScreen::TasksScreen(AppModel& app, std::shared_ptr<Scheduler> clock, WidgetFeed* feed, QWidget* parent)
    : QWidget(parent), m_app(app), m_clock(std::move(clock)), m_feed(feed),
      m_switch(new Segmented({QStringLiteral("Open"), QStringLiteral("Done")}, 0)),
      m_addRow(new TaskAddRow(app.me())),
      m_empty(new Empty(&Lucide::named(u"list-checks"), QStringLiteral("Nothing to do"))),
      m_list(new TaskListView) {
    m_empty->setMinimumHeight(280);
    m_empty->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_addRow);
    column->addSpacing(32);
    column->addWidget(m_empty);
    column->addWidget(m_list);
    column->addStretch(1);

    m_page = new Page(QStringLiteral("Tasks"), {m_switch}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_switch, &Segmented::selectedChanged, this, [this](int index) { setShowsDone(index == 1); });
    connect(m_addRow, &TaskAddRow::addRequested, this, &TasksScreen::add);
    connect(m_list, &TaskListView::toggleRequested, this, &TasksScreen::toggle);
    connect(m_list, &TaskListView::editRequested, this, &TasksScreen::edit);
    connect(m_list, &TaskListView::deleteRequested, this, &TasksScreen::remove);
    connect(m_list, &TaskListView::openRequested, this, &TasksScreen::openEntry);
    connect(&m_app, &AppModel::meChanged, this, [this] {
        m_addRow->setMe(m_app.me());
        rebuild();
    });
    rebuild();
}

TasksScreen::~TasksScreen() {
    m_viewScope.cancel();
}

WidgetFeed& TasksScreen::feed() const {
    return m_feed ? *m_feed : WidgetFeed::shared();
}

void TasksScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    load(m_done, true);
}

bool TasksScreen::take(const PlaceRequest& request) {
    if (!request.adds(QLatin1StringView("task")))
        return false;
    m_addRow->focusTitle();
    return true;
}

void TasksScreen::setShowsDone(bool done) {
    if (done == m_done)
        return;
    m_done = done;
    m_switch->setSelected(done ? 1 : 0);
    m_addRow->setVisible(!done);
    rebuild();
    // The load of the other list is cancelled; the rows stay until the new one answers.
    m_viewScope.cancel();
    load(done, true);
}

QList<TaskGroup> TasksScreen::groups() const {
    return taskGroups(m_tasks, m_done, todayKey());
}

QStringList TasksScreen::sectionNames() const {
    QStringList names;
    for (const TaskGroup& group : groups())
        names.append(group.name);
    return names;
}

bool TasksScreen::ownRow(const TaskRow& row) const {
    return OwnMark::applies(m_app.me(), row.workspaceId);
}

void TasksScreen::reload() {
    load(m_done, false);
}

QCoro::Task<> TasksScreen::load(bool done, bool tiedToView) {
    QPointer<TasksScreen> self(this);
    API::Query query;
    if (done)
        query.push_back({QStringLiteral("done"), QStringLiteral("1")});
    const API api = tiedToView ? API(&m_viewScope) : API(this);
    const Result<JSON> reply = co_await api.get(QStringLiteral("/api/tasks"), query);
    if (!self)
        co_return;
    if (reply && !done)
        self->feed().publishGlanceTasks(TaskRow::rows(*reply));
    // Rows of the list not shown any more are not this list's rows.
    if (done != m_done) {
        emit loadFinished();
        co_return;
    }
    if (reply)
        m_tasks = TaskRow::rows(*reply);
    m_loaded = true;
    rebuild();
    emit loadFinished();
}

void TasksScreen::rebuild() {
    const QList<TaskGroup> shown = groups();
    m_empty->titleLabel()->setText(m_done ? QStringLiteral("Nothing done yet")
                                          : QStringLiteral("Nothing to do"));
    m_empty->setVisible(m_loaded && m_tasks.isEmpty());

    m_list->setGroups(shown, [this](const TaskRow& row) { return ownRow(row); });
    m_list->setTicking(m_ticking);
}

void TasksScreen::add() {
    if (m_addRow->title().trimmed().isEmpty())
        return;
    runAdd(JSON::object(
        {{QStringLiteral("title"), m_addRow->title()},
         {QStringLiteral("owner"), m_addRow->owner()},
         {QStringLiteral("due"), m_addRow->due()},
         {QStringLiteral("space"), m_addRow->personal() ? QStringLiteral("personal") : QString()}}));
}

QCoro::Task<> TasksScreen::runAdd(JSON body) {
    QPointer<TasksScreen> self(this);
    AppModel* app = &m_app;
    const Result<JSON> reply = co_await API().post(QStringLiteral("/api/tasks"), std::move(body));
    if (!reply) {
        app->toasts().showError(reply.failure());
        co_return;
    }
    if (!self)
        co_return;
    m_addRow->clear();
    reload();
}

void TasksScreen::toggle(const TaskRow& row) {
    if (row.id.isEmpty())
        return;
    runToggle(row);
}

QCoro::Task<> TasksScreen::runToggle(TaskRow row) {
    QPointer<TasksScreen> self(this);
    AppModel* app = &m_app;
    const bool wasOpen = row.isOpen();
    if (wasOpen) {
        m_ticking.insert(row.id);
        m_list->setTicking(m_ticking);
    }
    QCoro::Task<Result<JSON>> patch = API().patch(QStringLiteral("/api/tasks/") + API::segment(row.id),
                                                  JSON::object({{QStringLiteral("done"), wasOpen}}));
    if (wasOpen) {
        // The tick is seen through before the list moves, however fast the service answers.
        auto waited = Latch<bool>::make();
        m_clock->schedule(tickWaitMs, [waited] { waited->set(true); });
        co_await waited->wait();
    }
    const Result<JSON> reply = co_await std::move(patch);
    if (!self)
        co_return;

    co_await load(m_done, false);
    if (!self)
        co_return;
    if (reply)
        announce(wasOpen ? QStringLiteral("Ticked off: ") + row.title : QStringLiteral("Back on the list"),
                 undoIdOf(*reply));
    else
        app->toasts().showError(reply.failure());
    m_ticking.remove(row.id);
    m_list->setTicking(m_ticking);
}

void TasksScreen::remove(const TaskRow& row) {
    if (row.id.isEmpty())
        return;
    runRemove(row);
}

QCoro::Task<> TasksScreen::runRemove(TaskRow row) {
    QPointer<TasksScreen> self(this);
    AppModel* app = &m_app;
    const Result<JSON> reply = co_await API().del(QStringLiteral("/api/tasks/") + API::segment(row.id));
    if (!reply) {
        app->toasts().showError(reply.failure());
        co_return;
    }
    if (!self)
        co_return;
    co_await load(m_done, false);
    if (!self)
        co_return;
    announce(QStringLiteral("Deleted"), undoIdOf(*reply));
}

void TasksScreen::announce(const QString& text, const QString& undoId) {
    Toasts::Toast toast;
    toast.text = text;
    if (!undoId.isEmpty()) {
        toast.action = QStringLiteral("Undo");
        toast.run = [self = QPointer<TasksScreen>(this), undoId] { runUndo(self, undoId); };
    }
    m_app.toasts().present(toast);
}

QCoro::Task<> TasksScreen::runUndo(QPointer<TasksScreen> self, QString undoId) {
    // A failed undo shows nothing; the list is reloaded whatever the outcome, when it is still there.
    co_await API().post(QStringLiteral("/api/undo/") + API::segment(undoId), JSON::object({}));
    if (self)
        self->reload();
}

void TasksScreen::edit(const TaskRow& row) {
    if (m_editDialog)
        m_editDialog->dismiss();
    auto* form = new TaskForm(m_app, row);
    m_editForm = form;
    auto* dialog = new Dialog(this, QStringLiteral("Edit task"), std::nullopt, false, form);
    m_editDialog = dialog;
    connect(dialog, &Dialog::presentedChanged, this, [dialog](bool presented) {
        if (!presented)
            dialog->deleteLater();
    });
    connect(form, &TaskForm::saved, this, &TasksScreen::reload);
    connect(form, &TaskForm::closeRequested, dialog, &Dialog::dismiss);
    dialog->present();
}

void TasksScreen::openEntry(const TaskRow& row) {
    if (!row.memoryId.isEmpty())
        m_app.setPlace(Place::entry(row.memoryId));
}

} // namespace nolvar
