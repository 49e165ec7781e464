#pragma once

#include "session/ChatActions.h"
#include "session/Place.h"
#include "session/PlaceRequest.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace nolvar {

class AppModel;

// Makes the screen of each place. The screens of later subsystems register themselves by replacing the
// default, which shows an empty page with the place's title.
class PlaceScreens {
public:
    virtual ~PlaceScreens() = default;

    // A new screen for the place, made with the app model.
    virtual QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent);
    // A kept screen (a chat across chats, the settings across tabs) hears the new place.
    virtual void follow(QWidget* screen, const Place& place);
    // Hands a request to the shown screen of the place; true when the screen took it. A screen takes only
    // what it can carry out now (an ask only into a visible composer).
    virtual bool take(QWidget* screen, const PlaceRequest& request);

    // The sidebar's séance row; none keeps the sidebar's own "New séance" row. The row emits picked()
    // through the signal the rail connects.
    virtual QWidget* makeSeanceRow(AppModel& app) {
        (void)app;
        return nullptr;
    }

    // The body of the sidebar's "Share" dialog for a chat; `close` closes the dialog. None leaves the dialog
    // empty.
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
