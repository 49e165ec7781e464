#pragma once

#include "session/ChatActions.h"
#include "session/Place.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace nolvar {

class AppModel;

// Makes the screen of each place. The app's screens come in by replacing the default, which shows an empty
// page with the place's title.
class PlaceScreens {
public:
    virtual ~PlaceScreens() = default;

    // A new screen for the place, made with the app model. The router hands requests and new places to the
    // screen through its PlaceScreen side, when it has one.
    virtual QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent);

    // The sidebar's séance row; none keeps the sidebar's own "New séance" row. The row emits picked()
    // through the signal the rail connects.
    virtual QWidget* makeSeanceRow(AppModel& app) {
        (void)app;
        return nullptr;
    }

    // The body of the sidebar's "Share" dialog for a recent chat; `close` closes the dialog. None leaves the
    // dialog without a body.
    virtual QWidget* makeShareForm(AppModel& app, const QString& chatId, std::function<void()> close) {
        (void)app;
        (void)chatId;
        (void)close;
        return nullptr;
    }

    // The place's title: "Chat", "Brain", ...
    static QString title(const Place& place);
};

} // namespace nolvar
