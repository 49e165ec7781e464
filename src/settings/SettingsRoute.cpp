/*
 * Works out what the settings screen shows from a tab key, the profile and the space picked,
 * without keeping state. The key is settled first, since it decides which spaces are candidates,
 * and these decide the chosen space and the picker.
 */
#include "settings/SettingsRoute.h"

#include <algorithm>

namespace nolvar {

QString SettingsRoute::resolveTab(const QString& tab, bool hasTeamSpace) {
    QString key = tab;
    if (key == QLatin1String("members"))
        key = QStringLiteral("workspace");
    // The integrations tab is also reached by its older name.
    if (key == QLatin1String("connections"))
        key = QStringLiteral("integrations");
    // Tested after the renames, so "members" without a team space also ends at "account".
    if (key == QLatin1String("workspace") && !hasTeamSpace)
        return QStringLiteral("account");
    const auto& all = SettingsTab::all();
    const bool known =
        std::any_of(all.begin(), all.end(), [&](const SettingsTab& t) { return t.key == key; });
    return known ? key : QStringLiteral("account");
}

SettingsRoute SettingsRoute::resolve(const QString& tab, const Me& me, const QString& picked) {
    QList<Space> teams;
    for (const Space& space : me.workspaces)
        if (space.kind.isEmpty() || space.kind == QLatin1String("team"))
            teams.append(space);

    SettingsRoute route;
    route.key = resolveTab(tab, !teams.isEmpty());
    route.candidates = route.key == QLatin1String("workspace") ? teams : me.workspaces;

    const auto withId = [&](const QString& id) -> const Space* {
        for (const Space& space : route.candidates)
            if (space.id == id)
                return &space;
        return nullptr;
    };
    // The pick wins, then the current workspace, then the first candidate. On "workspace" a
    // personal space is no candidate, so if it is both picked and current, the first team is
    // chosen.
    if (const Space* space = withId(picked))
        route.chosen = *space;
    else if (const Space* current = withId(me.workspace.id))
        route.chosen = *current;
    else if (!route.candidates.isEmpty())
        route.chosen = route.candidates.front();
    else
        route.chosen = me.workspace;

    for (const SettingsTab& t : SettingsTab::all())
        if (t.key != QLatin1String("workspace") || !teams.isEmpty())
            route.tabs.append(t);

    static const QStringList unbound = {QStringLiteral("account"), QStringLiteral("calendars"),
                                        QStringLiteral("device")};
    // One candidate leaves nothing to pick: "dictionary" with two spaces shows the picker,
    // "account" with two doesn't.
    route.picker = !unbound.contains(route.key) && route.candidates.size() >= 2;
    return route;
}

} // namespace nolvar
