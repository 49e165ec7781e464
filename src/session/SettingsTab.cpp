/*
 * Holds the fixed table of settings tabs, their hash, and the step that opens one. Opening passes
 * only the tab's key on, inside a Place; the label is for display.
 */
#include "session/SettingsTab.h"

#include "session/AppModel.h"

#include <QHashFunctions>

namespace nolvar {

const QList<SettingsTab>& SettingsTab::all() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QList<SettingsTab> tabs = {
        {QStringLiteral("account"), QStringLiteral("Account")},
        {QStringLiteral("calendars"), QStringLiteral("Calendars")},
        {QStringLiteral("device"), QStringLiteral("This computer")},
        {QStringLiteral("workspace"), QStringLiteral("Workspace")},
        {QStringLiteral("nolvar"), QStringLiteral("Nolvar")},
        {QStringLiteral("integrations"), QStringLiteral("Integrations")},
        {QStringLiteral("dictionary"), QStringLiteral("Dictionary")},
        {QStringLiteral("report"), QStringLiteral("Daily report")},
        {QStringLiteral("usage"), QStringLiteral("Usage")},
    };
    return tabs;
}

size_t qHash(const SettingsTab& tab, size_t seed) noexcept {
    // Covers both fields, as the defaulted equality does, so equal tabs hash alike under the same
    // seed.
    return qHashMulti(seed, tab.key, tab.label);
}

void openSettingsTab(AppModel& app, const SettingsTab& tab) {
    app.setPlace(Place::settings(tab.key));
}

} // namespace nolvar
