#pragma once

#include "client/Space.h"
#include "design/Part.h"

#include <QCoroTask>
#include <QList>

namespace nolvar {

class AppModel;
class Dialog;
class InputField;
class MButton;
class MembersModel;
class NoticeLine;
class Row;
class SelectField;

// "Members": the workspace's members with their local time and when they were last seen; a user allowed to
// manage them adds someone by e-mail, changes roles and removes members (at once). Rows follow the reply;
// the tab that holds the part loads it when it comes on screen. Each row is a stop that reads as its member
// and acts on nothing: the keys of a removed member land on the next one's, where Return removes no one.
class MembersPart : public Part {
    Q_OBJECT
public:
    MembersPart(AppModel& app, const Space& space, QWidget* parent = nullptr);

    MembersModel* model() const { return m_model; }
    QList<Row*> rows() const { return m_rows; }
    Dialog* addDialog() const { return m_dialog; }
    InputField* emailField() const { return m_email; }
    InputField* nameField() const { return m_name; }
    SelectField* roleField() const { return m_role; }
    MButton* addButton() const { return m_add; }

    QCoro::Task<> load();

private:
    void showRows();
    void add();
    // Removes the member `id`; a reader hears it done.
    void removeMember(const QString& id, const QString& title);

    AppModel& m_app;
    MembersModel* m_model;
    QWidget* m_list;
    QList<Row*> m_rows;
    MButton* m_open;
    Dialog* m_dialog;
    InputField* m_email;
    InputField* m_name;
    SelectField* m_role;
    MButton* m_add;
    // Says a removal to a reader, which sees no toast for it.
    NoticeLine* m_spoken;
};

} // namespace nolvar
