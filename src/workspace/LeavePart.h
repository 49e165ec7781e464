#pragma once

#include "client/Space.h"
#include "design/Dialog.h"

#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class MButton;
class Row;

// "Leave <workspace>" with its confirmation; shown to everyone who sees the tab (the service decides).
class LeavePart : public QWidget {
    Q_OBJECT
public:
    LeavePart(AppModel& app, Space space, QWidget* parent = nullptr);

    MButton* leaveButton() const { return m_open; }
    // The confirmation, once asked for.
    Dialog* dialog() const { return m_dialog; }
    MButton* confirmButton() const { return m_confirm; }

    // Opens the confirmation under the workspace's current name.
    void ask();
    void leave();

private:
    void follow();
    // The profile's entry of this workspace, else the tab's copy.
    Space shown() const;

    AppModel& m_app;
    Space m_space;
    Row* m_row;
    MButton* m_open;
    QPointer<Dialog> m_dialog;
    MButton* m_confirm = nullptr;
};

} // namespace nolvar
