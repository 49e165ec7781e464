#include "people/views/TasksScreen.h"

#include "design/Dialog.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/OwnMark.h"
#include "design/Page.h"
#include "design/Palette.h"
#include "design/Segmented.h"
#include "design/Spoken.h"
#include "design/TokenLabel.h"
#include "design/TypedInput.h"
#include "design/wording/Format.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskListView.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace nolvar {

TasksScreen::TasksScreen(AppModel& app, std::shared_ptr<Scheduler> clock, QWidget* parent)
    : QWidget(parent), m_app(app), m_clock(clock), m_model(new TasksModel(app, std::move(clock), this)),
      m_switch(new Segmented({QStringLiteral("Open"), QStringLiteral("Done")}, 0)),
      m_addRow(new TaskAddRow(app.me())),
      m_empty(new Empty(&Lucide::named(u"list-checks"), QStringLiteral("Nothing to do"))),
      m_list(new TaskListView) {
    m_switch->setAccessibleName(QStringLiteral("Which tasks"));
    m_empty->setMinimumHeight(280);
    m_empty->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_addRow);
    // Its picks wait for the add as its title does: a way out asks for them too.
    HeldInput::shared().watchForm(m_addRow);
    column->addSpacing(Spacing::xxl);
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
    connect(m_model, &TasksModel::tasksChanged, this, &TasksScreen::rebuild);
    connect(m_model, &TasksModel::tickingChanged, this, [this] { m_list->setTicking(m_model->ticking()); });
    connect(m_model, &TasksModel::loadFinished, this, &TasksScreen::loadFinished);
    connect(&m_app, &AppModel::meChanged, this, [this] {
        m_addRow->setMe(m_app.me());
        rebuild();
    });
    rebuild();
    armMidnight();
}

TasksScreen::~TasksScreen() {
    if (m_midnight)
        m_clock->cancel(*m_midnight);
}

void TasksScreen::armMidnight() {
    const qint64 wait = msToMidnight(m_clock->now());
    m_midnight = m_clock->schedule(int(std::min<qint64>(wait, std::numeric_limits<int>::max())), [this] {
        m_midnight.reset();
        rebuild();
        armMidnight();
    });
}

void TasksScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_model->load();
}

bool TasksScreen::take(const PlaceRequest& request) {
    if (!request.adds(QLatin1StringView("task")))
        return false;
    m_addRow->focusTitle();
    return true;
}

void TasksScreen::setShowsDone(bool done) {
    if (done == showsDone())
        return;
    m_addRow->setVisible(!done);
    m_model->setShowsDone(done);
    m_switch->setSelected(done ? 1 : 0);
}

QList<TaskGroup> TasksScreen::groups() const {
    return taskGroups(tasks(), showsDone(), todayKey(m_clock->now()));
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
    m_model->reload();
}

void TasksScreen::rebuild() {
    const QList<TaskGroup> shown = groups();
    m_empty->titleLabel()->setText(showsDone() ? QStringLiteral("Nothing done yet")
                                               : QStringLiteral("Nothing to do"));
    m_empty->setVisible(isLoaded() && tasks().isEmpty());

    m_list->setGroups(
        shown, [this](const TaskRow& row) { return ownRow(row); }, todayKey(m_clock->now()));
    m_list->setTicking(ticking());
}

void TasksScreen::add() {
    if (m_addRow->title().trimmed().isEmpty())
        return;
    // The add outlives the screen; refused, what was typed and picked holds again.
    HeldInput::shared().savingIn(
        m_addRow, runAdd(JSON::object({{QStringLiteral("title"), m_addRow->title()},
                                       {QStringLiteral("owner"), m_addRow->owner()},
                                       {QStringLiteral("due"), m_addRow->due()},
                                       {QStringLiteral("space"),
                                        m_addRow->personal() ? QStringLiteral("personal") : QString()}})));
}

QCoro::Task<bool> TasksScreen::runAdd(JSON body) {
    QPointer<TasksScreen> self(this);
    const QString title = body[QStringLiteral("title")].text();
    ++m_adding;
    auto adding = m_model->add(std::move(body));
    const bool added = co_await std::move(adding);
    if (!self)
        co_return added;
    --m_adding;
    if (added) {
        // What was typed or picked there since the add went out stays, and so do the words of a later add
        // still under way (Return on the next task while this one was added).
        if (m_adding == 0)
            TypedInput::give(m_addRow, [this] { m_addRow->clear(); });
        speak(this, addedWords(title));
    }
    co_return added;
}

void TasksScreen::toggle(const TaskRow& row) {
    m_model->toggle(row);
}

void TasksScreen::remove(const TaskRow& row) {
    m_model->remove(row);
}

void TasksScreen::edit(const TaskRow& row) {
    if (m_editDialog)
        m_editDialog->dismiss();
    auto* form = new TaskForm(*m_model, row);
    m_editForm = form;
    auto* dialog = new Dialog(this, QStringLiteral("Edit task"), std::nullopt, false, form);
    m_editDialog = dialog;
    connect(dialog, &Dialog::presentedChanged, this, [dialog](bool presented) {
        if (!presented)
            dialog->deleteLater();
    });
    connect(form, &TaskForm::closeRequested, dialog, &Dialog::dismiss);
    dialog->present();
}

void TasksScreen::openEntry(const TaskRow& row) {
    if (!row.memoryId.isEmpty())
        m_app.setPlace(Place::entry(row.memoryId));
}

} // namespace nolvar

#include "moc_TasksScreen.cpp"
