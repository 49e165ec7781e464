#pragma once

#include "people/TaskRow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nolvar {

class DateField;
class InputField;
class MButton;
class TasksModel;

// The body of the "Edit task" dialog: the task's title, owner, due day and project as typed, "Cancel" and
// "Save". Saving hands the four texts to the task list's model (which sends them and reloads the list); on
// success it says `saved` and then `closeRequested`, unless something was typed in it meanwhile; a failure
// shows a danger toast and keeps the dialog open with what was typed.
class TaskForm : public QWidget {
    Q_OBJECT
public:
    TaskForm(TasksModel& tasks, const TaskRow& task, QWidget* parent = nullptr);

    InputField* titleField() const { return m_title; }
    InputField* ownerField() const { return m_owner; }
    DateField* dueField() const { return m_due; }
    InputField* projectField() const { return m_project; }
    MButton* saveButton() const { return m_save; }
    MButton* cancelButton() const { return m_cancel; }

    // The body that Save sends.
    JSON payload() const;
    void save();

signals:
    void saved();
    void closeRequested();

private:
    // The edit, saying `saved` once it went through while the form is there. True when edited.
    static QCoro::Task<bool> run(QPointer<TaskForm> self, QCoro::Task<bool> editing);
    void updateSave();

    QPointer<TasksModel> m_tasks;
    TaskRow m_task;
    InputField* m_title;
    InputField* m_owner;
    DateField* m_due;
    InputField* m_project;
    MButton* m_cancel;
    MButton* m_save;
};

} // namespace nolvar
