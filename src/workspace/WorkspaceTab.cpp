/*
 * Puts the overview, members and leave parts of one space together and loads on show, not on
 * construction. The overview card works on the tab's own settings object, while the members part
 * is told to load separately.
 */
#include "workspace/WorkspaceTab.h"

#include "design/Parts.h"
#include "settings/model/SpaceSettings.h"
#include "workspace/LeavePart.h"
#include "workspace/MembersPart.h"
#include "workspace/OverviewCard.h"

#include <QVBoxLayout>

namespace nolvar {

// The overview's initializer dereferences m_settings, so that member must stay declared before
// m_overview.
WorkspaceTab::WorkspaceTab(AppModel& app, const Space& space, QWidget* parent)
    : QWidget(parent), m_space(space), m_settings(new SpaceSettings(this)),
      m_overview(new OverviewCard(app, space, *m_settings)), m_members(new MembersPart(app, space)),
      m_leave(new LeavePart(app, space)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Parts({m_overview, m_members, m_leave}));
}

void WorkspaceTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each return to the tab reads the settings and the members again.
    m_settings->load(m_space.id);
    m_members->load();
}

} // namespace nolvar

#include "moc_WorkspaceTab.cpp"
