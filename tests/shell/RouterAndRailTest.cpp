/*
 * Checks how the app model drives the shell: a place set on the model picks the screen and lights
 * the rail's row, and a request left on it is taken by the screen that serves it. Tests act on the
 * model or on a widget, then read back the model, the widgets, the requests the test service
 * counted and the pages the fixture's browser recorded. Service replies are registered before the
 * action that needs them. What an answer changes is awaited with spinUntil or awaitVoid, while
 * what must happen at once is checked straight after the call.
 */
#include "app/AppEngines.h"
#include "app/AppScreens.h"
#include "ask/composer/Composer.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "design/EmptyPage.h"
#include "design/MenuItem.h"
#include "design/RailRow.h"
#include "people/views/PeopleScreen.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "shell/AccountRow.h"
#include "shell/MainWindow.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"
#include "shell/SearchPalette.h"
#include "shell/WorkspaceSwitch.h"

#include "design/Avatar.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/SpaceMark.h"

#include "ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class Router : public ShellFixture {};

// Chat and settings keep their screen when only the payload changes, while an entry gets a new one
// for another id. Going Brain, Tasks, Brain also makes a new screen each time, so a screen that
// was left is not brought back.
TEST_F(Router, KeepsOrRemakesScreens) {
    PlaceScreens screens;
    PlaceView view(*model, screens);
    struct Step {
        Place place;
        bool kept;
        const char* title;
    };
    // Each step is judged against the one before it, so the order matters. The first row expects a
    // kept screen because the view already opens on a chat screen before any step runs.
    const Step steps[] = {
        {Place::chat("c1"), true, "Chat"},
        {Place::chat(), true, "New chat"},
        {Place::entry("e1"), false, "Entry"},
        {Place::entry("e2"), false, "Entry"},
        {Place::settings("account"), false, "Settings"},
        {Place::settings("device"), true, "Settings"},
        {Place::brain(), false, "Brain"},
        {Place::tasks(), false, "Tasks"},
        {Place::brain(), false, "Brain"},
        {Place::seance(), false, "Séance"},
    };
    // A QPointer turns null when its widget is deleted. With a raw pointer, a new screen allocated
    // at the old address would pass for the kept one.
    QPointer<QWidget> previous = view.screen();
    ASSERT_TRUE(previous);
    for (const Step& step : steps) {
        model->setPlace(step.place);
        SCOPED_TRACE(PlaceScreens::title(step.place).toStdString());
        EXPECT_EQ(view.screen() == previous.data() && previous, step.kept);
        auto* page = qobject_cast<EmptyPage*>(view.screen());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->title(), step.title);
        // The page shows the payload as its detail, so a kept screen must still be updated: from
        // chat "c1" to a new chat the widget stays and the detail goes from "c1" to empty.
        EXPECT_EQ(page->detail(), step.place.payload);
        previous = view.screen();
    }

    // The chat screen's actions: recording opens the séance place without planning; an entry replaces the
    // chat.
    model->setPlace(Place::chat("c1"));
    // The actions are held as a copy, because the first call already leaves the chat. The second
    // is then made from the séance place and must still reach the model.
    ChatActions actions = view.chatActions();
    actions.onRecord();
    EXPECT_EQ(model->place(), Place::seance());
    actions.onOpenEntry("e9");
    EXPECT_EQ(model->place(), Place::entry("e9"));
}

// The rail's menus open service pages through the app model's opener, which the fixture's player records.
class RailTest : public ShellFixture {};

// A Brain screen that is a button sending the user to Tasks.
class LeavingScreens : public PlaceScreens {
public:
    // Only the Brain place is replaced; the others fall through to the base class, so Tasks still
    // gets its usual page after the click.
    QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) override {
        if (place.kind != Place::Kind::brain)
            return PlaceScreens::make(place, app, chat, parent);
        auto* button = new QPushButton(QStringLiteral("Tasks"), parent);
        // The handler runs inside the button's own mouse release, and the place change makes the
        // view drop that same button. Deleting it on the spot would return into a destroyed
        // widget.
        QObject::connect(button, &QAbstractButton::clicked, &app, [&app] { app.setPlace(Place::tasks()); });
        return button;
    }
};

TEST_F(Router, TheLeftScreenGoesAfterTheEventThatLeftIt) {
    LeavingScreens screens;
    PlaceView view(*model, screens);
    view.resize(400, 300);
    view.show();
    model->setPlace(Place::brain());
    QPointer<QWidget> brain = view.screen();
    ASSERT_TRUE(qobject_cast<QPushButton*>(brain.data()));
    // The click's handler changes the place while the button still handles its release.
    QTest::mouseClick(brain, Qt::LeftButton);
    EXPECT_EQ(model->place(), Place::tasks());
    // The view shows the new screen at once, while the old one lives on until its deferred delete
    // is handled.
    EXPECT_NE(view.screen(), brain.data());
    // No event loop runs here to carry out a deferred delete, so the posted ones are sent by hand.
    // The QPointer turning null then shows that the left screen was really deleted and not just
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(brain.isNull());
}

// The app's own screens in a window with a dialog host, as the main window holds them.
class RequestRouting : public ShellFixture {
protected:
    // Tests call this first, since the view stays null until then. The layout hands the view to
    // the window, which deletes it.
    void open() {
        signInAs();
        window.resize(1100, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PlaceView(*model, screens);
        layout->addWidget(view);
        new DialogHost(&window);
        window.show();
    }
    // Runs a row of the search palette, as a click on it does.
    void runPaletteRow(const QString& id) {
        // The palette lives only for this call, so what the row does must take effect before it
        // returns. Its request is left on the model, where the screen finds it.
        SearchPalette palette(*model);
        const auto items = palette.items();
        const auto row =
            std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
        // A failed ASSERT leaves only this helper, not the test that called it. It still keeps the
        // end iterator from being dereferenced below.
        ASSERT_NE(row, items.end());
        row->run();
    }
    // Gives null when the screen on view is of another type, so a test can ask for a type and
    // assert on it to learn where the app went.
    template <typename Screen> Screen* shown() const { return qobject_cast<Screen*>(view->screen()); }

    // The order of these members matters: the screens hold the engines by reference, and
    // destruction runs backwards, so the window and the view inside it go before the screens and
    // engines they use.
    AppEngines engines;
    AppScreens screens{engines};
    QWidget window;
    PlaceView* view = nullptr;
};

// "New task" and "Add someone" reach the screen of their place when it is already open, not only when the
// request opens it.
TEST_F(RequestRouting, AnAddRequestReachesTheOpenScreen) {
    open();
    runPaletteRow("new-task");
    TasksScreen* tasks = shown<TasksScreen>();
    ASSERT_TRUE(tasks);
    QLineEdit* title = tasks->addRow()->titleEdit();
    // The window's own focusWidget is read rather than hasFocus, as it names the chosen field even
    // when the window is not the active one. The empty request below shows that the screen took
    // it, so it cannot run twice.
    EXPECT_EQ(window.focusWidget(), title);
    EXPECT_EQ(model->adding(), "");
    // Focus is moved away first; otherwise the field would still hold it from the first request
    // and the second check would pass without anything happening.
    window.setFocus();
    ASSERT_NE(window.focusWidget(), title);
    runPaletteRow("new-task");
    EXPECT_EQ(shown<TasksScreen>(), tasks) << "the open screen stays";
    EXPECT_EQ(window.focusWidget(), title) << "the open screen took the request";
    EXPECT_EQ(model->adding(), "");

    runPaletteRow("add-someone");
    PeopleScreen* people = shown<PeopleScreen>();
    ASSERT_TRUE(people);
    ASSERT_TRUE(people->dialog() && people->dialog()->isPresented());
    people->dialog()->dismiss();
    // The second request has to find the dialog closed, or the presented dialog seen below could
    // be the first one still open.
    ASSERT_TRUE(spinUntil([&] { return !people->dialog() || !people->dialog()->isPresented(); }));
    runPaletteRow("add-someone");
    EXPECT_EQ(shown<PeopleScreen>(), people);
    ASSERT_TRUE(people->dialog() && people->dialog()->isPresented()) << "the open screen took the request";
    EXPECT_TRUE(people->form()->isAdding());
    EXPECT_EQ(model->adding(), "");

    // A request for another place waits for the screen that takes it.
    model->setAdding("event");
    EXPECT_EQ(model->adding(), "event");
}

// A voice ask goes to the composer on screen: the home's, never the thread's hidden one.
TEST_F(RequestRouting, AVoiceAskOpensDictationOnlyInTheVisibleComposer) {
    open();
    ChatScreen* chat = shown<ChatScreen>();
    ASSERT_TRUE(chat && chat->showsHome());
    Composer* home = chat->home()->composer();
    Composer* thread = chat->thread()->composer();
    ASSERT_TRUE(home->isVisible());
    ASSERT_FALSE(thread->isVisible());
    QSignalSpy heard(&home->dictation(), &Dictation::stateChanged);
    QSignalSpy hidden(&thread->dictation(), &Dictation::stateChanged);
    ASSERT_TRUE(model->openLink("tesquaar://ask?voice=1"));
    // The visible composer takes the ask during openLink, before any event is processed; only the
    // dictation it starts is awaited.
    EXPECT_EQ(model->asking(), "");
    ASSERT_TRUE(spinUntil([&] { return !heard.isEmpty(); }));
    EXPECT_NE(home->dictation().state(), DictationState::idle());
    home->dictation().cancel();
    // An empty spy proves little right after the call, so events run for a moment to give the
    // hidden composer the chance to start by mistake.
    QTest::qWait(50);
    EXPECT_TRUE(hidden.isEmpty()) << "no microphone opens in the hidden composer";
    EXPECT_EQ(thread->dictation().state(), DictationState::idle());

    // Out of sight, the ask waits and is taken when the window shows.
    window.hide();
    heard.clear();
    ASSERT_TRUE(model->openLink("tesquaar://ask"));
    // Without the voice parameter the ask is "type". It stays on the model because no composer is
    // visible to take it, and showing the window is enough to have it taken.
    EXPECT_EQ(model->asking(), "type");
    window.show();
    EXPECT_EQ(model->asking(), "");
    EXPECT_TRUE(hidden.isEmpty());
}

TEST_F(RailTest, HighlightRule) {
    // An open entry counts as being in Brain, and the tabs of settings count as one place whatever
    // their payload. Staff roles are matched exactly, so "Admin" with a capital is not staff.
    EXPECT_TRUE(Rail::isCurrent(Place::brain(), Place::entry("x")));
    EXPECT_TRUE(Rail::isCurrent(Place::settings("account"), Place::settings("usage")));
    EXPECT_FALSE(Rail::isCurrent(Place::tasks(), Place::people()));
    for (const auto& [role, staff] :
         {std::pair{"admin", true}, std::pair{"superadmin", true}, std::pair{"Admin", false},
          std::pair{"", false}, std::pair{"member", false}})
        EXPECT_EQ(Rail::isStaff(role), staff) << role;
}

TEST_F(RailTest, RowsFollowThePlaceAndTheProfile) {
    signInAs(shellProfile("admin"));
    QWidget host;
    host.resize(900, 700);
    new DialogHost(&host);
    auto* rail = new Rail(*model, nullptr, &host);
    rail->resize(264, 700);
    host.show();
    int picks = 0;
    QObject::connect(rail, &Rail::picked, [&] { ++picks; });

    EXPECT_TRUE(rail->newChatRow()->isActive());
    EXPECT_FALSE(rail->staffRow()->isHidden());
    EXPECT_EQ(rail->recentList()->chats().size(), 2);
    EXPECT_EQ(rail->recentList()->sectionTitles(), QStringList({"Older"}));
    EXPECT_EQ(rail->searchRow()->trailing(), "Ctrl+K");

    // New chat grows the counter even on a new chat.
    const qint64 token = model->newChatToken();
    rail->newChatRow()->click();
    EXPECT_EQ(model->newChatToken(), token + 1);
    model->setPlace(Place::entry("e1"));
    EXPECT_TRUE(rail->navigationRows()[0]->isActive());
    EXPECT_FALSE(rail->newChatRow()->isActive());
    rail->settingsRow()->click();
    EXPECT_EQ(model->place(), Place::settings("account"));
    EXPECT_TRUE(rail->settingsRow()->isActive());
    rail->staffRow()->click();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].path(), "/admin");
    // One pick each for New chat, settings and the staff row. The places set directly on the model
    // add none, as only the user's clicks count.
    EXPECT_EQ(picks, 3);

    model->setPlace(Place::chat("c2"));
    EXPECT_EQ(rail->recentList()->activeId(), "c2");
    // A chat with an id lights its row in the recent list instead of New chat, though both are
    // chat places.
    EXPECT_FALSE(rail->newChatRow()->isActive());

    // Rename: the dialog opens with the title and closes at once on Save while the rename goes on; a
    // refusal says why in a toast and the list keeps the title the service holds. Renaming again retries.
    service.on("PATCH", "/api/chats/:id", standin::Reply::json(400, R"({"error":"Too long."})"));
    rail->renameRecent(rail->recentList()->chats()[0]);
    Dialog* dialog = rail->openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->card()->titleLabel()->text(), "Rename chat");
    // The form goes away with its dialog, so it is held by a QPointer and fetched again for the
    // second rename.
    QPointer<RenameForm> form = rail->renameForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->text(), "Quarterly plan");
    form->setText("   ");
    EXPECT_FALSE(form->saveButton()->isEnabled());
    // The spaces are trimmed before use: "  Plan B " becomes "Plan B" in the toast and in the body
    // sent, while a name of spaces alone keeps Save disabled.
    form->setText("  Plan B ");
    form->submit();
    EXPECT_FALSE(rail->renaming());
    EXPECT_FALSE(rail->openDialog());
    ASSERT_TRUE(spinUntil([&] {
        const auto& toasts = model->toasts().items();
        return !toasts.isEmpty() &&
               toasts.last().text == QString::fromUtf8("“Plan B” wasn't saved. Too long.");
    }));
    EXPECT_EQ(service.count("PATCH", "/api/chats/:id"), 1);
    EXPECT_EQ(model->recents()[0].title, "Quarterly plan");

    service.on("PATCH", "/api/chats/:id", standin::Reply::json(200, R"({"ok":true})"));
    rail->renameRecent(rail->recentList()->chats()[0]);
    form = rail->renameForm();
    ASSERT_TRUE(form);
    form->setText("  Plan B ");
    form->submit();
    EXPECT_FALSE(rail->openDialog());
    ASSERT_TRUE(spinUntil([&] { return model->recents()[0].title == "Plan B"; }));
    // The refused rename is counted too, so the retry makes two.
    EXPECT_EQ(service.count("PATCH", "/api/chats/:id"), 2);
    EXPECT_FALSE(rail->renaming());
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PATCH", "/api/chats/:id")->body)),
              JSON::object({{"title", "Plan B"}}));

    // Delete asks nothing and removes nothing before the service answers.
    service.on("DELETE", "/api/chats/:id", delayed(200, R"({"ok":true})", 300));
    rail->deleteRecent(model->recents()[1]);
    EXPECT_EQ(model->recents().size(), 2);
    ASSERT_TRUE(spinUntil([&] { return model->recents().size() == 1; }));

    // Staff row goes with the role.
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("Admin")));
    awaitVoid(model->refresh());
    EXPECT_TRUE(rail->staffRow()->isHidden());
}

TEST_F(RailTest, WorkspaceMenuAndAccountMenu) {
    signInAs();
    WorkspaceSwitch workspaces(*model);
    // Made without a parent, the menu belongs to the test, which deletes it below.
    QMenu* menu = workspaces.makeMenu(nullptr);
    QStringList labels;
    for (QAction* action : menu->actions())
        labels << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(labels, QStringList({"Personal", "Studio Team", "—", "New workspace"}));
    // An icon marks the current workspace, here the first, and the other has none.
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());

    // Picking the current workspace sends nothing and still reports the pick.
    int picked = 0;
    QObject::connect(&workspaces, &WorkspaceSwitch::picked, [&] { ++picked; });
    menu->actions()[0]->trigger();
    ASSERT_TRUE(spinUntil([&] { return picked == 1; }));
    EXPECT_EQ(service.count("POST", "/api/workspaces/switch"), 0);
    delete menu;

    AccountRow account(*model);
    EXPECT_EQ(account.displayName(), "Ada Lovelace");
    QMenu* accountMenu = account.makeMenu(nullptr);
    QStringList entries;
    for (QAction* action : accountMenu->actions())
        entries << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(entries, QStringList({"Light", "Dark", "Same as this device", "—", "Help and tips",
                                    "Privacy and terms", "Sign out"}));
    int picks = 0;
    QObject::connect(&account, &AccountRow::picked, [&] { ++picks; });
    // Separators take an index too: 1 is "Dark", 3 the separator, 4 "Help and tips" and 5 "Privacy
    // and terms".
    accountMenu->actions()[1]->trigger();
    EXPECT_EQ(QSettings().value("nolvar-theme").toString(), "dark");
    accountMenu->actions()[4]->trigger();
    accountMenu->actions()[5]->trigger();
    EXPECT_EQ(picks, 1);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0].path(), "/tips");
    EXPECT_EQ(browser.opened[1].path(), "/privacy");
    delete accountMenu;
    // QSettings outlives the test, so the theme is removed to keep it from reaching later ones.
    QSettings().remove("nolvar-theme");
}

TEST_F(RailTest, NamesShowVerbatimInMenus) {
    std::string profile = shellProfile();
    // 11 is the length of "Studio Team". The name is swapped inside the profile's JSON, so it
    // takes the same way into the menu as a name from the service.
    profile.replace(profile.find("Studio Team"), 11, "R&D");
    signInAs(profile);
    WorkspaceSwitch workspaces(*model);
    std::unique_ptr<QMenu> menu(workspaces.makeMenu(nullptr));
    // The shown text has no mnemonic: "R&D" stays "R&D", not "RD" with an underlined D.
    EXPECT_EQ(menu->actions()[1]->iconText(), "R&D");
    // Each ampersand is doubled, those already in pairs included, so two become four and show as
    // two.
    EXPECT_EQ(menuText("Q&A && more"), "Q&&A &&&& more");
    EXPECT_EQ(menuText("plain"), "plain");
}

// The menu bar as Linux desktops lay it out: File and Help, no menu named after the app; settings and Quit
// in File, "About Nolvar" last in Help; each command once.
TEST_F(RailTest, MenuBarFollowsTheLinuxLayout) {
    PlaceScreens screens;
    MainWindow window(*model, screens);
    QStringList menus;
    QMap<QString, QStringList> items;
    for (QAction* entry : window.menuBar()->actions()) {
        menus << entry->text();
        for (QAction* action : entry->menu()->actions())
            items[entry->text()] << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(menus, QStringList({"&File", "&Help"}));
    EXPECT_EQ(items["&File"], QStringList({"New chat", "Search", "-", "Settings…", "-", "Quit Nolvar"}));
    QStringList help = items["&Help"];
    // The update entry is taken out before comparing, so the test holds whether or not the menu
    // has it.
    help.removeAll(QStringLiteral("Check for updates…"));
    EXPECT_EQ(help, QStringList({"Help and tips", "-", "About Nolvar"}));
    // Both keys of New chat still work; the keys read the Linux way.
    EXPECT_EQ(window.action("new-chat")->shortcuts(),
              QList<QKeySequence>({QKeySequence("Ctrl+N"), QKeySequence("Ctrl+Shift+O")}));
    EXPECT_EQ(window.action("quit")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Q");
    EXPECT_EQ(window.action("settings")->shortcut().toString(QKeySequence::NativeText), "Ctrl+,");
}

TEST_F(RailTest, MenuButtonsKeepOneCentredPictureAndFollowThePointer) {
    signInAs();
    AccountRow account(*model);
    WorkspaceSwitch workspaces(*model);
    account.resize(200, 52);
    workspaces.resize(200, 40);
    // The pictures are centred by height: 28 in a row of 52 leaves 12 above, and 22 in a row of 40
    // leaves 9. At a height of 60, further down, the avatar moves to 16.
    auto check = [&] {
        const auto avatars = account.findChildren<Avatar*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(avatars.size(), 1);
        EXPECT_EQ(avatars[0]->geometry(), QRect(8, 12, 28, 28));
        // The picture lets the mouse through, so a click or hover over it belongs to the button.
        EXPECT_TRUE(avatars[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
        const auto marks = workspaces.findChildren<SpaceMark*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0]->geometry(), QRect(8, 9, 22, 22));
    };
    check();

    // A new profile replaces the pictures rather than adding to them; a resize re-centres them.
    service.on("GET", "/api/me",
               standin::Reply::json(200, shellProfile("member", "[]", false, "Grace Hopper")));
    awaitVoid(model->refresh());
    ASSERT_EQ(account.displayName(), "Grace Hopper");
    check();
    account.resize(200, 60);
    EXPECT_EQ(account.findChildren<Avatar*>(Qt::FindDirectChildrenOnly)[0]->geometry(), QRect(8, 16, 28, 28));

    const QList<RailMenuButton*> buttons = {&account, &workspaces};
    for (RailMenuButton* button : buttons) {
        // The events are sent straight to the button, so the result does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_TRUE(button->isHovered());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        EXPECT_FALSE(button->isHovered());
    }
}

TEST_F(RailTest, NewWorkspaceForm) {
    signInAs();
    NewWorkspaceForm form(*model);
    EXPECT_FALSE(form.createButton()->isEnabled());
    form.editName("Équipe Été 2026");
    // The handle follows the name until it is edited by hand: accents are dropped, letters lowered
    // and spaces turned into hyphens. A typed handle is cleaned too, "My Handle!" giving
    // "my-handle-", and a later change of name leaves it alone.
    EXPECT_EQ(form.handle(), "equipe-ete-2026");
    form.editHandle("My Handle!");
    EXPECT_TRUE(form.typed());
    EXPECT_EQ(form.handle(), "my-handle-");
    EXPECT_EQ(form.handleEditor()->text(), "my-handle-");
    form.editName("Other");
    EXPECT_EQ(form.handle(), "my-handle-");

    form.editName("   ");
    EXPECT_FALSE(form.createButton()->isEnabled());
    // Calling create directly goes past the disabled button, so the form itself has to turn down a
    // blank name.
    form.create();
    EXPECT_EQ(service.count("POST", "/api/workspaces"), 0);

    // A refusal keeps the form and shows the sentence; Return while busy makes no second workspace.
    service.on("POST", "/api/workspaces", delayed(400, R"({"error":"That handle is taken."})", 200));
    int closed = 0;
    QObject::connect(&form, &NewWorkspaceForm::closeRequested, [&] { ++closed; });
    form.editName("  Studio ");
    // An emptied handle is sent as null rather than as an empty string.
    form.editHandle("");
    form.create();
    EXPECT_TRUE(form.busy());
    form.create();
    ASSERT_TRUE(spinUntil([&] { return !form.busy(); }));
    EXPECT_EQ(service.count("POST", "/api/workspaces"), 1);
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/workspaces")->body)),
              JSON::object({{"name", "Studio"}, {"handle", nullptr}}));
    EXPECT_EQ(closed, 0);
    ASSERT_FALSE(model->toasts().items().isEmpty());
    EXPECT_EQ(model->toasts().items().last().text,
              QString::fromUtf8("“Studio” wasn't added. That handle is taken."));

    service.on("POST", "/api/workspaces",
               standin::Reply::json(200, R"({"workspace":{"id":"w3","name":"Studio"}})"));
    // The name is not entered again: the refused form still holds it, so a second create is the
    // retry, and only success asks to close.
    form.create();
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }));

    // Return in either field creates, as the keyboard sends it to the window.
    for (const bool inHandle : {false, true}) {
        SCOPED_TRACE(inHandle ? "handle" : "name");
        NewWorkspaceForm keyed(*model);
        keyed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyed));
        // A field only reports hasFocus in the active window, so without this the wait below could
        // run out.
        QApplication::setActiveWindow(&keyed);
        QTest::keyClicks(keyed.nameField()->editor(), "Atelier");
        QWidget* field = inHandle ? keyed.handleEditor() : keyed.nameField()->editor();
        field->setFocus();
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
        // The service has counted the earlier creates as well, so each round compares with the
        // count just before its key.
        const int before = service.count("POST", "/api/workspaces");
        // The key goes to the native window rather than to the field, so it takes the real route
        // through the focused widget.
        QTest::keyClick(keyed.windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(keyed.busy());
        ASSERT_TRUE(spinUntil([&] { return !keyed.busy(); }));
        EXPECT_EQ(service.count("POST", "/api/workspaces"), before + 1);
    }

    // Closed while the service still thinks: the refusal shows all the same.
    service.on("POST", "/api/workspaces",
               delayed(400, R"({"error":"No more workspaces on this plan."})", 200));
    // Held by pointer so that it can be destroyed with its request still open. The answer then has
    // no form to return to, and the refusal must reach the toasts through the model.
    auto closing = std::make_unique<NewWorkspaceForm>(*model);
    closing->editName("Late");
    closing->create();
    closing.reset();
    ASSERT_TRUE(spinUntil([&] {
        return !model->toasts().items().isEmpty() &&
               model->toasts().items().last().text ==
                   QString::fromUtf8("“Late” wasn't added. No more workspaces on this plan.");
    }));
}
