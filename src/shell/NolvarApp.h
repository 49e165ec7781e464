#pragma once

#include "client/Scheduler.h"
#include "platform/SingleInstance.h"
#include "shell/PlaceScreens.h"
#include "shell/ShellHooks.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace nolvar {

class AppModel;
class MainWindow;
class QuitOnSignals;
class TrayMenu;

// The application: one app model for the process, the main window, the tray menu, the hand-off of app
// links and notification taps to the app model, and the desktop session's end as a quit. Each time the main
// window shows its content anew it runs the start-up: the tap and link handlers are installed and what waited
// is replayed (the tap first, then the links in arrival order) and the app model boots.
class NolvarApp : public QObject {
    Q_OBJECT
public:
    // `screens` make the screens of the places; the shell's empty pages when none.
    explicit NolvarApp(std::shared_ptr<Scheduler> toastClock = Scheduler::system(),
                       std::unique_ptr<PlaceScreens> screens = nullptr, QObject* parent = nullptr);
    ~NolvarApp() override;

    AppModel& model() const { return *m_model; }
    MainWindow& window() const { return *m_window; }
    TrayMenu& tray() const { return *m_tray; }
    ShellHooks& hooks() { return m_hooks; }
    PlaceScreens& screens() const { return *m_screens; }

    // Opens the main window or brings it forward, with the desktop's activation of a later launch.
    void openMain(const DesktopActivation& activation = {});
    // A link given to this process (at launch or by a later launch, with its desktop activation): a sign-in
    // or connector callback goes to the flow that waits for it, and the window comes forward from behind
    // the browser; any other link to the app's link handling, which opens the window.
    void receiveLink(const QString& link, const DesktopActivation& activation = {});
    // A tap on one of the app's notifications.
    void receiveTap(const QString& action, const QVariantMap& userInfo);

    // How many start-ups have finished their boot; for tests.
    int bootsFinished() const { return m_boots; }

signals:
    void bootFinished();

private:
    void startUp();
    void routeLink(const QString& link);

    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PlaceScreens> m_screens;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<TrayMenu> m_tray;
    // The desktop session's end (SIGTERM) quits as Quit does, with nobody there to answer a question.
    std::unique_ptr<QuitOnSignals> m_sessionEnd;
    ShellHooks m_hooks;
    // The desktop's activation of the later launch whose link waits to be handled.
    DesktopActivation m_linkActivation;
    int m_boots = 0;
};

} // namespace nolvar
