#pragma once

#include "client/Me.h"
#include "client/Space.h"
#include "session/SettingsTab.h"

#include <QList>
#include <QString>

namespace nolvar {

// What the settings screen shows for a tab key: the tab it resolves to, the spaces a space-bound tab may
// work on, the one chosen, the tabs of the strip and whether the space picker shows.
struct SettingsRoute {
    QString key;
    QList<Space> candidates;
    Space chosen;
    QList<SettingsTab> tabs;
    bool picker = false;

    static SettingsRoute resolve(const QString& tab, const Me& me, const QString& picked);
    // "members" reads as "workspace" and "connections" as "integrations"; "workspace" without a team
    // space and any key outside the table (compared exactly) read as "account".
    static QString resolveTab(const QString& tab, bool hasTeamSpace);
    // The tab view's identity: a change of either part makes a new view.
    QString identity() const { return key + QLatin1Char('|') + chosen.id; }

    friend bool operator==(const SettingsRoute&, const SettingsRoute&) = default;
};

} // namespace nolvar
