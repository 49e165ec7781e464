#pragma once

#include "session/Place.h"
#include "session/PlaceRequest.h"

namespace nolvar {

// What the place router asks of the screen it shows. A place's screen implements it beside its widget
// class; a screen that takes nothing and follows nothing need not.
class PlaceScreen {
public:
    virtual ~PlaceScreen() = default;

    // Hands the screen a request; true when it took it. A screen takes only what it can carry out now (an
    // ask only into a visible composer).
    virtual bool take(const PlaceRequest& request) {
        (void)request;
        return false;
    }
    // The screen is kept for a new place of its own kind (another chat, another settings tab).
    virtual void follow(const Place& place) { (void)place; }
    // Whether `place` names what the screen shows already (a new chat that got its id). When it does not,
    // the dialogs opened on the screen for what it showed close before it follows.
    virtual bool shows(const Place& place) const {
        (void)place;
        return false;
    }
};

} // namespace nolvar
