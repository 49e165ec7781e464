#pragma once

#include "shell/PlaceScreens.h"

namespace nolvar {

class AppEngines;

// The screens this build has and the séance sidebar row; a place without one keeps the shell's
// page until its screen lands. The séance and quick-ask screens show the engines they are given.
class AppScreens final : public PlaceScreens {
public:
    explicit AppScreens(AppEngines& engines) : m_engines(engines) {}

    QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) override;
    QWidget* makeSeanceRow(AppModel& app) override;
    QWidget* makeShareForm(AppModel& app, const QString& chatId, std::function<void()> close) override;

private:
    AppEngines& m_engines;
};

} // namespace nolvar
