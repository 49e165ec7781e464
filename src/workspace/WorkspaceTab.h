#pragma once

#include "client/Space.h"

#include <QWidget>

namespace nolvar {

class AppModel;
class LeavePart;
class MembersPart;
class OverviewCard;
class SpaceSettings;

// The "workspace" tab of one team workspace: its overview, its members and the row to leave it. The
// settings load each time the tab comes on screen; the members with their part.
class WorkspaceTab : public QWidget {
    Q_OBJECT
public:
    WorkspaceTab(AppModel& app, const Space& space, QWidget* parent = nullptr);

    SpaceSettings* settings() const { return m_settings; }
    OverviewCard* overview() const { return m_overview; }
    MembersPart* members() const { return m_members; }
    LeavePart* leavePart() const { return m_leave; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Space m_space;
    SpaceSettings* m_settings;
    OverviewCard* m_overview;
    MembersPart* m_members;
    LeavePart* m_leave;
};

} // namespace nolvar
