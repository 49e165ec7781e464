#pragma once

#include "client/Scheduler.h"
#include "seance/screens/NotchModel.h"
#include "seance/screens/NotchPanel.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QScreen>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

class AppModel;
class NotchPanel;
class Seance;

// Puts the pill on screen while the séance prepares or listens, centred at the top of one screen (under its
// top panel; at the camera housing on a screen that reports one), opens it while the pointer is over it and
// shrinks its window 0.35 s after the pointer left. The app makes one over its séance; it lives as long as
// the app.
class NotchController : public QObject {
    Q_OBJECT
public:
    // A screen as the pill sees it: its whole frame and the part that panels leave free (both in global,
    // y-down coordinates), the height of its camera housing (0 without one) and the widths of the areas
    // beside the housing.
    struct Screen {
        QRect frame;
        QRect available;
        double topInset = 0;
        double auxLeft = 0;
        double auxRight = 0;
        friend bool operator==(const Screen&, const Screen&) = default;
    };

    // `clock` times the shrink after the pointer left.
    explicit NotchController(Seance& seance, std::shared_ptr<Scheduler> clock = Scheduler::system(),
                             QObject* parent = nullptr);
    ~NotchController() override;

    // What the pill uses to bring the séance screen forward: the app model (its place becomes the séance)
    // and the action that opens or raises the main window.
    void setReturn(AppModel* app, std::function<void()> openMain);
    // Replaces this computer's screens (for tests): the list, and the index of the main screen or none.
    void setScreens(std::function<QList<Screen>()> screens, std::function<std::optional<int>()> main);

    // Watches the screens and the séance's state; only the first call does anything.
    void start();
    bool isWatching() const { return m_watching; }

    // Measures the chosen screen into the model and places the panel; nothing without a panel or a screen.
    void layout();
    void show();
    void hide();
    NotchPanel* makePanel();
    // The pointer entered (true) or left (false) the pill.
    void hover(bool entered);
    // Brings the séance screen forward in the main window.
    void openSeanceScreen();

    NotchModel& model() { return m_model; }
    NotchPanel* panel() const { return m_panel; }
    bool isShown() const;
    bool collapsePending() const { return m_collapse.has_value(); }

    // The first screen with a camera housing, else the main screen, else none.
    static std::optional<int> pickScreen(const QList<Screen>& screens, std::optional<int> main);
    // The housing's geometry (or the lack of one) of a screen, written into the model.
    static void measure(const Screen& screen, NotchModel& model);
    // The panel's frame on that screen for the model's size state.
    static QRect panelFrame(const Screen& screen, const NotchModel& model);

private:
    void applyVisibility();
    void watchScreen(QScreen* screen);
    std::optional<Screen> chosenScreen() const;

    Seance& m_seance;
    std::shared_ptr<Scheduler> m_clock;
    QPointer<NotchPanel> m_panel;
    bool m_watching = false;
    NotchModel m_model;
    std::optional<Scheduler::Handle> m_collapse;
    QPointer<AppModel> m_app;
    std::function<void()> m_openMain;
    std::function<QList<Screen>()> m_screens;
    std::function<std::optional<int>()> m_main;
};

} // namespace nolvar
