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
// settings screen are kept and hear the new place.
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

private:
    void route();
    static bool keeps(const Place& from, const Place& to);

    AppModel& m_app;
    PlaceScreens& m_screens;
    std::function<void()> m_onRecord;
    QPointer<QWidget> m_screen;
    Place m_shown;
};

} // namespace nolvar
