#include "shell/PlaceView.h"

#include "session/AppModel.h"

#include <QVBoxLayout>

namespace nolvar {

PlaceView::PlaceView(AppModel& app, PlaceScreens& screens, std::function<void()> onRecord, QWidget* parent)
    : QWidget(parent), m_app(app), m_screens(screens), m_onRecord(std::move(onRecord)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&app, &AppModel::placeChanged, this, &PlaceView::route);
    route();
}

ChatActions PlaceView::chatActions() {
    ChatActions actions;
    QPointer<AppModel> app(&m_app);
    if (m_onRecord) {
        actions.onRecord = m_onRecord;
    } else {
        // Nothing to plan: the séance place opens and no recording starts.
        actions.onRecord = [app] {
            if (app)
                app->openSeance(false, QString(), QString());
        };
    }
    actions.onOpenEntry = [app](const QString& entryId) {
        if (app)
            app->setPlace(Place::entry(entryId));
    };
    return actions;
}

bool PlaceView::keeps(const Place& from, const Place& to) {
    if (from.kind != to.kind)
        return false;
    if (to.kind == Place::Kind::entry)
        return from.payload == to.payload;
    return true;
}

void PlaceView::route() {
    const Place place = m_app.place();
    if (m_screen && keeps(m_shown, place)) {
        if (place != m_shown)
            m_screens.follow(m_screen, place);
        m_shown = place;
        return;
    }
    if (QWidget* previous = m_screen.data()) {
        // The change may come from inside the previous screen's own event (a click, a key): it goes once
        // that event is over.
        layout()->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    m_shown = place;
    m_screen = m_screens.make(place, m_app, chatActions(), this);
    layout()->addWidget(m_screen);
    m_screen->show();
}

} // namespace nolvar
