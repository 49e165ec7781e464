#pragma once

#include "design/Dialog.h"
#include "platform/SingleInstance.h"
#include "shell/RootView.h"

#include <QCoroTask>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;

namespace nolvar {

class AppModel;
class MButton;
class RootView;
class PlaceScreens;

// The main window "main", titled "Nolvar": 1180 × 780 at first, at least 820 × 560. Closing it hides it
// and drops its content; showing it again makes the content anew (and the app runs its start-up again).
// While a dialog holds what the user typed, closing only hides it: it opens again with the dialog and its
// text, and quitting or signing out asks first.
// Its menu bar holds the commands with their shortcuts: New chat (Ctrl+N, Ctrl+Shift+O), Search (Ctrl+K),
// Settings… (Ctrl+,), Check for updates…, Help and tips, Quit Nolvar (Ctrl+Q). The commands that change the
// place wait, as every change of place does, while something holds the user's input. Search never opens
// the palette under a dialog.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppModel& app, PlaceScreens& screens, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr QSize defaultSize{1180, 780};
    static constexpr QSize minimumContentSize{820, 560};

    // The content while the window is shown; none while it is closed.
    RootView* root() const { return m_root; }
    // Shows the window (making its content when it has none), raises it and asks for the focus, with the
    // desktop's activation of the launch that asked for it when there is one, which lets it come in front of
    // the program that has the keys (the browser after a sign-in).
    void open(const DesktopActivation& activation = {});

    QAction* action(const QString& name) const;
    // The About box while it is open; null otherwise.
    Dialog* aboutBox() const { return m_about; }
    // Whether something in the window holds the user's input: a dialog holding what the user typed, picked
    // or switched in it (or guarding what was typed or asked), or a field edited in place.
    bool holdsDialogChanges() const;
    // Ends the app through the app model's quit (which saves what saves as it is left first): at once,
    // unless something holds what the user typed; then the window comes forward and asks "Quit and lose
    // what you typed?", with the keys on Cancel. While the Quit waits for the changes under way, the window
    // comes forward and takes no typing, and says so; after `quitAnywayAfterMs` it offers to quit anyway,
    // naming what would be lost, and "Keep Nolvar open" (or Escape) calls the Quit off. When a change it
    // waits for fails, the app stays and the window comes forward, its failure said. A Quit while one
    // waits brings the wait forward.
    void quit();
    static constexpr int quitAnywayAfterMs = 3000;
    // The wait of the user's Quit while it shows; null otherwise.
    Dialog* quitWait() const { return m_quitWait; }
    // Signs out, as every sign-out the user asks for does: at once, unless something holds what the user
    // typed; then the window comes forward and asks "Sign out and lose what you typed?", with the keys on
    // Cancel. Nothing while a sign-out is under way.
    void signOut();
    // Brings the window forward where the user's input is held, as a change of place waits for it. A
    // question guarding the input settles the change by its answer; a dialog holding what was typed or
    // picked, or a field edited in place, asks "Leave your edit?", with the keys on "Keep editing", which
    // drops the change, and "Leave", which gives the dialog and the edit up and lets the change happen. The
    // question goes with its reason, when the change happens or is dropped another way.
    void showHeldInput();

signals:
    // The content was made anew: run the start-up.
    void contentShown();
    // The window's dialogs came or went, or its content with them.
    void dialogsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> quitting();
    // Shows the wait of the user's Quit while the app model says it waits, and takes it away after.
    void showQuitWait();
    // Says what the Quit still waits for and offers to give it up.
    void offerQuitAnyway();
    void buildContent();
    void buildMenus();
    void checkForUpdates();
    void showAbout();
    DialogHost* dialogHost() const;
    // Asks `title` before what the user typed is lost, once at a time in `question`, saying what would be
    // lost: `keep` first, with the keys (Return, Escape, the scrim and the close button keep too), then
    // `lose`, which runs `lost`. Keeping runs `kept` and gives the keys back to a field edited in place.
    void ask(QPointer<Dialog>& question, const QString& title, const QString& keep, const QString& lose,
             std::function<void()> lost, std::function<void()> kept = {});
    // What would be lost of what holds the user's input, in a sentence.
    QString heldInputLost() const;
    void withdrawLeaveQuestion();

    AppModel& m_app;
    PlaceScreens& m_screens;
    QPointer<RootView> m_root;
    QPointer<Dialog> m_about;
    QPointer<Dialog> m_quitQuestion;
    QPointer<Dialog> m_signOutQuestion;
    QPointer<Dialog> m_leaveQuestion;
    QPointer<Dialog> m_quitWait;
    QPointer<MButton> m_quitAnyway;
};

} // namespace nolvar
