#include "shell/PlaceView.h"

#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "session/AppModel.h"
#include "session/PlaceScreen.h"

#include <QApplication>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The first control of `screen` a Tab would reach: shown, enabled, taking Tab; none while it has none.
QWidget* firstControl(QWidget* screen) {
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && !w->focusProxy() && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return w;
    return nullptr;
}

// The keys go to the place just shown: its main field when it names one (its focus proxy), else its first
// control; never to the control that took the focus when the previous screen went (the sidebar's first,
// the workspace switcher). From the keyboard the control shows its ring, as a Tab to it would.
void focusScreen(QWidget* screen, bool always) {
    if (!screen || !screen->isVisible())
        return;
    // A dialog over the window keeps the keys, and gives them back as it closes: a key pressed in it now
    // would otherwise land on the screen beneath.
    if (const DialogHost* host = DialogHost::of(screen); host && !host->topId().isEmpty())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!always && focused && screen->isAncestorOf(focused))
        return;
    QWidget* control = screen->focusProxy() ? nullptr : firstControl(screen);
    if (control)
        control->setFocus(Qt::TabFocusReason);
    else
        screen->setFocus(Qt::OtherFocusReason);
}

// Hands a request to the screen; false when it takes none.
bool offerTo(QWidget* screen, const PlaceRequest& request) {
    auto* placeScreen = dynamic_cast<PlaceScreen*>(screen);
    return placeScreen && placeScreen->take(request);
}

} // namespace

PlaceView::PlaceView(AppModel& app, PlaceScreens& screens, std::function<void()> onRecord, QWidget* parent)
    : QWidget(parent), m_app(app), m_screens(screens), m_onRecord(std::move(onRecord)),
      m_newChatToken(app.newChatToken()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&app, &AppModel::placeChanged, this, [this] {
        route();
        offer();
    });
    for (auto signal : {&AppModel::addingChanged, &AppModel::askingChanged, &AppModel::seedingChanged,
                        &AppModel::newChatTokenChanged})
        connect(&app, signal, this, &PlaceView::offer);
    route();
}

void PlaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    offer();
}

void PlaceView::offer() {
    // A screen out of sight takes nothing: it could not show what it was asked.
    if (!m_screen || !isVisible())
        return;
    QPointer<QWidget> screen = m_screen;
    if (m_app.newChatToken() != m_newChatToken) {
        m_newChatToken = m_app.newChatToken();
        if (offerTo(screen, PlaceRequest::newChat()))
            focusScreen(m_screen, true);
    }
    if (const QString adding = m_app.adding(); screen && !adding.isEmpty()) {
        if (offerTo(screen, PlaceRequest::add(adding)) && m_app.adding() == adding)
            m_app.setAdding(QString());
    }
    if (const QString asking = m_app.asking(); screen && !asking.isEmpty()) {
        if (offerTo(screen, PlaceRequest::ask(asking)) && m_app.asking() == asking)
            m_app.setAsking(QString());
    }
    if (const QString seeding = m_app.seeding(); screen && !seeding.isEmpty()) {
        if (offerTo(screen, PlaceRequest::seed(seeding)) && m_app.seeding() == seeding)
            m_app.setSeeding(QString());
    }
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

void PlaceView::focusHome() {
    focusScreen(m_screen, true);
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
        if (place != m_shown) {
            auto* placeScreen = dynamic_cast<PlaceScreen*>(m_screen.data());
            // A dialog opened for what the screen showed (a chat's Share) never acts on what it shows next:
            // it closes first, as if the user closed it, giving the keys back to the screen.
            const bool renamed = placeScreen && placeScreen->shows(place);
            if (!renamed)
                Dialog::dismissDeclaredIn(m_screen);
            // Keys inside the screen stay with it: a control it builds again for the place gets them back.
            // Keys elsewhere stay there when the place only names anew what is shown (a new chat's id).
            const bool hadKeys = m_screen->isAncestorOf(QApplication::focusWidget());
            if (placeScreen)
                placeScreen->follow(place);
            if (!hadKeys && (!renamed || !QApplication::focusWidget()))
                focusScreen(m_screen, false);
        }
        m_shown = place;
        return;
    }
    if (QWidget* previous = m_screen.data()) {
        // Its dialogs go as it does, not a moment later with its deletion, over the next screen.
        Dialog::dismissDeclaredIn(previous);
        // Hiding a screen with the keys in it would hand them along the window's Tab order, through the
        // sidebar; they wait with no control until the new screen takes them.
        if (QWidget* focused = QApplication::focusWidget(); focused && previous->isAncestorOf(focused))
            focused->clearFocus();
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
    focusScreen(m_screen, true);
}

} // namespace nolvar

#include "moc_PlaceView.cpp"
