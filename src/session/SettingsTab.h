#pragma once

#include <QList>
#include <QString>

namespace nolvar {

class AppModel;

// One tab of the settings screen: the key that places, links and commands use, and the label shown.
struct SettingsTab {
    QString key;
    QString label;

    // The nine tabs in display order, "account" first.
    static const QList<SettingsTab>& all();

    friend bool operator==(const SettingsTab&, const SettingsTab&) = default;
};

size_t qHash(const SettingsTab& tab, size_t seed = 0) noexcept;

// Moves the main window to the settings place on the tab's key.
void openSettingsTab(AppModel& app, const SettingsTab& tab);

} // namespace nolvar
