/*
 * Keeps one content widget in step with the app model's phase and stacks the search palette,
 * toasts and dialogs over it. A phase change deletes the old content and builds the new one, so
 * the fold and full-screen states live here and are handed to each new main view. Requests to open
 * or close the search from the palette, the main view and the search command meet in
 * setSearching(). The palette lies outside the layout, so its geometry is set by hand.
 */
#include "shell/RootView.h"

#include "client/Settings.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/Thinking.h"
#include "design/ToastHost.h"
#include "session/AppModel.h"
#include "shell/MainView.h"
#include "shell/PlaceView.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"

#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The waiting mark while the app model boots, on the canvas colour.
QWidget* makeLaunching() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(new Thinking(48, 300), 0, Qt::AlignCenter);
    layout->addStretch();
    return view;
}

} // namespace

RootView::RootView(AppModel& app, PlaceScreens& screens, QWidget* parent)
    : QWidget(parent), m_app(app), m_screens(screens), m_palette(nullptr), m_toasts(nullptr),
      m_dialogs(nullptr), m_folded(settings::railFolded.read()) {
    setObjectName(QStringLiteral("nolvar-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_palette = new SearchPaletteLayer(app, this);
    auto* toasts = new ToastHost(this);
    bindToasts(toasts, &app.toasts());
    m_toasts = toasts;
    auto* dialogs = new DialogHost(this);
    dialogs->setHome([this] { focusHome(); });
    m_dialogs = dialogs;
    connect(m_palette, &SearchPaletteLayer::closeRequested, this, [this] { setSearching(false); });
    connect(&app, &AppModel::phaseChanged, this, &RootView::showPhase);
    connect(&app.commands(), &Commands::searchRequested, this, &RootView::toggleSearch);
    // Comes last, as showing a phase ends by placing the overlays and so needs all three to exist.
    showPhase();
}

SignInScreen* RootView::signInScreen() const {
    return qobject_cast<SignInScreen*>(m_content);
}

MainView* RootView::mainView() const {
    return qobject_cast<MainView*>(m_content);
}

void RootView::showPhase() {
    // Deleting the widget also takes it out of the layout and clears the QPointer, so the new
    // screen does not share the space with the old one.
    if (m_content)
        delete m_content.data();
    switch (m_app.phase()) {
    case AppModel::Phase::launching:
        m_content = makeLaunching();
        break;
    case AppModel::Phase::signedOut:
        m_content = new SignInScreen(m_app);
        break;
    case AppModel::Phase::signedIn: {
        auto* view = new MainView(m_app, m_screens);
        // A new main view gets the states kept here, including changes made while another phase
        // was showing.
        view->setFolded(m_folded, false);
        view->setFullScreen(m_fullScreen);
        connect(view, &MainView::foldRequested, this, &RootView::setFolded);
        connect(view, &MainView::searchRequested, this, [this] { setSearching(true); });
        m_content = view;
        break;
    }
    }
    layout()->addWidget(m_content);
    // The search belongs to the signed-in phase, so an open palette is closed when that phase
    // ends.
    if (m_app.phase() != AppModel::Phase::signedIn)
        setSearching(false);
    // A widget newly added to the root is stacked on top of its siblings, so the overlays have to
    // be raised again.
    placeOverlays();
    if (signInScreen())
        focusHome();
}

void RootView::focusHome() {
    // Sign in is the screen's default action: it has the keys.
    if (auto* screen = signInScreen())
        screen->signInButton()->setFocus(Qt::TabFocusReason);
    else if (MainView* view = mainView())
        view->placeView()->focusHome();
}

void RootView::setFolded(bool folded) {
    // Kept and stored even with no main view; the next one made picks it up in showPhase().
    m_folded = folded;
    settings::railFolded.write(folded);
    if (MainView* view = mainView())
        view->setFolded(folded);
}

void RootView::setSearching(bool searching) {
    if (searching == m_searching)
        return;
    // The flag changes before the palette is told, so a close request that came back during the
    // call would meet the early return above.
    m_searching = searching;
    m_palette->setOpen(searching);
    placeOverlays();
    emit searchingChanged(searching);
}

void RootView::setFullScreen(bool fullScreen) {
    m_fullScreen = fullScreen;
    if (MainView* view = mainView())
        view->setFullScreen(fullScreen);
}

void RootView::toggleSearch() {
    if (m_app.phase() == AppModel::Phase::signedIn)
        setSearching(!m_searching);
}

void RootView::placeOverlays() {
    // The palette, then the toasts, then the dialogs, over whatever content the phase shows.
    m_palette->setGeometry(rect());
    m_palette->raise();
    m_toasts->raise();
    m_dialogs->raise();
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas.on(this));
}

} // namespace nolvar

#include "moc_RootView.cpp"
