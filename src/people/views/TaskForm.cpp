/*
 * Fills the edit form from a copy of one task and sends what was typed through the model as a
 * coroutine. The title decides whether "Save" is enabled, and save() checks it again. Since the
 * answer can come after the form is gone, the steps that follow it reach the form through a
 * guarded pointer.
 */
#include "people/views/TaskForm.h"

#include "design/DayPicker.h"
#include "design/Dialog.h"
#include "design/Field.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Popover.h"
#include "people/TasksModel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

TaskForm::TaskForm(TasksModel& tasks, const TaskRow& task, QWidget* parent)
    : QWidget(parent), m_tasks(&tasks), m_task(task), m_title(new InputField), m_owner(new InputField),
      m_due(new DateField(task.due, QStringLiteral("Any day"), std::nullopt, std::nullopt, true)),
      m_project(new InputField),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_save(new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::primary, ControlSize::md)) {
    m_title->setText(task.title);
    m_owner->setText(task.owner);
    m_project->setText(task.project);

    auto* pair = new QHBoxLayout;
    pair->setSpacing(Spacing::lg);
    pair->addWidget(new Field(QStringLiteral("Who"), m_owner), 1, Qt::AlignTop);
    pair->addWidget(new Field(QStringLiteral("When"), m_due), 1, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, Spacing::sm, 0, 0);
    buttons->setSpacing(Spacing::sm);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::lg);
    layout->addWidget(new Field(QStringLiteral("Task"), m_title));
    layout->addLayout(pair);
    layout->addWidget(new Field(QStringLiteral("Project"), m_project));
    layout->addLayout(buttons);

    connect(m_title, &InputField::textChanged, this, &TaskForm::updateSave);
    connect(m_cancel, &QAbstractButton::clicked, this, &TaskForm::closeRequested);
    connect(m_save, &QAbstractButton::clicked, this, &TaskForm::save);
    // Sets the button's first state, because the texts were filled in before the title's signal
    // was connected.
    updateSave();
}

// Texts go out untrimmed and all four are sent each time, so an emptied owner is sent as empty
// text and not left out.
JSON TaskForm::payload() const {
    return JSON::object({{QStringLiteral("title"), m_title->text()},
                         {QStringLiteral("owner"), m_owner->text()},
                         {QStringLiteral("due"), m_due->value()},
                         {QStringLiteral("project"), m_project->text()}});
}

void TaskForm::updateSave() {
    m_save->setEnabled(!m_title->text().trimmed().isEmpty());
}

// Does nothing for a blank title, for a task without an id, or once the model is gone, which the
// guarded pointer shows as null.
void TaskForm::save() {
    if (m_title->text().trimmed().isEmpty() || m_task.id.isEmpty() || !m_tasks)
        return;
    // The change is the model's; the form may close before the answer comes.
    QPointer<TaskForm> self(this);
    Dialog::closeAfterSave(
        this, [this] { return run(this, m_tasks->edit(m_task.id, payload())); },
        [self] {
            if (self)
                emit self->closeRequested();
        });
}

// Static, with both arguments taken by value: they live in the coroutine's frame, so nothing here
// touches a form deleted during the wait. The result is returned even then.
QCoro::Task<bool> TaskForm::run(QPointer<TaskForm> self, QCoro::Task<bool> editing) {
    const bool edited = co_await std::move(editing);
    if (edited && self)
        emit self->saved();
    co_return edited;
}

} // namespace nolvar

#include "moc_TaskForm.cpp"
