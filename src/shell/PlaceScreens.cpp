#include "shell/PlaceScreens.h"

#include "design/EmptyPage.h"

namespace nolvar {

QWidget* PlaceScreens::make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) {
    Q_UNUSED(app);
    Q_UNUSED(chat);
    auto* page = new EmptyPage(title(place), parent);
    page->setDetail(place.payload);
    return page;
}

void PlaceScreens::follow(QWidget* screen, const Place& place) {
    if (auto* page = qobject_cast<EmptyPage*>(screen)) {
        page->setTitle(title(place));
        page->setDetail(place.payload);
    }
}

bool PlaceScreens::take(QWidget* screen, const PlaceRequest& request) {
    Q_UNUSED(screen);
    Q_UNUSED(request);
    return false;
}

QString PlaceScreens::title(const Place& place) {
    switch (place.kind) {
    case Place::Kind::chat:
        return place.payload ? QStringLiteral("Chat") : QStringLiteral("New chat");
    case Place::Kind::brain:
        return QStringLiteral("Brain");
    case Place::Kind::entry:
        return QStringLiteral("Entry");
    case Place::Kind::tasks:
        return QStringLiteral("Tasks");
    case Place::Kind::people:
        return QStringLiteral("People");
    case Place::Kind::calendar:
        return QStringLiteral("Calendar");
    case Place::Kind::settings:
        return QStringLiteral("Settings");
    case Place::Kind::seance:
        break;
    }
    return QStringLiteral("Séance");
}

} // namespace nolvar
