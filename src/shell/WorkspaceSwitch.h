#pragma once

#include "shell/RailMenuButton.h"

class QMenu;

namespace nolvar {

class AppModel;

// The top of the sidebar: the current workspace's mark and name; a click opens the menu of every workspace
// (the current one checked) and "New workspace". Draws nothing without a profile.
class WorkspaceSwitch : public RailMenuButton {
    Q_OBJECT
public:
    explicit WorkspaceSwitch(AppModel& app, QWidget* parent = nullptr);

    // The menu as it would open now; the caller owns it.
    QMenu* makeMenu(QWidget* parent);
    // Switches to the workspace, then emits picked() when the switch has returned.
    void pick(const QString& workspaceId);

    QSize sizeHint() const override;

signals:
    // "New workspace" was chosen.
    void newRequested();
    // A workspace switch has finished (also when it failed or was the current workspace).
    void picked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void openMenu();

    AppModel& m_app;
};

} // namespace nolvar
