// Where the keys land after something done from the keyboard takes away or builds again the control that
// had them, in the real main window against nolvar-service, read over the accessibility bus as the walk
// reads a stop: on the same control built again in its place, or on a neighbour that stays, shown, named and
// in sight; never on nothing or on a far control such as the space switcher.

#include "app/Walk.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/Consent.h"
#include "ask/views/QuestionView.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/BrainModel.h"
#include "brain/model/EntryModel.h"
#include "brain/screens/BrainScreen.h"
#include "brain/screens/ProjectChip.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Page.h"
#include "design/Row.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/SeanceScreen.h"
#include "service/routes/ChatStore.h"
#include "session/Toasts.h"
#include "session/WebSheet.h"
#include "settings/DeviceTab.h"
#include "settings/SettingsScreen.h"
#include "settings/TabLink.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RootView.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "workspace/MembersPart.h"
#include "workspace/OverviewCard.h"
#include "workspace/WorkspaceTab.h"

#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkLandings : public WalkWindow {
protected:
    // Starts the app in a window `height` high.
    void begin(int height = 900) {
        Start start;
        start.size = QSize(1280, height);
        startApp(start);
    }
    // The settings of the team space "Studio" on the tab `key`.
    void openSettings(const QString& key, int height = 900) {
        workInStudio();
        begin(height);
        model().setPlace(Place::settings(key));
        ASSERT_TRUE(spinUntil([&] {
            screen = shownScreen<SettingsScreen>();
            return screen && screen->tabView() && screen->tabView()->isVisible();
        }));
        waitStill(window);
    }
    TabLink* link(const QString& label) const {
        for (TabLink* link : screen->strip()->findChildren<TabLink*>())
            if (link->text() == label && link->isVisible())
                return link;
        return nullptr;
    }
    // Keeps a note in the Brain and opens its page.
    EntryPage* openNote(const QString& title) {
        const auto reply = await(API().post(
            "/api/brain",
            JSON::object({{"kind", "note"}, {"title", title}, {"summary", "A film and a demo."}})));
        EXPECT_TRUE(reply && reply->ok());
        if (!reply || !reply->ok())
            return nullptr;
        const QString id = (**reply)["memory"]["id"].text();
        model().setPlace(Place::entry(id));
        EntryPage* page = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            page = shownScreen<EntryPage>();
            return page && page->isVisible() && page->model()->loaded() && page->moreButton() &&
                   page->moreButton()->isVisible();
        }));
        return page;
    }
    // The tasks place with the service's four tasks, in sections by due date, the keys on the line of the
    // task at `line`.
    TaskListView* tasksWithKeysOn(int line) {
        begin();
        model().setPlace(Place::tasks());
        TasksScreen* tasks = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                return (tasks = shownScreen<TasksScreen>()) && tasks->isLoaded() &&
                       tasks->tasks().size() == 4;
            },
            10000));
        if (!tasks)
            return nullptr;
        waitStill(window);
        keysOnLine(tasks->list(), line);
        return tasks->list();
    }
    static void keysOnLine(TaskListView* list, int line) {
        tabInto(list);
        press(Qt::Key_Home);
        for (int i = 0; i < line; ++i)
            press(Qt::Key_Down);
        ASSERT_TRUE(spinUntil([&] { return list->keyboardLine() == line; }));
    }
    // The toast "Deleted" the last deletion brought, while it shows.
    ToastRow* deletedToast() const {
        ToastRow* found = nullptr;
        if (auto* host = window->root()->findChild<ToastHost*>())
            for (ToastRow* row : host->rows())
                if (!row->isLeaving() && row->item().text == "Deleted" && row->actionButton())
                    found = row;
        return found;
    }
    bool toastShown(const QUuid& id) {
        const QList<Toasts::Toast>& items = model().toasts().items();
        return std::any_of(items.cbegin(), items.cend(), [&](const Toasts::Toast& t) { return t.id == id; });
    }
    // The keys are on the list's line of the task `id`, and a reader hears its title.
    void expectKeysOnTask(TaskListView* list, const QString& id, const QString& title) {
        expectKeysOn(
            [&](QWidget* focus) {
                const int line = list->keyboardLine();
                return focus == list && line >= 0 && list->rows().value(line).id == id;
            },
            "the task " + title.toStdString());
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_TRUE(stop.name.contains(title)) << "a reader hears " << stop.name.toStdString();
    }
    SettingsScreen* screen = nullptr;
};

// A tab picked from the keyboard keeps the keys on its link, though the strip is built again for it.
TEST_F(WalkLandings, APickedTabKeepsTheKeys) {
    openSettings("account");
    ASSERT_FALSE(HasFatalFailure());
    for (const char* label : {"This computer", "Workspace", "Account"}) {
        SCOPED_TRACE(label);
        tabInto(link(label));
        press(Qt::Key_Return);
        expectKeysOn(
            [&](QWidget* focus) {
                auto* on = qobject_cast<TabLink*>(focus);
                return on && on->text() == label && on->isOn() && screen->strip()->isAncestorOf(on);
            },
            std::string("the link ") + label);
    }
}

// The arrows walk the settings' tabs and stop at the strip's ends: Right on the last tab, or Left on the
// first, keeps the keys on it, not on the page.
TEST_F(WalkLandings, TheArrowsStayInTheSettingsTabs) {
    openSettings("account");
    ASSERT_FALSE(HasFatalFailure());
    QList<TabLink*> links;
    for (TabLink* link : screen->strip()->findChildren<TabLink*>())
        if (link->isVisible())
            links.append(link);
    ASSERT_GE(links.size(), 2);
    struct Case {
        TabLink* from;
        Qt::Key key;
        TabLink* to;
    };
    const Case cases[] = {
        {links.last(), Qt::Key_Right, links.last()},
        {links.first(), Qt::Key_Left, links.first()},
        {links.first(), Qt::Key_Right, links.value(1)},
        {links.last(), Qt::Key_Left, links.value(links.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->text().toStdString() + (c.key == Qt::Key_Right ? " Right" : " Left"));
        tabInto(c.from);
        press(c.key);
        expectKeysOn([&](QWidget* focus) { return focus == c.to; }, "the tab " + c.to->text().toStdString());
    }
}

// A member removed from the keyboard hands the keys to a control of the members' part, not to nothing.
TEST_F(WalkLandings, ARemovedMemberHandsTheKeysOn) {
    openSettings("workspace");
    ASSERT_FALSE(HasFatalFailure());
    auto* tab = qobject_cast<WorkspaceTab*>(screen->tabView());
    ASSERT_TRUE(tab);
    MembersPart* members = tab->members();
    IconButton* remove = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (Row* row : members->rows())
            for (IconButton* button : row->findChildren<IconButton*>())
                if (button->accessibleName() == "Remove Bea Moreau from the workspace")
                    remove = button;
        return remove != nullptr;
    }));
    tabInto(remove);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return members->rows().size() == 1; }, 10000));
    expectKeysOn([&](QWidget* focus) { return members->isAncestorOf(focus); }, "a control of the members");
}

// A control low on a tab that takes the keys is scrolled fully into sight, its ring's room with it.
TEST_F(WalkLandings, TheFocusedControlIsInSight) {
    openSettings("device", 560);
    ASSERT_FALSE(HasFatalFailure());
    auto* tab = qobject_cast<DeviceTab*>(screen->tabView());
    ASSERT_TRUE(tab);
    tabInto(tab->tryButton());
    press(Qt::Key_Tab);
    expectKeysOn([&](QWidget* focus) { return focus == tab->loginSwitch(); }, "\"Open at login\"");
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    QWidget* viewport = screen->page()->viewport();
    const QRect sight(viewport->mapToGlobal(QPoint()), viewport->size());
    EXPECT_TRUE(sight.contains(stop.extents))
        << "the switch at " << stop.extents.y() << "-" << stop.extents.bottom() << ", the view " << sight.y()
        << "-" << sight.bottom();
    // Given the keys by code, as a landing does, from the top of the tab.
    tabInto(tab->tryButton());
    screen->page()->verticalScrollBar()->setValue(0);
    tabInto(tab->loginSwitch());
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_TRUE(sight.contains(stop.extents))
        << "given by code, the switch at " << stop.extents.y() << "-" << stop.extents.bottom()
        << ", the view " << sight.y() << "-" << sight.bottom();
}

// Answering the cookie question from the keyboard, Refuse or Accept, hands the keys to the ask box: not to
// the sidebar, nor to a chip of the welcome card that follows, which would ask its question at the next
// Return.
TEST_F(WalkLandings, RefusingCookiesKeepsTheKeysInTheChat) {
    begin();
    for (const char* answer : {"no", "yes"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(service->database().exec("UPDATE accounts SET analytics = '' WHERE id = 'local'"));
        auto refreshing = model().refresh();
        ASSERT_TRUE(awaitVoid(std::move(refreshing)));
        ChatScreen* chat = nullptr;
        Consent* consent = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                chat = shownScreen<ChatScreen>();
                consent = chat ? chat->findChild<Consent*>() : nullptr;
                return consent && consent->isVisible();
            },
            10000));
        tabInto(QLatin1String(answer) == "no" ? consent->refuseButton() : consent->acceptButton());
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil(
            [&] { return model().me() && model().me()->account.analytics == QLatin1String(answer); }, 10000));
        ASSERT_TRUE(spinUntil([&] { return chat->home()->banner() != "consent"; }));
        expectKeysOn([&](QWidget* focus) { return focus == chat->home()->composer()->messageField(); },
                     "the ask box");
    }
}

// An edited question sent by its Send hands the keys to its Edit, in its place while the answer runs: not to
// the composer's Stop beside it, nor, when a key comes before the landing's turn (Ctrl+K, then Escape), to
// the window's first stop.
TEST_F(WalkLandings, AnEditedQuestionSentGivesTheKeysToItsEdit) {
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES ('edit-chat', "
                        "'personal-local', 'Edits', '')"));
    ASSERT_TRUE(service::chatstore::put(db, "edit-chat", 0, QJsonObject{{"role", "u"}, {"text", "Hello?"}}));
    ASSERT_TRUE(service::chatstore::put(db, "edit-chat", 1, QJsonObject{{"role", "m"}, {"text", "Hello."}}));
    begin();
    model().setPlace(Place::chat("edit-chat"));
    ChatScreen* chat = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        chat = shownScreen<ChatScreen>();
        return chat && chat->thread() && chat->conversation().messages().size() == 2 &&
               chat->thread()->question(0);
    }));
    const auto onEdit = [&](QWidget* focus) {
        QuestionView* question = chat->thread()->question(0);
        return question &&
               (focus == question->editButton() || KeysLanding::standsFor(focus) == question->editButton());
    };
    for (const bool keyAtOnce : {false, true}) {
        SCOPED_TRACE(keyAtOnce ? "a key at once" : "no key");
        ASSERT_TRUE(spinUntil([&] { return !chat->conversation().busy() && chat->thread()->question(0); }));
        waitStill(window);
        QPointer<QuestionView> question = chat->thread()->question(0);
        QTest::mouseMove(question->bubble(), question->bubble()->rect().center());
        ASSERT_TRUE(spinUntil([&] { return readyToClick(question->editButton()); }));
        click(question->editButton());
        ASSERT_TRUE(spinUntil([&] { return question->isEditing() && question->editor()->hasFocus(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_A);
        click(question->sendButton());
        if (keyAtOnce) {
            SearchPaletteLayer* layer = window->root()->paletteLayer();
            QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
            ASSERT_TRUE(spinUntil([&] { return layer->isOpen(); })) << "Ctrl+K opened no palette";
            press(Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return !layer->isOpen(); }));
        }
        expectKeysOn(onEdit, "the edited question's Edit");
    }
}

// More's Archive and Replace a word, picked from the keyboard, give the keys back to More on the page built
// again, not to the space switcher.
TEST_F(WalkLandings, AnEntrysMoreMenuGivesTheKeysBackToMore) {
    begin();
    EntryPage* page = openNote("Launch ideas");
    ASSERT_TRUE(page);
    {
        SCOPED_TRACE("Archive");
        tabInto(page->moreButton());
        press(Qt::Key_Return);
        pickByKeys("Archive");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return !page->model()->memory().archivedAt.isEmpty(); }, 10000));
        expectKeysOn([&](QWidget* focus) { return focus == page->moreButton(); }, "More");
    }
    {
        SCOPED_TRACE("Replace a word");
        tabInto(page->moreButton());
        press(Qt::Key_Return);
        pickByKeys("Replace a word");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return !DialogHost::of(window->root())->topId().isEmpty(); }));
        press(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return DialogHost::of(window->root())->topId().isEmpty(); }));
        expectKeysOn([&](QWidget* focus) { return focus == page->moreButton(); }, "More");
    }
}

// The séance's "…" menu opens by the keys on its first item, Export, without opening Export's own menu,
// which would take the first Escape unseen: one Escape closes it and gives the keys back to "…".
TEST_F(WalkLandings, TheSeancesMoreMenuClosesAtTheFirstEscape) {
    begin();
    model().setPlace(Place::seance());
    SeanceScreen* seance = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (seance = shownScreen<SeanceScreen>()) && seance->isVisible(); }));
    waitStill(window);
    tabInto(seance->notesField());
    for (const char letter : std::string("Budget"))
        QTest::keyClick(window->windowHandle(), letter);
    ASSERT_TRUE(spinUntil([&] { return seance->moreButton() && seance->moreButton()->isVisible(); }));
    IconButton* more = seance->moreButton();
    tabInto(more);
    press(Qt::Key_Return);
    QPointer<QMenu> menu = seance->moreMenu();
    ASSERT_TRUE(spinUntil([&] { return menu && menu->isVisible() && menu->activeAction(); }))
        << "the menu did not open on an item";
    QAction* first = menu->activeAction();
    EXPECT_EQ(first->text().toStdString(), "Export");
    // A submenu opened with its item shows at once.
    QTest::qWait(400);
    ASSERT_TRUE(first->menu());
    EXPECT_FALSE(first->menu()->isVisible()) << "Export's own menu opened unasked";
    EXPECT_EQ(QApplication::activePopupWidget(), menu.data()) << "the keys are in another popup";
    press(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !menu || !menu->isVisible(); }, 5000))
        << "one Escape left the menu open";
    expectKeysOn([&](QWidget* focus) { return focus == more; }, "More");
}

// A double click on the scrim of "Leave your edit?" keeps editing: the keys go back to the field the question
// was about, where typed letters go on, not to the scrim the second press lands on as the card leaves.
TEST_F(WalkLandings, ADoubleClickOnTheScrimKeepsTheKeysInTheEdit) {
    openSettings("workspace");
    ASSERT_FALSE(HasFatalFailure());
    auto* tab = qobject_cast<WorkspaceTab*>(screen->tabView());
    ASSERT_TRUE(tab);
    QWidget* editor = tab->overview()->nameField()->editor();
    tabInto(editor);
    press(Qt::Key_End);
    for (const char letter : std::string(" Zq"))
        QTest::keyClick(window->windowHandle(), letter);
    ASSERT_TRUE(tab->overview()->nameField()->text().endsWith(" Zq"));
    DialogHost* host = DialogHost::of(window->root());
    const auto question = [&] {
        auto* card = host->entries().isEmpty()
                         ? nullptr
                         : qobject_cast<DialogCard*>(host->entries().last().content.data());
        return card && card->isVisible() ? card->titleLabel()->text() : QString();
    };
    app->receiveLink(QStringLiteral("tesquaar://tasks"));
    ASSERT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000));
    waitStill(host);
    // Far from the card, on the scrim, by the X server: its second press comes once the first click's work
    // is done, as a person's does.
    ASSERT_TRUE(hasXdotool());
    const QPoint scrim = window->mapToGlobal(QPoint(window->width() - 24, window->height() - 24));
    ASSERT_TRUE(runXTool("xdotool", {"mousemove", QString::number(scrim.x()), QString::number(scrim.y()),
                                     "click", "--repeat", "2", "--delay", "120", "1"}));
    ASSERT_TRUE(spinUntil([&] { return question().isEmpty(); }));
    expectKeysOn([&](QWidget* focus) { return focus == editor; }, "the workspace's name");
    QTest::keyClick(window->windowHandle(), 'x');
    EXPECT_TRUE(tab->overview()->nameField()->text().endsWith(" Zqx"))
        << "typed into nothing: " << tab->overview()->nameField()->text().toStdString();
}

// Sign in is the sign-in screen's default action: the keys are on it after a sign-out, after Cancel and
// after a failure, and the screen itself is no stop of Tab.
TEST_F(WalkLandings, SignInHasTheKeys) {
    begin();
    ASSERT_TRUE(awaitVoid(model().signOut()));
    SignInScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = window->root()->signInScreen();
        return screen && screen->isVisible();
    }));
    const auto onSignIn = [&](QWidget* focus) { return focus == screen->signInButton(); };
    {
        SCOPED_TRACE("after a sign-out");
        expectKeysOn(onSignIn, "Sign in");
        WalkPlan plan;
        plan.root = window;
        expectSoundWalk(plan, screen->signInButton());
    }
    {
        SCOPED_TRACE("after Cancel");
        tabInto(screen->signInButton());
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return screen->busy() && model().sheet().waiting(); }));
        // The busy Sign in keeps its claim on the keys, which nothing else has meanwhile; Cancel is a Tab
        // away.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        expectKeysOn([&](QWidget* focus) { return focus->accessibleName() == "Cancel"; }, "Cancel");
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }));
        expectKeysOn(onSignIn, "Sign in");
    }
    {
        SCOPED_TRACE("after a failure");
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return screen->busy() && model().sheet().waiting(); }));
        ASSERT_TRUE(model().sheet().deliver("tesquaar://auth?code=not-a-code"));
        ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }, 10000));
        ASSERT_TRUE(screen->error().has_value());
        expectKeysOn(onSignIn, "Sign in");
    }
}

// A Brain project chip picked from the keyboard is made again with the others: the keys stay on it.
TEST_F(WalkLandings, APickedProjectChipKeepsTheKeys) {
    auto& db = service->database();
    ASSERT_TRUE(
        db.exec("INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, workspace_id) "
                "VALUES ('m-a', 'Pitch', '', 'note', '2026-03-02', 'Atlas', '', 'personal-local'), "
                "('m-b', 'Deck', '', 'note', '2026-03-03', 'Borealis', '', 'personal-local')"));
    begin();
    model().setPlace(Place::brain());
    BrainScreen* brain = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            brain = shownScreen<BrainScreen>();
            return brain && brain->isVisible() && brain->chips().size() >= 2;
        },
        15000));
    waitStill(window);
    const auto chipNamed = [&](const QString& name) -> ProjectChip* {
        for (ProjectChip* chip : brain->chips())
            if (chip->name() == name && chip->isVisible())
                return chip;
        return nullptr;
    };
    for (const bool picking : {true, false}) {
        SCOPED_TRACE(picking ? "picked" : "put back");
        tabInto(chipNamed("Borealis"));
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return (brain->model().project() == "Borealis") == picking; }, 10000));
        expectKeysOn(
            [&](QWidget* focus) {
                auto* chip = qobject_cast<ProjectChip*>(focus);
                return chip && chip->name() == "Borealis" && chip->isCurrent() == picking;
            },
            "the chip Borealis");
    }
}

// A chat's action card confirmed, then undone, from the keyboard keeps the keys on the card, which says its
// new state: its outcome once confirmed, so a second Return undoes nothing and Tab reaches Undo; then the
// card again once undone.
TEST_F(WalkLandings, AnUndoneCardKeepsTheKeys) {
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                        "('cards-chat', 'personal-local', 'Tasks to add', '')"));
    int position = 0;
    for (const char* id : {"k1", "k2"}) {
        ASSERT_TRUE(service::chatstore::put(db, "cards-chat", position++,
                                            QJsonObject{{"role", "u"}, {"text", "Make a task"}}));
        const QJsonObject card{
            {"id", id},
            {"verb", "create_task"},
            {"title", "Add a task"},
            {"confirm", "Add it"},
            {"fields", QJsonArray{QJsonObject{{"key", "title"},
                                              {"label", "Task"},
                                              {"edit", "text"},
                                              {"value", QStringLiteral("Task %1").arg(id)}}}},
            {"state", "open"}};
        ASSERT_TRUE(service::chatstore::put(db, "cards-chat", position++,
                                            QJsonObject{{"role", "m"}, {"text", ""}, {"card", card}}));
    }
    begin();
    ASSERT_TRUE(model().openLink("tesquaar://chat?id=cards-chat"));
    ChatScreen* chat = nullptr;
    // The first card: in the first answer.
    const auto firstCard = [&]() -> ActionCard* {
        chat = shownScreen<ChatScreen>();
        if (!chat || chat->chatId() != "cards-chat")
            return nullptr;
        for (QWidget* row : chat->thread()->rows())
            if (auto* answer = qobject_cast<AnswerView*>(row); answer && answer->card())
                return answer->card()->isVisible() ? answer->card() : nullptr;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return firstCard() && firstCard()->confirmButton(); }, 10000));
    waitStill(window);
    tabInto(firstCard()->confirmButton());
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return firstCard() && firstCard()->state() == "done"; }, 10000));
    expectKeysOn([&](QWidget* focus) { return focus == firstCard(); }, "the card's outcome");
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_EQ(stop.name.toStdString(), "Added “Task k1”");
    press(Qt::Key_Return);
    waitStill(window);
    EXPECT_EQ(firstCard()->state().toStdString(), "done") << "a second Return undid the task";
    EXPECT_EQ(query("SELECT COUNT(*) FROM tasks WHERE title = 'Task k1' AND deleted = 0"), "1");
    press(Qt::Key_Tab);
    expectKeysOn([&](QWidget* focus) { return focus == firstCard()->undoButton(); }, "Undo");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return firstCard() && firstCard()->state() != "done"; }, 10000));
    expectKeysOn(
        [&](QWidget* focus) {
            return firstCard() && (focus == firstCard() || firstCard()->isAncestorOf(focus));
        },
        "the undone card");
}

// An entry's follow-up card confirmed from the keyboard is the chat's card: the keys stay on its outcome,
// Tab reaches its Undo and Shift+Tab comes back to the outcome.
TEST_F(WalkLandings, AnEntrysFollowUpCardReachesItsUndoByTab) {
    auto& db = service->database();
    ASSERT_TRUE(
        db.exec("INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, workspace_id) "
                "VALUES ('m-sync', 'Launch sync', '', 'meeting', '2026-03-02', '', "
                "'We set the launch plan.', 'personal-local')"));
    ASSERT_TRUE(db.exec("INSERT INTO brain_points (memory_id, position, kind, text, owner) VALUES "
                        "('m-sync', 0, 'action', 'Send the deck', '')"));
    begin();
    model().setPlace(Place::entry(QStringLiteral("m-sync")));
    EntryPage* page = nullptr;
    MButton* turn = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            page = shownScreen<EntryPage>();
            turn = nullptr;
            if (page && page->model()->loaded())
                for (MButton* button : page->findChildren<MButton*>())
                    if (button->isVisible() && button->text() == "Turn into tasks and contacts")
                        turn = button;
            return turn != nullptr;
        },
        10000));
    tabInto(turn);
    press(Qt::Key_Return);
    const auto card = [&] { return page->followUpCards().value(0); };
    ASSERT_TRUE(spinUntil(
        [&] { return card() && card()->confirmButton() && readyToClick(card()->confirmButton()); }, 10000));
    waitStill(window);
    tabInto(card()->confirmButton());
    press(Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return card() && card()->state() == "done" && card()->undoButton(); }, 10000));
    expectKeysOn([&](QWidget* focus) { return focus == card(); }, "the card's outcome");
    press(Qt::Key_Tab);
    expectKeysOn([&](QWidget* focus) { return focus == card()->undoButton(); }, "Undo");
    press(Qt::Key_Tab, Qt::ShiftModifier);
    expectKeysOn([&](QWidget* focus) { return focus == card(); }, "the card's outcome, back");
}

// A task deleted from the keyboard and brought back with the toast's Undo gets the keys back on its line,
// whether it stood between others or last, and wherever the keys went on their way to Undo.
TEST_F(WalkLandings, AnUndoneDeletionGivesTheTaskTheKeys) {
    TaskListView* list = tasksWithKeysOn(1);
    ASSERT_TRUE(list);
    for (const int line : {1, 3}) {
        SCOPED_TRACE(line == 1 ? "between others" : "last");
        keysOnLine(list, line);
        ASSERT_FALSE(HasFatalFailure());
        const TaskRow task = list->rows().value(line);
        press(Qt::Key_Delete);
        ASSERT_TRUE(spinUntil([&] { return !list->contains(task.id) && deletedToast(); }, 10000));
        // Last, through the sidebar.
        if (line == 3)
            tabInto(rail()->settingsRow());
        tabInto(deletedToast()->actionButton());
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return list->contains(task.id); }, 10000));
        expectKeysOnTask(list, task.id, task.title);
    }
}

// Delete on the keyboard's row of the events list and of the recent chats removes it, as its Delete or Remove
// does and as Delete does on a task's line.
TEST_F(WalkLandings, DeleteRemovesTheKeyboardsRow) {
    auto& db = service->database();
    const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
    ASSERT_TRUE(db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES "
                        "('e-gone', 'local', 'Gone event', ?, ?)",
                        {tomorrow + "T09:00", tomorrow + "T10:00"}));
    ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                        "('gone-chat', 'personal-local', 'Gone chat', '')"));
    begin();
    // Walks the list's rows from its first until the one a reader hears named with `title`.
    const auto keysOnRowOf = [&](ListView* list, const QString& title) {
        tabInto(list);
        press(Qt::Key_Home);
        const auto onIt = [&] {
            QAccessibleInterface* row =
                list->currentRow() >= 0 ? list->rowInterface(list->currentRow()) : nullptr;
            return row && row->text(QAccessible::Name).contains(title);
        };
        for (int step = 0; step < 40 && !onIt(); ++step) {
            const int was = list->currentRow();
            press(Qt::Key_Down);
            spinUntil([&] { return list->currentRow() != was; }, 2000);
        }
        ASSERT_TRUE(onIt()) << "no row for " << title.toStdString();
    };
    {
        SCOPED_TRACE("events");
        model().setPlace(Place::calendar());
        CalendarScreen* calendar = nullptr;
        const auto listed = [&] {
            return calendar && calendar->list()->rowTexts().join("\n").contains("Gone event");
        };
        ASSERT_TRUE(spinUntil(
            [&] {
                return (calendar = shownScreen<CalendarScreen>()) && calendar->model()->loaded() && listed();
            },
            15000));
        waitStill(window);
        keysOnRowOf(calendar->list(), "Gone event");
        ASSERT_FALSE(HasFatalFailure());
        press(Qt::Key_Delete);
        EXPECT_TRUE(spinUntil([&] { return !listed(); }, 10000)) << "the event is still listed";
        EXPECT_FALSE(calendar->editorDialog()) << "Delete opened the editor";
    }
    {
        SCOPED_TRACE("recent chats");
        RecentList* recents = rail()->recentList();
        const auto listed = [&] {
            return std::any_of(recents->chats().begin(), recents->chats().end(),
                               [](const ChatSummary& chat) { return chat.id == "gone-chat"; });
        };
        ASSERT_TRUE(spinUntil(listed, 10000));
        waitStill(window);
        keysOnRowOf(recents, "Gone chat");
        ASSERT_FALSE(HasFatalFailure());
        press(Qt::Key_Delete);
        EXPECT_TRUE(spinUntil([&] { return !listed(); }, 10000)) << "the chat is still listed";
    }
}

// The last task deleted from the keys leaves its list empty: the keys go on to what the place offers next,
// the add row among the open tasks, the switch between open and done among the done ones.
TEST_F(WalkLandings, TheLastTaskGoneHandsTheKeysOn) {
    // One open task and one done.
    ASSERT_TRUE(service->database().exec("DELETE FROM tasks WHERE id NOT IN ('seed-task-1', 'seed-task-2')"));
    ASSERT_TRUE(service->database().exec(
        "UPDATE tasks SET done_at = '2026-01-05T10:00:00Z' WHERE id = 'seed-task-2'"));
    begin();
    model().setPlace(Place::tasks());
    TasksScreen* tasks = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            return (tasks = shownScreen<TasksScreen>()) && tasks->isLoaded() &&
                   tasks->list()->rows().size() == 1;
        },
        10000));
    waitStill(window);
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "done" : "open");
        if (done) {
            tasks->setShowsDone(true);
            ASSERT_TRUE(
                spinUntil([&] { return tasks->isLoaded() && tasks->list()->rows().size() == 1; }, 10000));
            waitStill(window);
        }
        keysOnLine(tasks->list(), 0);
        ASSERT_FALSE(HasFatalFailure());
        press(Qt::Key_Delete);
        ASSERT_TRUE(spinUntil([&] { return tasks->list()->rows().isEmpty(); }, 10000));
        if (done)
            expectKeysOn([&](QWidget* focus) { return focus->accessibleName() == "Which tasks"; },
                         "the switch between open and done");
        else
            expectKeysOn([&](QWidget* focus) { return tasks->addRow()->isAncestorOf(focus); },
                         "a control of the add row");
    }
}

// An Undo toast stays past its time while its Undo has the keys or the pointer is on it, and goes once let
// go; one that goes while its Undo has the keys gives them back to the line they came from.
TEST_F(WalkLandings, AnUndoToastWaitsForTheUserAndGivesTheKeysBack) {
    TaskListView* list = tasksWithKeysOn(0);
    ASSERT_TRUE(list);
    const auto deleteFirst = [&] {
        keysOnLine(list, 0);
        const QString id = list->rows().value(0).id;
        press(Qt::Key_Delete);
        EXPECT_TRUE(spinUntil([&] { return !list->contains(id) && deletedToast(); }, 10000));
        return deletedToast();
    };
    {
        SCOPED_TRACE("the keys on Undo");
        ToastRow* toast = deleteFirst();
        ASSERT_TRUE(toast);
        const QUuid id = toast->item().id;
        tabInto(toast->actionButton());
        clock->advance(Toasts::actionLifetimeMs + 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(toastShown(id)) << "gone while its Undo has the keys";
        press(Qt::Key_Tab);
        EXPECT_TRUE(spinUntil([&] { return !toastShown(id); })) << "stays once let go";
    }
    {
        SCOPED_TRACE("the pointer on it");
        ToastRow* toast = deleteFirst();
        ASSERT_TRUE(toast);
        const QUuid id = toast->item().id;
        QTest::mouseMove(toast, toast->rect().center());
        ASSERT_TRUE(spinUntil([&] { return toast->underMouse(); }));
        clock->advance(Toasts::actionLifetimeMs + 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(toastShown(id)) << "gone under the pointer";
        QTest::mouseMove(window, QPoint(4, 4));
        EXPECT_TRUE(spinUntil([&] { return !toastShown(id); })) << "stays once the pointer left";
    }
    {
        SCOPED_TRACE("pushed out by newer toasts");
        keysOnLine(list, 0);
        const QString id = list->rows().value(0).id;
        press(Qt::Key_Delete);
        ASSERT_TRUE(spinUntil([&] { return !list->contains(id) && deletedToast(); }, 10000));
        const TaskRow before = list->rows().value(0);
        tabInto(deletedToast()->actionButton());
        for (int i = 0; i < Toasts::maxItems; ++i)
            model().toasts().present(QStringLiteral("Copied"));
        expectKeysOnTask(list, before.id, before.title);
    }
}

} // namespace
