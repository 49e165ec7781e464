#pragma once

#include "session/Place.h"
#include "shell/PlaceScreens.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace nolvar {

class AppModel;

// The content area of the signed-in main window: the one screen of the app model's current place. A screen
// lives while the place keeps its kind; an entry page is made anew for each entry; the chat screen and the
// settings screen are kept and hear the new place, and the dialogs opened on them for what they showed
// close first (a screen's dialogs go with it).
//
// It is also the one road of the requests left on the app model for a place (`adding`, `asking`, a new chat
// token): whenever the place, a request or this view's visibility changes, the shown screen is offered each
// pending request, new or long open alike; a taken `adding` or `asking` is cleared, one left stays pending.
// A new chat token is offered once.
class PlaceView : public QWidget {
    Q_OBJECT
public:
    // `onRecord` replaces the chat screen's record action; absent, recording opens the séance place.
    PlaceView(AppModel& app, PlaceScreens& screens, std::function<void()> onRecord = {},
              QWidget* parent = nullptr);

    QWidget* screen() const { return m_screen; }
    const Place& shownPlace() const { return m_shown; }

    // The actions the chat screen is given.
    ChatActions chatActions();
    // Gives the keys to the shown screen as it takes them when it comes: its main field, else its first
    // control.
    void focusHome();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void route();
    void offer();
    static bool keeps(const Place& from, const Place& to);

    AppModel& m_app;
    PlaceScreens& m_screens;
    std::function<void()> m_onRecord;
    QPointer<QWidget> m_screen;
    Place m_shown;
    qint64 m_newChatToken;
};

} // namespace nolvar
