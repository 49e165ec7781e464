#include "shell/MainWindow.h"

#include "client/AppInfo.h"
#include "design/AccessibleRole.h"
#include "design/BrandMark.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "platform/x11/X11Windows.h"
#include "session/AppModel.h"
#include "session/Updater.h"
#include "shell/RootView.h"
#include "shell/ServicePages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace nolvar {

namespace {

// Set on a question taken away because its reason is gone: neither of its answers runs.
const char* const withdrawnProperty = "nolvarWithdrawn";

// What the About box says of the app: what it is for and its version.
QStringList aboutLines() {
    return {QStringLiteral("Your assistant for the working day."),
            QStringLiteral("Version %1").arg(appVersionLabel())};
}

// The About box's body: the mark, the name and its lines.
QWidget* aboutBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, Spacing::sm, 0, 0);
    column->setSpacing(Spacing::md);
    column->addWidget(new Mark(48), 0, Qt::AlignHCenter);
    auto* name = new BrandLabel(QStringLiteral("Nolvar"), BrandText{TextStep::xl, true});
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    for (const QString& line : aboutLines()) {
        auto* label = new TokenLabel(line, systemFont(13), Palette::textMuted);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        setAccessibleRole(label, QAccessible::StaticText);
        column->addWidget(label);
    }
    return body;
}

// Runs `then` once, as `window` is first exposed (mapped, on X11), and goes.
class OnExposed : public QObject {
public:
    OnExposed(QWindow* window, std::function<void()> then) : QObject(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // After the toolkit has handled the map, its own activation first.
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

MainWindow::MainWindow(AppModel& app, PlaceScreens& screens, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_screens(screens) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Nolvar"));
    resize(defaultSize);
    buildMenus();
    connect(&app.commands(), &Commands::signOutRequested, this, &MainWindow::signOut);
    connect(&app, &AppModel::waitingChanged, this, &MainWindow::withdrawLeaveQuestion);
    connect(&app, &AppModel::quitWaitsChanged, this, &MainWindow::showQuitWait);
    setMinimumSize(minimumContentSize.width(), minimumContentSize.height() + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    // The content goes after the window has stopped being one: its dialogs closing then tell no one.
    if (DialogHost* host = dialogHost())
        disconnect(host, nullptr, this, nullptr);
}

QAction* MainWindow::action(const QString& name) const {
    return findChild<QAction*>(name);
}

void MainWindow::buildMenus() {
    auto add = [this](QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys,
                      auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    auto newChat = [this] { m_app.setPlace(Place::chat(), {PlaceRequest::newChat()}); };

    // The Linux desktop's layout: no menu named after the app; its settings and Quit close the File menu,
    // updates and "About Nolvar" sit in Help.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // One row, two keys: the menu shows the first.
    QAction* newChatAction = add(file, QStringLiteral("new-chat"), QStringLiteral("New chat"),
                                 QKeySequence(QStringLiteral("Ctrl+N")), newChat);
    newChatAction->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+N")), QKeySequence(QStringLiteral("Ctrl+Shift+O"))});
    add(file, QStringLiteral("search"), QStringLiteral("Search"), QKeySequence(QStringLiteral("Ctrl+K")),
        [this] {
            // The palette opens on top of the screen, so never under a dialog.
            const DialogHost* host = dialogHost();
            if (!host || host->entries().isEmpty())
                m_app.commands().search();
        });
    file->addSeparator();
    add(file, QStringLiteral("settings"), QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")),
        [this] {
            m_app.setPlace(Place::settings(QStringLiteral("account")));
            open();
        });
    file->addSeparator();
    add(file, QStringLiteral("quit"), QStringLiteral("Quit Nolvar"), QKeySequence(QStringLiteral("Ctrl+Q")),
        [this] { quit(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("help"), QStringLiteral("Help and tips"), QKeySequence(),
        [this] { openServicePage(m_app, QStringLiteral("/tips")); });
    Updater& updater = Updater::shared();
    if (updater.hasController()) {
        QAction* check = add(help, QStringLiteral("check-for-updates"), QStringLiteral("Check for updates…"),
                             QKeySequence(), [this] { checkForUpdates(); });
        check->setEnabled(updater.canCheck());
        connect(&updater, &Updater::canCheckChanged, check, &QAction::setEnabled);
    }
    help->addSeparator();
    add(help, QStringLiteral("about"), QStringLiteral("About Nolvar"), QKeySequence(),
        [this] { showAbout(); });
}

DialogHost* MainWindow::dialogHost() const {
    return m_root ? DialogHost::of(m_root) : nullptr;
}

bool MainWindow::holdsDialogChanges() const {
    const DialogHost* host = dialogHost();
    return (host && host->holdsChanges()) || HeldInput::shared().heldIn(m_root);
}

void MainWindow::showHeldInput() {
    open();
    const DialogHost* host = dialogHost();
    const bool dialogHolds = host && host->holdsChanges();
    QWidget* field = HeldInput::shared().heldIn(m_root);
    // A field edited in place leaves the screen open to clicks. The keys go back to it first, from whatever
    // a click gave them to, so that keeping it keeps them there.
    if (field && !field->hasFocus() && (!host || host->entries().isEmpty()))
        field->setFocus(Qt::OtherFocusReason);
    // A request for the place shown leaves nothing waiting: there is nothing to leave the edit for.
    if ((!dialogHolds && !field) || !m_app.userWaits())
        return;
    // A question guarding what was typed is the question already: taken, the change follows; declined, the
    // change is dropped.
    if (host && !host->entries().isEmpty() && host->entries().last().holdsInput)
        return;
    if (m_leaveQuestion && m_leaveQuestion->isPresented())
        return;
    // The user says whether to leave what holds their input: a dialog holding what they typed or picked, and
    // every field holding what was typed.
    auto leave = [this] {
        if (DialogHost* shown = dialogHost())
            shown->giveUpChanges();
        HeldInput::shared().giveUpIn(m_root);
        m_app.leaveForWaiting();
    };
    auto stay = [this] { m_app.dropWaitingPlace(); };
    ask(m_leaveQuestion, QStringLiteral("Leave your edit?"), QStringLiteral("Keep editing"),
        QStringLiteral("Leave"), leave, stay);
}

void MainWindow::withdrawLeaveQuestion() {
    // The question goes with its reason: the change it asked about was dropped or has happened.
    if (!m_leaveQuestion || !m_leaveQuestion->isPresented() || m_app.userWaits())
        return;
    m_leaveQuestion->setProperty(withdrawnProperty, true);
    m_leaveQuestion->dismiss();
}

void MainWindow::quit() {
    if (m_app.quitWaits()) {
        showQuitWait();
        return;
    }
    if (!holdsDialogChanges()) {
        quitting();
        return;
    }
    open();
    ask(m_quitQuestion, QStringLiteral("Quit and lose what you typed?"), QStringLiteral("Cancel"),
        QStringLiteral("Quit"), [this] { quitting(); });
}

QCoro::Task<> MainWindow::quitting() {
    QPointer<MainWindow> self(this);
    auto quit = m_app.quit();
    const bool quits = co_await std::move(quit);
    // A change failed on the way (its failure is said on this window), or a quit already waits for the
    // changes (and says so there): the user sees why the app is still here.
    if (self && !quits)
        open();
}

void MainWindow::showQuitWait() {
    if (!m_app.quitWaits()) {
        // Over: the app ends, or stays with what failed said.
        if (m_quitWait && m_quitWait->isPresented()) {
            m_quitWait->setProperty(withdrawnProperty, true);
            m_quitWait->dismiss();
        }
        return;
    }
    // Wherever the Quit came from (the tray with the window closed too), the wait shows.
    open();
    if (m_quitWait) {
        m_quitWait->present();
        return;
    }
    // A wait over the window: it holds the keys and the scrim takes the clicks, so nothing is typed into a
    // page that the app is about to leave. The keys stay on the wait itself, not on "Keep Nolvar open": a
    // Space typed on as it opens would call the Quit off unsaid.
    auto* keep =
        new MButton(QStringLiteral("Keep Nolvar open"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* anyway =
        new MButton(QStringLiteral("Quit anyway"), nullptr, ButtonVariant::danger, ControlSize::md);
    anyway->hide();
    m_quitAnyway = anyway;
    m_quitWait = new Dialog(m_root, QStringLiteral("Nolvar quits once your changes are saved"),
                            QStringLiteral("Typing waits until then, so that nothing you type now is lost."),
                            false, nullptr, {keep, anyway});
    Dialog* shown = m_quitWait;
    shown->setWait(true);
    auto gaveUp = std::make_shared<bool>(false);
    connect(keep, &QAbstractButton::clicked, shown, &Dialog::dismiss);
    connect(anyway, &QAbstractButton::clicked, shown, [shown, gaveUp] {
        *gaveUp = true;
        shown->dismiss();
    });
    connect(shown, &Dialog::presentedChanged, this, [this, shown, gaveUp](bool presented) {
        if (presented)
            return;
        if (m_quitWait == shown)
            m_quitWait = nullptr;
        shown->deleteLater();
        if (shown->property(withdrawnProperty).toBool())
            return;
        // Closed by the user: Quit anyway ends now; any other way calls the Quit off.
        if (*gaveUp)
            m_app.quitNow();
        else
            m_app.keepRunning();
    });
    QTimer::singleShot(quitAnywayAfterMs, shown, [this] { offerQuitAnyway(); });
    shown->present();
}

void MainWindow::offerQuitAnyway() {
    if (!m_quitWait || !m_quitAnyway || !m_app.quitWaits())
        return;
    QStringList names = m_app.writes().namesUnderWay();
    QString lost;
    if (names.isEmpty()) {
        lost = QStringLiteral("Your changes are still on their way to the service. Quit anyway and they are "
                              "lost.");
    } else {
        if (m_app.writes().unnamedUnderWay())
            names.append(QStringLiteral("other changes"));
        const QString last = names.takeLast();
        const QString listed =
            names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        const bool one = names.isEmpty() && last != QStringLiteral("other changes");
        lost = QStringLiteral("Still on its way to the service: ") + listed +
               QStringLiteral(". Quit anyway and ") +
               (one ? QStringLiteral("it is") : QStringLiteral("they are")) + QStringLiteral(" lost.");
    }
    DialogCard* card = m_quitWait->card();
    if (card && card->descriptionLabel()) {
        card->descriptionLabel()->setText(lost);
        card->setExplanation(lost);
    }
    m_quitAnyway->show();
}

void MainWindow::signOut() {
    // The sign-out under way says so already; a second press asks nothing and starts nothing.
    if (m_app.signingOut())
        return;
    if (!holdsDialogChanges()) {
        m_app.signOut();
        return;
    }
    open();
    ask(m_signOutQuestion, QStringLiteral("Sign out and lose what you typed?"), QStringLiteral("Cancel"),
        QStringLiteral("Sign out"), [this] { m_app.signOut(); });
}

void MainWindow::ask(QPointer<Dialog>& question, const QString& title, const QString& keep,
                     const QString& lose, std::function<void()> lost, std::function<void()> kept) {
    if (question) {
        question->present();
        return;
    }
    // The button that keeps comes first, so the question opens with the keys on it and Return keeps.
    auto* keepButton = new MButton(keep, nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* loseButton = new MButton(lose, nullptr, ButtonVariant::danger, ControlSize::md);
    question = new Dialog(m_root, title, heldInputLost(), false, nullptr, {keepButton, loseButton});
    Dialog* shown = question;
    // Kept, the keys go back to the field that holds what was typed, wherever the question was asked from;
    // left, they stay with what asked.
    shown->setKeysBack(HeldInput::shared().heldIn(m_root));
    auto chosen = std::make_shared<bool>(false);
    connect(keepButton, &QAbstractButton::clicked, shown, &Dialog::dismiss);
    connect(loseButton, &QAbstractButton::clicked, shown, [shown, chosen] {
        *chosen = true;
        shown->take();
    });
    // Escape, the scrim and the close button keep, as the first button does.
    // Answered, it is done with: the next time asks afresh, even before it is deleted.
    QPointer<Dialog>* slot = &question;
    connect(shown, &Dialog::presentedChanged, this,
            [this, slot, shown, chosen, lost = std::move(lost), kept = std::move(kept)](bool presented) {
                if (presented)
                    return;
                if (*slot == shown)
                    *slot = nullptr;
                shown->deleteLater();
                if (shown->property(withdrawnProperty).toBool())
                    return;
                if (*chosen) {
                    lost();
                    return;
                }
                if (kept)
                    kept();
            });
    shown->present();
}

QString MainWindow::heldInputLost() const {
    QStringList names;
    if (const DialogHost* host = dialogHost())
        names = host->heldNames();
    for (const QWidget* field : HeldInput::shared().allHeldIn(m_root)) {
        const QString name = TypedInput::nameOf(field);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return QStringLiteral("What you typed here is not saved and will be lost.");
    for (QString& name : names)
        name = QStringLiteral("“") + name + QStringLiteral("”");
    const QString last = names.takeLast();
    const QString listed =
        names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("What you changed in ") + listed +
           QStringLiteral(" is not saved and will be lost.");
}

void MainWindow::showAbout() {
    if (!m_root)
        return;
    if (m_about) {
        m_about->present();
        return;
    }
    auto* ok = new MButton(QStringLiteral("OK"), nullptr, ButtonVariant::primary, ControlSize::md);
    m_about = new Dialog(m_root, QStringLiteral("About Nolvar"), std::nullopt, false, aboutBody(), {ok});
    Dialog* about = m_about;
    // Its body says what the app is: a reader hears that with the title.
    about->card()->setExplanation(aboutLines().join(QLatin1Char(' ')));
    connect(ok, &QAbstractButton::clicked, about, &Dialog::dismiss);
    connect(about, &Dialog::presentedChanged, about, [about](bool presented) {
        if (!presented)
            about->deleteLater();
    });
    about->present();
}

void MainWindow::checkForUpdates() {
    [](QPointer<MainWindow> self, QPointer<AppModel> app, PageOpener browser) -> QCoro::Task<> {
        auto check = Updater::shared().checkForUpdates(std::move(browser));
        const Updater::Outcome outcome = co_await std::move(check);
        if (app && outcome == Updater::Outcome::noBrowser)
            app->toasts().present(describe(Door::Refusal::noBrowser), true);
        if (!self)
            co_return;
        if (outcome == Updater::Outcome::upToDate)
            QMessageBox::information(self, QStringLiteral("Nolvar"), QStringLiteral("Nolvar is up to date."));
        else if (outcome == Updater::Outcome::failed)
            QMessageBox::information(self, QStringLiteral("Nolvar"),
                                     QStringLiteral("We couldn't check for updates. Try again later."));
    }(QPointer<MainWindow>(this), QPointer<AppModel>(&m_app), m_app.pageOpener());
}

void MainWindow::buildContent() {
    m_root = new RootView(m_app, m_screens);
    m_root->setFullScreen(isFullScreen());
    setCentralWidget(m_root);
    if (DialogHost* host = dialogHost()) {
        connect(host, &DialogHost::entriesChanged, this, &MainWindow::dialogsChanged);
        // A change that waited for a question guarding the user's input goes with the question declined.
        connect(host, &DialogHost::guardDeclined, this, [this] { m_app.dropWaitingPlace(); });
    }
    emit contentShown();
}

void MainWindow::open(const DesktopActivation& activation) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QByteArray startupId = x11 ? activation.startupId : QByteArray();
    if (!startupId.isEmpty())
        X11Windows::carryStartupId(quint32(winId()), startupId);
    // Qt's Wayland window hands the token to the compositor as it next asks to be activated.
    if (!x11 && !activation.xdgToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activation.xdgToken);
    if (!isVisible())
        show();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (startupId.isEmpty())
        return;
    // The window manager activates only a mapped window: at once when it is, else once it shows.
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    if (handle->isExposed()) {
        X11Windows::activateForLaunch(quint32(winId()), startupId);
        return;
    }
    auto* mapped = new OnExposed(
        handle, [this, startupId] { X11Windows::activateForLaunch(quint32(winId()), startupId); });
    Q_UNUSED(mapped);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!m_root) {
        buildContent();
        // Closed and opened again while a Quit waits: the content made anew takes no typing either.
        if (m_app.quitWaits())
            QTimer::singleShot(0, this, &MainWindow::showQuitWait);
    }
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The app keeps running; the content starts afresh when the window comes back, unless a dialog holds
    // what the user typed: then the window only hides, and comes back with it.
    event->accept();
    if (m_root && !holdsDialogChanges()) {
        // The screens go as on every way out: what saves as it is left saves first.
        m_app.leaveInput();
        RootView* root = m_root;
        m_root = nullptr;
        takeCentralWidget();
        // Still the window's child until its deletion: if the window goes first (the app quitting), the
        // content goes with it, and no screen outlives the model it shows.
        root->setParent(this);
        root->hide();
        root->deleteLater();
        emit dialogsChanged();
    }
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && m_root)
        m_root->setFullScreen(isFullScreen());
    QMainWindow::changeEvent(event);
}

bool MainWindow::focusNextPrevChild(bool next) {
    // A control busy with the user's press keeps the keys rather than handing them to its neighbour.
    return KeysLanding::holdForPress() || QMainWindow::focusNextPrevChild(next);
}

} // namespace nolvar

#include "moc_MainWindow.cpp"
