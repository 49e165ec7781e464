#pragma once

// The app's real main window on a real X server, driven as a person drives it: a fixture that starts the
// app against a service (the scripted stand-in or nolvar-service in process), waits until it is signed in
// and shows the main view, and the clicks, menu picks, typing, waits and screenshots display tests share.
//
// Adopting it: derive from StandInWindowFixture (scripted replies) or ServiceWindowFixture (nolvar-service
// with its SQLite state); in SetUp call the base SetUp, add routes or rows, then startApp(). Screenshots go
// to <build>/screenshots/<place>/ (nolvar_add_display_test defines NOLVAR_SCREENSHOTS_ROOT).

#include "app/AppEngines.h"
#include "ask/model/ChatDrafts.h"
#include "client/API.h"
#include "client/TokenStore.h"
#include "client/Track.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/RailRow.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "service/standin/StandIn.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "session/Toasts.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"

#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/BrowserPlayer.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"
#include "support/MenuPick.h"
#include "support/ShellProfile.h"
#include "support/Xdotool.h"
#include <QPointer>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#ifndef NOLVAR_SCREENSHOTS_ROOT
#define NOLVAR_SCREENSHOTS_ROOT "screenshots"
#endif

namespace nolvar::test {

// ---- A person's hands ------------------------------------------------------------------------------------

// Shown, laid out and enabled: what a person can click.
inline bool readyToClick(const QWidget* widget) {
    return widget->isVisible() && !widget->size().isEmpty() && widget->isEnabled();
}

// Gives `control` the keys as Tab would, a key having been pressed since the pointer was used.
inline void keysInto(QWidget* control) {
    ASSERT_TRUE(control);
    ASSERT_TRUE(spinUntil([&] { return readyToClick(control); })) << "never shown";
    QTest::keyClick(control, Qt::Key_Shift);
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return control->hasFocus(); }));
}

// Clicks the middle of a widget once it is shown and laid out; it must be enabled. A page rebuilt after a
// reload shows and enables its new widgets a moment later, so both are waited for.
inline void click(QWidget* shown, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_TRUE(shown);
    // The widget may be replaced while waited for: say so rather than touch it.
    QPointer<QWidget> widget(shown);
    spinUntil([&] { return !widget || readyToClick(widget); });
    ASSERT_TRUE(widget) << "the widget was replaced before it could be clicked";
    ASSERT_TRUE(widget->isVisible() && !widget->size().isEmpty())
        << widget->metaObject()->className() << " " << widget->accessibleName().toStdString();
    ASSERT_TRUE(widget->isEnabled()) << widget->metaObject()->className() << " "
                                     << widget->accessibleName().toStdString();
    QTest::mouseClick(widget, button, {}, widget->rect().center());
}

// Clicks the widget that `find` gives once it is shown, laid out and enabled, as click() does, asking
// `find` again each time: a reload may replace the widget while it is waited for.
inline void clickFound(const std::function<QWidget*()>& find, const std::string& what = "the control") {
    QWidget* ready = nullptr;
    spinUntil([&] {
        QWidget* widget = find();
        ready = widget && readyToClick(widget) ? widget : nullptr;
        return ready != nullptr;
    });
    ASSERT_TRUE(ready) << what << " never showed ready to click";
    click(ready);
}

// Whether a measurement has something to show: a missing one never counts as settled.
template <typename T> bool measured(const T&) {
    return true;
}
template <typename T> bool measured(const std::optional<T>& value) {
    return value.has_value();
}

// Waits until `measure` has given the same value for a moment, running the posted layouts meanwhile: a
// position or a size taken then is where the widget is drawn, not where it stood before a layout moved it.
// Gives the value it settled on; none when it kept changing (or, for an optional, stayed empty).
template <typename Measure> auto settled(Measure measure, int limitMs = patientMs) {
    using Value = std::decay_t<decltype(measure())>;
    std::optional<Value> last;
    QElapsedTimer still;
    const bool held = spinUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            Value now = measure();
            if (!measured(now) || !last || !(*last == now)) {
                last = std::move(now);
                still.start();
                return false;
            }
            return still.elapsed() >= 60;
        },
        limitMs);
    return held ? last : std::nullopt;
}

// Scrolls each scroll area that holds `widget`, the innermost first, so that `part` (in the widget's
// coordinates) is in view.
inline void scrollIntoView(QWidget* widget, const QRect& part) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || (area->widget() != widget && !area->widget()->isAncestorOf(widget)))
            continue;
        const QPoint centre = widget->mapTo(area->widget(), part.center());
        area->ensureVisible(centre.x(), centre.y(), part.width() / 2 + 1, part.height() / 2 + 1);
    }
}

// Where on the screen `part` of `widget` (all of it without a part) has its middle: measured after the part
// is scrolled into view and the layout it depends on has run, once it holds still in sight. None when it is
// not shown in time.
inline std::optional<QPoint> pointOver(QWidget* widget, const std::function<QRect()>& part = {},
                                       int limitMs = patientMs) {
    // A page built again deletes its controls: one gone while it is awaited is not in view.
    const QPointer<QWidget> alive(widget);
    const auto local = [&] { return part ? part() : widget->rect(); };
    const std::optional<std::optional<QPoint>> at = settled(
        [&]() -> std::optional<QPoint> {
            if (!alive || !widget->isVisible() || local().isEmpty())
                return std::nullopt;
            scrollIntoView(widget, local());
            // Not yet where the scroll areas show it: their range follows the content a layout later.
            const QPoint centre = local().center();
            for (QWidget* holder = widget; holder;
                 holder = holder->isWindow() ? nullptr : holder->parentWidget())
                if (!holder->rect().contains(widget->mapTo(holder, centre)))
                    return std::nullopt;
            return widget->mapToGlobal(local().center());
        },
        limitMs);
    return at ? *at : std::nullopt;
}

// Why `widget` is not where a pointer could reach it, for a failure's message.
inline std::string notInViewBecause(QWidget* widget) {
    if (!widget->window()->isVisible())
        return ": its window is hidden";
    for (QWidget* holder = widget; holder; holder = holder->isWindow() ? nullptr : holder->parentWidget()) {
        if (holder->isHidden())
            return std::string(": ") + holder->metaObject()->className() + " is hidden";
        if (!holder->rect().contains(widget->mapTo(holder, widget->rect().center())))
            return std::string(": outside ") + holder->metaObject()->className() + " " +
                   holder->objectName().toStdString();
    }
    return ": it kept moving";
}

// Moves the pointer over `part` of `widget` (all of it without a part) as a person does, and waits until
// `hovered` holds; false when it does not, or when something else lies over the part. Until the hover comes
// the part is measured and the pointer moved again: a reload or a layout can take the hover from under a
// pointer that stands still, and a move to where the pointer already is brings no event, so every other try
// lands a point aside.
inline bool hoverOver(QWidget* widget, const std::function<QRect()>& part,
                      const std::function<bool()>& hovered, int limitMs = patientMs) {
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return int(std::max<qint64>(0, limitMs - clock.elapsed())); };
    for (int attempt = 0; left() > 0; ++attempt) {
        const std::optional<QPoint> at = pointOver(widget, part, left());
        if (!at)
            break;
        QWidget* under = QApplication::widgetAt(*at);
        if (under != widget && !widget->isAncestorOf(under)) {
            spinUntil([] { return false; }, std::min(100, left()));
            continue;
        }
        QTest::mouseMove(widget, widget->mapFromGlobal(*at + QPoint(attempt % 2, attempt % 2)));
        if (spinUntil(hovered, std::min(2000, left())))
            return true;
    }
    return hovered();
}

// Clicks `part` of `widget` (its middle without a part) once it is scrolled into view and laid out, where it
// is then.
inline void clickOn(QWidget* widget, const std::function<QRect()>& part,
                    Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_TRUE(widget);
    const std::optional<QPoint> at = pointOver(widget, part);
    ASSERT_TRUE(at) << widget->metaObject()->className() << " " << widget->accessibleName().toStdString()
                    << " is not in view" << notInViewBecause(widget);
    QTest::mouseClick(widget, button, {}, widget->mapFromGlobal(*at));
}

// Clicks `part` of `widget` (its middle without a part) through the X server, as a person's pointer does,
// once it holds still in view.
inline void clickThroughServer(QWidget* widget, const std::function<QRect()>& part = {}) {
    ASSERT_TRUE(widget);
    const std::optional<QPoint> at = pointOver(widget, part);
    ASSERT_TRUE(at) << widget->metaObject()->className() << " " << widget->accessibleName().toStdString()
                    << " is not in view";
    ASSERT_TRUE(sendInput({QStringLiteral("mousemove"), QString::number(at->x()), QString::number(at->y()),
                           QStringLiteral("click"), QStringLiteral("1")}));
}

// Whether the screen shows `window` as it draws itself: what another program grabs from the screen there is
// the window's own picture, not what lay there before it was painted.
inline bool drawnOnScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QImage onScreen = window->screen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return onScreen == drawn;
}

// The menu that has just opened (the active popup, or any shown top-level menu); null when none opens in
// time.
inline QMenu* openedMenu(int limitMs = patientMs) {
    QMenu* found = nullptr;
    spinUntil(
        [&] {
            found = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (found && found->isVisible())
                return true;
            found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                    found = menu;
            return found != nullptr;
        },
        limitMs);
    return found;
}

// Opens a select field's menu through the face inside the field, which takes the click, and returns it.
inline QMenu* openMenuOf(QWidget* field) {
    click(field->findChild<QAbstractButton*>());
    return openedMenu();
}

// Clicks the entry `text` of the menu that has just opened and waits for the menu to close.
inline void pick(const QString& text) {
    QMenu* menu = openedMenu();
    ASSERT_TRUE(menu) << "no menu for " << text.toStdString();
    pick(menu, text);
}

// Types into a line edit as a person does: click, select what is there, type over it.
inline void typeInto(QLineEdit* edit, const QString& text) {
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// The first shown widget of type T under `root` that `match` accepts (any, without `match`).
template <typename T> T* shownChild(QWidget* root, const std::function<bool(T*)>& match = {}) {
    for (T* w : root->findChildren<T*>())
        if (w->isVisible() && (!match || match(w)))
            return w;
    return nullptr;
}

// The folder of a place's screenshots, <screenshots>/<place>, made if missing.
inline QString shotFolder(const QString& place) {
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(place);
    QDir().mkpath(folder);
    return folder;
}

// Saves a picture of `widget` as <screenshots>/<place>/<file> (<screenshots>/<file> when `place` is empty),
// after `settleMs` for fades and rises.
inline void saveShot(QWidget* widget, const QString& place, const QString& file, int settleMs = 0) {
    const QString folder = shotFolder(place);
    if (settleMs > 0)
        QTest::qWait(settleMs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(file))) << file.toStdString();
}

// A panel as it looks on a desktop: over a plain backdrop, so its transparent margin reads; after 600 ms, so
// that fades and rises have ended.
inline void saveShotOnDesktop(QWidget* panel, const QString& place, const QString& file, bool dark) {
    const QString folder = shotFolder(place);
    QTest::qWait(600);
    QImage image(panel->size(), QImage::Format_ARGB32);
    image.fill(dark ? QColor(0x30, 0x34, 0x3c) : QColor(0xd8, 0xde, 0xe8));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, panel->grab());
    painter.end();
    EXPECT_TRUE(image.save(QDir(folder).filePath(file))) << file.toStdString();
}

// ---- The main window -----------------------------------------------------------------------------------

class MainWindowFixture : public ::testing::Test {
protected:
    struct Start {
        // Wait until signed in and the main view shows (else only until the window is on screen).
        bool signedIn = true;
        // The app's screens for the places (else the shell's own pages).
        bool screens = true;
        // Screens of the test's own, made over the engines, in place of the app's.
        std::function<std::unique_ptr<PlaceScreens>(AppEngines&)> ownScreens;
        // The window's size; its default size when empty.
        QSize size;
        // Make the window the active one once it shows.
        bool activate = true;
        // Also give the app model the engines' séance and calendar and the tray their stop, as main() does
        // (else the model keeps its idle séance and empty calendar).
        bool ports = false;
        // Runs on the app before its window opens: ports, test doubles.
        std::function<void(NolvarApp&)> configure;
    };

    // The service at `origin`; `token` is this computer's device token (signed out when empty). Empties the
    // settings, the profile cache and the words kept in ask boxes, and sets the fonts and the light theme.
    void useService(const QString& origin, const QString& token) {
        qputenv("NOLVAR_ORIGIN", origin.toUtf8());
        if (!token.isEmpty())
            store->items.insert(TokenStore::deviceTokenKey, token);
        API::setTokenStore(store);
        Track::shared().setScheduler(clock);
        Track::shared().reset();
        QSettings().clear();
        ProfileCache::remove();
        QFile::remove(ChatDrafts::storePath());
        registerFonts();
        storeTheme("light");
    }

    // Makes the app, opens its main window and waits for it as `start` says; the window is then active.
    void startApp() { startApp(Start{}); }
    void startApp(Start start) {
        engines = std::make_unique<AppEngines>(engineParts);
        std::unique_ptr<PlaceScreens> screens;
        if (start.ownScreens)
            screens = start.ownScreens(*engines);
        else if (start.screens)
            screens = engines->screens();
        app = std::make_unique<NolvarApp>(clock, std::move(screens));
        app->model().setPageOpener(browser.opener());
        if (start.screens && start.ports)
            engines->install(*app);
        if (start.configure)
            start.configure(*app);
        app->openMain();
        window = &app->window();
        if (!start.size.isEmpty())
            window->resize(start.size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patientMs));
        if (start.signedIn) {
            ASSERT_TRUE(spinUntil([&] { return app->model().phase() == AppModel::Phase::signedIn; }));
            ASSERT_TRUE(spinUntil([&] { return mainView() && mainView()->isVisible(); }));
        }
        if (start.activate)
            activate();
    }

    void TearDown() override {
        app.reset();
        // Requests the app left running end on the event loop once their owners are gone.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        engines.reset();
        Track::shared().reset();
        ProfileCache::remove();
        QFile::remove(ChatDrafts::storePath());
        QSettings().clear();
        storeTheme("light");
        qunsetenv("NOLVAR_ORIGIN");
    }

    void activate() {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window, 2000))
            QApplication::setActiveWindow(window);
    }

    AppModel& model() const { return app->model(); }
    // Null while the window holds no content: closed, as a quit closes it before the app ends.
    MainView* mainView() const { return window->root() ? window->root()->mainView() : nullptr; }

    // Goes to `place` as the user asks; where an earlier case left a pick or typed words held, the user
    // answers "Leave your edit?" with Leave.
    void goLeavingEdits(const Place& place) {
        model().setPlace(place);
        if (!model().waitingPlace())
            return;
        QAbstractButton* leave = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            DialogHost* host = DialogHost::of(window->root());
            for (auto* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text() == QStringLiteral("Leave") && host &&
                    host->isAncestorOf(button))
                    leave = button;
            return leave != nullptr;
        })) << "asked nothing while the change waits";
        click(leave);
        ASSERT_TRUE(spinUntil([&] { return !model().waitingPlace(); }));
    }

    // The File menu of the main window, opened where a click on the menu bar would.
    QMenu* fileMenu() const {
        QMenu* file = nullptr;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (menu->title() == "&File")
                file = menu;
        file->popup(QPoint(200, 200));
        return file;
    }

    // A "Rename" dialog over the place shown with "Plan" typed in its field through the window: it holds the
    // user's input. `field`, when given, is its field.
    std::unique_ptr<Dialog> presentTypedDialog(InputField** field = nullptr) const {
        auto* body = new QWidget;
        auto* name = new InputField(QStringLiteral("Name"));
        (new QVBoxLayout(body))->addWidget(name);
        auto dialog = std::make_unique<Dialog>(mainView()->placeView(), QStringLiteral("Rename"),
                                               std::nullopt, false, body);
        dialog->present();
        if (field)
            *field = name;
        EXPECT_TRUE(spinUntil([&] { return name->editor()->hasFocus(); }));
        for (const char letter : std::string("Plan"))
            QTest::keyClick(window->windowHandle(), letter);
        EXPECT_EQ(name->text(), "Plan");
        return dialog;
    }
    Rail* rail() const { return mainView()->rail(); }
    // The screen the place view shows, as a T (null when it shows something else).
    template <typename T = QWidget> T* shownScreen() const {
        return mainView() ? qobject_cast<T*>(mainView()->placeView()->screen()) : nullptr;
    }

    // The sidebar's navigation row with this label.
    RailRow* sidebarRow(const QString& label) const {
        for (RailRow* row : rail()->navigationRows())
            if (row->label() == label)
                return row;
        return nullptr;
    }
    void openFromSidebar(const QString& label) {
        RailRow* row = sidebarRow(label);
        ASSERT_TRUE(row) << label.toStdString();
        click(row);
    }

    // The window as it is, as <place>/<file>, after `settleMs` for fades and rises.
    void shoot(const QString& place, const QString& file, int settleMs = 0) {
        if (settleMs > 0)
            QTest::qWait(settleMs);
        saveShot(window, place, file);
    }
    // The window in light and in dark, as <place>/<name>-light.png and <name>-dark.png; light again after.
    void shootBoth(const QString& place, const QString& name, int settleMs = 120) {
        for (const char* theme : {"light", "dark"}) {
            storeTheme(theme);
            QTest::qWait(settleMs);
            saveShot(window, place, name + "-" + theme + ".png");
        }
        storeTheme("light");
        QTest::qWait(50);
    }

    bool hasToast(const QString& text) const {
        for (const auto& toast : model().toasts().items())
            if (toast.text == text)
                return true;
        return false;
    }
    // Every toast's text, for failure messages.
    QString toastTexts() const {
        QStringList texts;
        for (const auto& toast : model().toasts().items())
            texts.append(toast.text);
        return texts.join(" | ");
    }
    // Clicks the action ("Undo") of the newest toast with this text.
    void clickToastAction(const QString& text) {
        ToastHost* host = window->findChild<ToastHost*>();
        ASSERT_TRUE(host);
        ToastRow* row = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& toast : model().toasts().items())
                if (toast.text == text)
                    row = host->row(toast.id);
            return row && row->actionButton() && row->actionButton()->isVisible();
        })) << text.toStdString();
        // The row rises into place first.
        ASSERT_TRUE(spinUntil([&] { return row->presence() >= 1.0; })) << text.toStdString();
        click(row->actionButton());
    }
    // Lets the toasts run out, so that none lies over the window's content.
    void clearToasts() {
        clock->advance(Toasts::actionLifetimeMs + 1);
        ToastHost* host = window->findChild<ToastHost*>();
        ASSERT_TRUE(spinUntil([&] { return !host || host->rows().isEmpty(); }));
    }
    // Waits until the dialogs have gone and the toasts have run out, so a picture shows the place alone.
    void waitForNoDialog() {
        DialogHost* host = DialogHost::of(window->root());
        // The host hides once the last card and its scrim have faded.
        ASSERT_TRUE(spinUntil([&] { return !host || (host->entries().isEmpty() && host->isHidden()); }));
        clearToasts();
    }

    // Pages the app opens in the browser are recorded, never shown: startApp() hands it to the app's model.
    BrowserPlayer browser;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    // What main() makes beside the app (the séance, quick ask, screen keep, the pill), made anew by each
    // startApp() from `engineParts`, which a test fills in its SetUp first.
    AppEngines::Parts engineParts;
    std::unique_ptr<AppEngines> engines;
    std::unique_ptr<NolvarApp> app;
    MainWindow* window = nullptr;
};

// The window against the scripted stand-in, which answers the profile and the recent chats; a test adds its
// own routes in its SetUp, then calls startApp().
class StandInWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        useService(service.origin(), token);
        service.on("GET", "/api/me", standin::Reply::json(200, shellProfile()));
        service.on("GET", "/api/chats", standin::Reply::json(200, shellRecents));
    }

    // Every chat opened reads as the chat "c1", "Beta", holding `msgs`.
    void serveBetaChat(const JSON& msgs) {
        service.on(
            "GET", "/api/chats/:id",
            standin::Reply::json(
                200, JSON::object({{"chat", JSON::object({{"id", "c1"}, {"title", "Beta"}, {"msgs", msgs}})}})
                         .encoded()
                         .toStdString()));
    }

    // This computer's device token; clear it before SetUp to start signed out.
    QString token = QStringLiteral("tok-1");
    standin::StandIn service;
};

// The window against nolvar-service in process, with its routes and SQLite state in a folder of its own,
// signed in as its local account; a test adds rows in its SetUp, then calls startApp().
class ServiceWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        std::string error;
        service = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(service) << error;
        ASSERT_TRUE(service->start(0, error)) << error;
        useService(QString::fromStdString(service->origin()),
                   QString::fromStdString(service->issueToken(service::ServiceApp::localAccount, device)));
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (service)
            service->stop();
    }

    // A team space, "Studio", besides the personal one; the local account owns it.
    void ownStudio() {
        auto& db = service->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                    "'studio', 'team')"));
        ASSERT_TRUE(
            db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', ?, 'owner')",
                    {std::string(service::ServiceApp::localAccount)}));
    }

    // The first column of the first row of `sql`, as text; "<none>" when there is no row.
    std::string query(const std::string& sql) {
        const auto rows = service->database().query(sql);
        return rows && !rows->empty() ? service::Database::text(rows->front()[0]) : std::string("<none>");
    }

    // Keeps a séance of `transcript` through the service and opens its entry page as a link does; gives the
    // entry's id, empty when the service refused it.
    QString openKeptSeance(const QString& transcript) {
        const auto reply = await(API().post(
            "/api/brain",
            JSON::object({{"kind", "seance"}, {"title", "Planning"}, {"transcript", transcript}})));
        EXPECT_TRUE(reply && reply->ok());
        if (!reply || !reply->ok())
            return {};
        const QString id = (**reply)["memory"]["id"].text();
        EXPECT_TRUE(app->model().openLink("tesquaar://entry?id=" + id));
        return id;
    }

    // The name of this computer's device on the service.
    std::string device = "Test computer";
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> service;
};

} // namespace nolvar::test
