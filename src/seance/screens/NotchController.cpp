/*
 * Shows, places and sizes the pill's window as the séance and the pointer change. After start(),
 * state changes lead to show() or hide(), and screen changes lead to layout(), which measures the
 * chosen screen into m_model and sets the panel's geometry from it. hover() works on the same
 * model with two flags, one for the window's size and one for the drawn look, and m_collapse holds
 * the pending shrink between them. setScreens() has to come before start() if the first layout is
 * to use the replaced screens.
 */
#include "seance/screens/NotchController.h"

#include "seance/Seance.h"
#include "seance/screens/NotchPanel.h"
#include "seance/screens/NotchPillView.h"
#include "session/AppModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace nolvar {

using C = SeanceState::Case;

namespace {

// This computer's screens: none reports a camera housing.
QList<NotchController::Screen> systemScreens() {
    QList<NotchController::Screen> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry(), 0, 0, 0});
    return screens;
}

// The screen of the window that has the keyboard, else the primary screen.
std::optional<int> systemMainScreen() {
    QScreen* main = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->screen()
                                                   : QGuiApplication::primaryScreen();
    // The index refers to the same list, in the same order, that systemScreens() copies. No
    // screen, or one not in the list, gives -1 and so no main screen.
    const int index = int(QGuiApplication::screens().indexOf(main));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

} // namespace

NotchController::NotchController(Seance& seance, std::shared_ptr<Scheduler> clock, QObject* parent)
    : QObject(parent), m_seance(seance), m_clock(std::move(clock)), m_screens(systemScreens),
      m_main(systemMainScreen) {}

NotchController::~NotchController() {
    // The scheduled shrink must not stay behind in the clock, which is shared and may outlive the
    // controller.
    if (m_collapse)
        m_clock->cancel(*m_collapse);
    // The panel has no parent widget, so it is deleted here. It also holds references to m_model,
    // which is destroyed only after this body has run.
    delete m_panel.data();
}

void NotchController::setReturn(AppModel* app, std::function<void()> openMain) {
    m_app = app;
    m_openMain = std::move(openMain);
}

void NotchController::setScreens(std::function<QList<Screen>()> screens,
                                 std::function<std::optional<int>()> main) {
    m_screens = std::move(screens);
    m_main = std::move(main);
}

void NotchController::start() {
    if (m_watching)
        return;
    m_watching = true;
    auto relayout = [this] {
        // Queued, so the layout runs from the event loop after the code that reported the screen
        // change has returned, and is dropped if the controller is gone by then.
        QMetaObject::invokeMethod(this, &NotchController::layout, Qt::QueuedConnection);
    };
    // Without a GUI application the cast gives null and no screens are watched, while the
    // visibility rule below still applies.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        connect(app, &QGuiApplication::screenAdded, this, [this, relayout](QScreen* screen) {
            watchScreen(screen);
            relayout();
        });
        connect(app, &QGuiApplication::screenRemoved, this, relayout);
        connect(app, &QGuiApplication::primaryScreenChanged, this, relayout);
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
    }
    // The signal tells only of later changes, so a séance that is already under way is picked up
    // here.
    applyVisibility();
    // The state may change several times before the rule runs; it reads the latest, so nothing is lost.
    connect(&m_seance, &Seance::stateChanged, this, &NotchController::applyVisibility, Qt::QueuedConnection);
}

void NotchController::watchScreen(QScreen* screen) {
    auto relayout = [this] {
        QMetaObject::invokeMethod(this, &NotchController::layout, Qt::QueuedConnection);
    };
    connect(screen, &QScreen::geometryChanged, this, relayout);
    connect(screen, &QScreen::availableGeometryChanged, this, relayout);
}

void NotchController::applyVisibility() {
    const SeanceState state = m_seance.state();
    if (state.is(C::listening) || state.is(C::preparing))
        show();
    else
        hide();
}

std::optional<int> NotchController::pickScreen(const QList<Screen>& screens, std::optional<int> main) {
    // A housing wins over the main screen: with insets 0, 32 and 0 and main screen 0, the result
    // is 1.
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (screens[i].topInset > 0)
            return int(i);
    // The list and the main index come from two separate functions, so the index is checked
    // against the list before it is used.
    if (main && *main >= 0 && *main < screens.size())
        return main;
    return std::nullopt;
}

std::optional<NotchController::Screen> NotchController::chosenScreen() const {
    // Both functions are asked again for each layout, so no screen data is kept that could go
    // stale.
    const QList<Screen> screens = m_screens ? m_screens() : QList<Screen>();
    const auto index = pickScreen(screens, m_main ? m_main() : std::nullopt);
    if (!index)
        return std::nullopt;
    return screens[*index];
}

void NotchController::measure(const Screen& screen, NotchModel& model) {
    if (screen.topInset > 0) {
        // The housing is what the side areas leave of the frame, but at least 160. A frame 1512
        // wide with 656 on each side gives 200, with its middle at 656 + 100 = 756, counted from
        // the screen's left edge.
        const double width = std::max(160.0, screen.frame.width() - screen.auxLeft - screen.auxRight);
        model.setNotchWidth(width);
        model.setNotchHeight(screen.topInset);
        model.setMidX(screen.auxLeft + width / 2);
        model.setHasNotch(true);
    } else {
        model.setNotchWidth(0);
        model.setNotchHeight(0);
        model.setMidX(screen.frame.width() / 2.0);
        model.setHasNotch(false);
    }
}

QRect NotchController::panelFrame(const Screen& screen, const NotchModel& model) {
    const QSizeF size = model.expanded() ? model.expandedSize() : model.collapsedSize();
    // Hanging from the housing, or 6 points under the panels at the top of the screen.
    const double top = screen.topInset > 0 ? screen.frame.top() : screen.available.top() + 6;
    // The model's middle is relative to the screen, so the frame's left is added. A screen at
    // 1920, 1920 wide, without a housing and with its free area starting at 30, puts the closed
    // pill at 1920 + 960 - 66 = 2814, 36.
    const double x = screen.frame.left() + model.midX() - size.width() / 2;
    return QRect(int(std::lround(x)), int(std::lround(top)), int(std::lround(size.width())),
                 int(std::lround(size.height())));
}

void NotchController::layout() {
    if (!m_panel)
        return;
    const auto screen = chosenScreen();
    // Without a screen to use, the panel keeps its last geometry.
    if (!screen)
        return;
    // Measuring comes first because panelFrame() reads the sizes and the middle from the model.
    measure(*screen, m_model);
    m_panel->setGeometry(panelFrame(*screen, m_model));
}

NotchPanel* NotchController::makePanel() {
    auto* panel = new NotchPanel(m_model, m_seance);
    // The callback holds a bare pointer to the controller, which is sound because the destructor
    // deletes the panel.
    panel->onHover = [this](bool entered) { hover(entered); };
    connect(panel->pill(), &NotchPillView::openRequested, this, &NotchController::openSeanceScreen);
    // A second call replaces the earlier panel; on the first call the pointer is null and nothing
    // is deleted.
    delete m_panel.data();
    m_panel = panel;
    return panel;
}

void NotchController::show() {
    if (!m_panel)
        makePanel();
    // Both flags are reset before layout(), so the window gets the closed size and the pill
    // appears closed without an animation.
    m_model.setExpanded(false);
    m_model.setOpen(false, false);
    layout();
    m_panel->show();
    m_panel->raise();
}

void NotchController::hide() {
    // A pending shrink has no purpose once the window is hidden, as the model is set to the small
    // size right here.
    if (m_collapse) {
        m_clock->cancel(*m_collapse);
        m_collapse.reset();
    }
    if (m_panel)
        m_panel->hide();
    m_model.setExpanded(false);
}

bool NotchController::isShown() const {
    return m_panel && m_panel->isVisible();
}

void NotchController::hover(bool entered) {
    // Either direction cancels a pending shrink. A pointer that returns after 200 ms finds the
    // window still large, and only the drawing opens again.
    if (m_collapse) {
        m_clock->cancel(*m_collapse);
        m_collapse.reset();
    }
    if (entered) {
        if (!m_model.expanded()) {
            // The window grows before the pill starts to open, so the opening shape has room from
            // its first frame.
            m_model.setExpanded(true);
            layout();
        }
        m_model.setOpen(true);
        return;
    }
    // On leaving the order is reversed: the drawing closes first, and the window keeps its size
    // for 350 ms so that the closing shape is not cut off.
    m_model.setOpen(false);
    QPointer<NotchController> self(this);
    m_collapse = m_clock->schedule(350, [self] {
        if (!self)
            return;
        // The handle has fired and is cleared, so collapsePending() is false again and nobody
        // cancels a spent handle.
        self->m_collapse.reset();
        self->m_model.setExpanded(false);
        self->layout();
    });
}

void NotchController::openSeanceScreen() {
    // The place is set before the window is brought up, so the main window opens on the séance.
    if (m_app)
        m_app->setPlace(Place::seance());
    if (m_openMain)
        m_openMain();
}

} // namespace nolvar

#include "moc_NotchController.cpp"
