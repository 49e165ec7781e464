#pragma once

#include "client/Space.h"

#include <QWidget>

namespace nolvar {

class AppModel;
class Dialog;
class MButton;

// "Leave <workspace>" with its confirmation; shown to everyone who sees the tab (the service decides).
class LeavePart : public QWidget {
    Q_OBJECT
public:
    LeavePart(AppModel& app, Space space, QWidget* parent = nullptr);

    MButton* leaveButton() const { return m_open; }
    Dialog* dialog() const { return m_dialog; }
    MButton* confirmButton() const { return m_confirm; }

    void leave();

private:
    AppModel& m_app;
    Space m_space;
    MButton* m_open;
    Dialog* m_dialog;
    MButton* m_confirm;
};

} // namespace nolvar
