#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace nolvar {

class AppModel;
class InputField;
class MButton;

// The body of the "New workspace" dialog: a name, a handle that follows the name until the user edits it,
// "Cancel" and "Create". It emits closeRequested() when it is done (created or cancelled).
class NewWorkspaceForm : public QWidget {
    Q_OBJECT
public:
    explicit NewWorkspaceForm(AppModel& app, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QString handle() const { return m_handle; }
    bool typed() const { return m_typed; }
    // Whether a creation runs: Create is busy with it.
    bool busy() const;

    InputField* nameField() const { return m_nameField; }
    QLineEdit* handleEditor() const { return m_handleEdit; }
    MButton* createButton() const { return m_create; }
    MButton* cancelButton() const { return m_cancel; }

    // The edits a person makes: the name rule and the handle rule.
    void editName(const QString& text);
    void editHandle(const QString& text);
    // "Create" and Return in the name or handle field; nothing for a blank name or while a creation runs.
    void create();

signals:
    void closeRequested();

private:
    // The creation of `name` with `handle`, Create busy while it runs. True when made.
    static QCoro::Task<bool> created(QPointer<NewWorkspaceForm> self, QPointer<AppModel> app, QString name,
                                     QString handle);
    void updateCreate();

    AppModel& m_app;
    QString m_name;
    QString m_handle;
    bool m_typed = false;
    InputField* m_nameField;
    QLineEdit* m_handleEdit;
    MButton* m_cancel;
    MButton* m_create;
};

} // namespace nolvar
