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
class Row;
class SelectField;

// "Members": the workspace's members with their local time and when they were last seen; a user allowed to
// manage them adds someone by e-mail, changes roles and removes members (at once). Rows follow the reply;
// the tab that holds the part loads it when it comes on screen.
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
};

} // namespace nolvar
