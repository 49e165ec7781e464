/*
 * Turns a place into the widget that shows it. make() picks the screen class by the place's kind
 * and passes on the app model and the parent. The séance and settings screens, like the sidebar
 * row, also reach into the shared engines, so the engines have to outlive these widgets.
 */
#include "app/AppScreens.h"

#include "app/AppEngines.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "brain/entry/EntryPage.h"
#include "brain/screens/BrainScreen.h"
#include "calendar/CalendarScreen.h"
#include "people/views/PeopleScreen.h"
#include "people/views/TasksScreen.h"
#include "seance/Seance.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "session/Place.h"
#include "settings/SettingsScreen.h"

namespace nolvar {

QWidget* AppScreens::make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) {
    switch (place.kind) {
    case Place::Kind::brain:
        return new BrainScreen(app, parent);
    case Place::Kind::chat:
        return new ChatScreen(app, place.payload, chat, parent);
    case Place::Kind::calendar:
        return new CalendarScreen(app, parent);
    case Place::Kind::seance:
        return new SeanceScreen(app, m_engines.seance(), Scheduler::system(), parent);
    case Place::Kind::tasks:
        return new TasksScreen(app, Scheduler::system(), parent);
    case Place::Kind::people:
        return new PeopleScreen(app, parent);
    case Place::Kind::entry:
        // A missing payload becomes an empty string here, whereas the chat case hands the optional
        // on as it is.
        return new EntryPage(app, place.payload.value_or(QString()), Scheduler::system(), parent);
    case Place::Kind::settings:
        return new SettingsScreen(app, place.payload.value_or(QString()),
                                  {.seance = &m_engines.seance(),
                                   .calendar = &m_engines.calendar(),
                                   .hotKeys = &m_engines.hotKeys()},
                                  parent);
    }
    // Reached only by a kind without a case above, as each case returns.
    return PlaceScreens::make(place, app, chat, parent);
}

// No parent is passed, so the caller has to place the row or delete it.
QWidget* AppScreens::makeSeanceRow(AppModel& app) {
    return new SeanceRailRow(app, m_engines.seance());
}

QWidget* AppScreens::makeShareForm(AppModel& app, const QString& chatId, std::function<void()> close) {
    return new ChatShareForm(app, chatId, std::move(close));
}

} // namespace nolvar
