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
    if (place.kind == Place::Kind::brain)
        return new BrainScreen(app, parent);
    if (place.kind == Place::Kind::chat)
        return new ChatScreen(app, place.payload, chat, parent);
    if (place.kind == Place::Kind::calendar)
        return new CalendarScreen(app, parent);
    if (place.kind == Place::Kind::seance)
        return new SeanceScreen(app, m_engines.seance(), Scheduler::system(), parent);
    if (place.kind == Place::Kind::tasks)
        return new TasksScreen(app, Scheduler::system(), nullptr, parent);
    if (place.kind == Place::Kind::people)
        return new PeopleScreen(app, parent);
    if (place.kind == Place::Kind::entry)
        return new EntryPage(app, place.payload.value_or(QString()), Scheduler::system(), parent);
    if (place.kind == Place::Kind::settings)
        return new SettingsScreen(app, place.payload.value_or(QString()),
                                  {.seance = &m_engines.seance(),
                                   .calendar = &m_engines.calendar(),
                                   .hotKeys = &m_engines.hotKeys()},
                                  parent);
    return PlaceScreens::make(place, app, chat, parent);
}

void AppScreens::follow(QWidget* screen, const Place& place) {
    if (auto* settings = qobject_cast<SettingsScreen*>(screen);
        settings && place.kind == Place::Kind::settings) {
        settings->setTab(place.payload.value_or(QString()));
        return;
    }
    if (auto* chat = qobject_cast<ChatScreen*>(screen); chat && place.kind == Place::Kind::chat) {
        chat->setChatId(place.payload);
        return;
    }
    PlaceScreens::follow(screen, place);
}

bool AppScreens::take(QWidget* screen, const PlaceRequest& request) {
    if (auto* chat = qobject_cast<ChatScreen*>(screen))
        return chat->take(request);
    if (auto* tasks = qobject_cast<TasksScreen*>(screen))
        return tasks->take(request);
    if (auto* people = qobject_cast<PeopleScreen*>(screen))
        return people->take(request);
    if (auto* brain = qobject_cast<BrainScreen*>(screen))
        return brain->take(request);
    if (auto* calendar = qobject_cast<CalendarScreen*>(screen))
        return calendar->take(request);
    return PlaceScreens::take(screen, request);
}

QWidget* AppScreens::makeSeanceRow(AppModel& app) {
    return new SeanceRailRow(app, m_engines.seance());
}

QWidget* AppScreens::makeShareForm(AppModel& app, const QString& chatId, std::function<void()> close) {
    return new ChatShareForm(app, chatId, std::move(close));
}

} // namespace nolvar
