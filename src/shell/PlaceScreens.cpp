/*
 * Supplies plain placeholder pages for places, with a title chosen by the place's kind and its
 * payload as the detail, both refreshed when the page is told to follow another place.
 */
#include "shell/PlaceScreens.h"

#include "design/EmptyPage.h"
#include "session/PlaceScreen.h"

namespace nolvar {

namespace {

// The page of a place without a screen of its own: its title follows the place.
class PlacePage final : public EmptyPage, public PlaceScreen {
public:
    PlacePage(const Place& place, QWidget* parent) : EmptyPage(PlaceScreens::title(place), parent) {
        setDetail(place.payload);
    }
    // Sets the same two values as the constructor, so a page can be kept when the place changes.
    void follow(const Place& place) override {
        setTitle(PlaceScreens::title(place));
        setDetail(place.payload);
    }
};

} // namespace

QWidget* PlaceScreens::make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) {
    Q_UNUSED(app);
    Q_UNUSED(chat);
    // The page belongs to `parent`, as Qt widgets do.
    return new PlacePage(place, parent);
}

QString PlaceScreens::title(const Place& place) {
    switch (place.kind) {
    case Place::Kind::chat:
        // A chat without a payload is one that has not been opened by id yet.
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
    // Stands after the switch so that a value outside the listed kinds still returns a title.
    return QStringLiteral("Séance");
}

} // namespace nolvar
