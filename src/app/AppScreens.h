#pragma once

#include "shell/PlaceScreens.h"

namespace nolvar {

// The screens this build has and the séance sidebar row; a place without one keeps the shell's
// page until its screen lands.
class AppScreens final : public PlaceScreens {
public:
    QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) override;
    QWidget* makeSeanceRow(AppModel& app) override;
    void follow(QWidget* screen, const Place& place) override;
    bool take(QWidget* screen, const PlaceRequest& request) override;
};

} // namespace nolvar
