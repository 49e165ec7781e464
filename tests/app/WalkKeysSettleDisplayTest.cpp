// Where the keys are once something pressed from the keyboard has settled, in the real main window against
// nolvar-service, read over the accessibility bus as a screen reader hears it: the object that has them (its
// name and role), the last focus event the bus brought (which must be that object), what was announced
// meanwhile, and where the next Tab goes. One row a press; the mouse and window switches have tests of their
// own below.

#include "app/SettleReader.h"
#include "app/Walk.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/screens/Welcome.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/Consent.h"
#include "ask/views/QuestionView.h"
#include "ask/views/ReceiptView.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/screens/BrainScreen.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Page.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/Settled.h"
#include "design/TextArea.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/SeanceScreen.h"
#include "service/routes/ChatStore.h"
#include "session/Toasts.h"
#include "session/WebSheet.h"
#include "settings/DeviceTab.h"
#include "settings/SettingsScreen.h"
#include "shell/AccountRow.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RootView.h"
#include "shell/SignInScreen.h"
#include "shell/Theme.h"
#include "shell/WorkspaceSwitch.h"
#include "workspace/DictionaryTab.h"
#include "workspace/MembersPart.h"
#include "workspace/NolvarTab.h"
#include "workspace/TextCard.h"
#include "workspace/WorkspaceTab.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkKeysSettle : public WalkWindow {
public:
    // The rows of the table below drive the fixture.
    using WalkWindow::awaitingReply;
    using WalkWindow::expectKeysOn;
    using WalkWindow::model;
    using WalkWindow::pickByKeys;
    using WalkWindow::press;
    using WalkWindow::rail;
    using WalkWindow::service;
    using WalkWindow::shownScreen;
    using WalkWindow::tabInto;
    using WalkWindow::waitStill;
    using WalkWindow::window;
    using WalkWindow::workInStudio;

    void begin() {
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // A stored chat of `count` answers that each propose a task, open: the last one's card waits in the
    // dock, the others' stand in the thread.
    ActionCard* openChatWithCards(int count = 1) {
        storeCardChat(count);
        begin();
        EXPECT_TRUE(model().openLink("tesquaar://chat?id=card-chat"));
        ActionCard* docked = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                chat = shownScreen<ChatScreen>();
                docked = chat && chat->chatId() == "card-chat" ? chat->thread()->dockedCard() : nullptr;
                return docked && docked->isVisible() && docked->confirmButton() &&
                       (count == 1 || threadCard());
            },
            10000));
        waitStill(window);
        return chat ? chat->thread()->dockedCard() : nullptr;
    }
    // With the keys on the first card's Confirm in a thread of two, `other`, another program's window, takes
    // the keys and the card settles meanwhile.
    void settleWhileAway(QWidget& other) {
        ASSERT_TRUE(openChatWithCards(2));
        QPointer<ActionCard> card = threadCard();
        ASSERT_TRUE(card);
        tabInto(card->confirmButton());
        activateOther(other);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(window->isActiveWindow());
        // Its reply comes while the user is away.
        card->act(QStringLiteral("confirm"));
        // The answer's row shows the settled card.
        ASSERT_TRUE(spinUntil([&] { return threadCard() && threadCard()->undoButton(); }, 10000));
        QCoreApplication::processEvents();
    }
    // The shown card of the first answer in the thread.
    ActionCard* threadCard() const {
        if (!chat)
            return nullptr;
        for (QWidget* row : chat->thread()->rows())
            for (ActionCard* card : row->findChildren<ActionCard*>())
                if (card->isVisible())
                    return card;
        return nullptr;
    }
    // The card of the answer in the thread (no longer docked), once it has settled as `state`.
    ActionCard* settledCardInThread(const QString& state) const {
        if (!chat || chat->thread()->dockedCard())
            return nullptr;
        for (QWidget* row : chat->thread()->rows())
            for (ActionCard* card : row->findChildren<ActionCard*>())
                if (card->isVisible() && card->state() == state)
                    return card;
        return nullptr;
    }

    // A meeting kept with two action points that are no tasks yet, its page open.
    void openMeetingWithPoints() {
        auto& db = service->database();
        EXPECT_TRUE(db.exec(
            "INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, workspace_id) VALUES "
            "('m-sync', 'Launch sync', '', 'meeting', '2026-03-02', '', 'We set the launch plan.', "
            "'personal-local')"));
        EXPECT_TRUE(db.exec("INSERT INTO brain_points (memory_id, position, kind, text, owner) VALUES "
                            "('m-sync', 0, 'action', 'Send the deck', ''), "
                            "('m-sync', 1, 'action', 'Book the studio', '')"));
        begin();
        model().setPlace(Place::entry(QStringLiteral("m-sync")));
        EXPECT_TRUE(spinUntil(
            [&] {
                page = shownScreen<EntryPage>();
                return page && page->isVisible() && page->model()->loaded() && cardsButton();
            },
            10000));
        waitStill(window);
    }
    QWidget* cardsButton() const {
        for (MButton* button : page->findChildren<MButton*>())
            if (button->isVisible() && button->text() == "Turn into tasks and contacts")
                return button;
        return nullptr;
    }

    // The stored welcome chat open, its Share dialog opened from the keyboard, the keys on its main button.
    void openShareDialog() {
        begin();
        model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
        EXPECT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->isVisible() && chat->thread()->shareButton()->isVisible() &&
                   chat->thread()->shareButton()->isEnabled();
        }));
        waitStill(window);
        tabInto(chat->thread()->shareButton());
        press(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] {
            form = window->root()->findChild<ChatShareForm*>();
            return form && form->isVisible() && form->isLoaded() && form->saveButton()->isEnabled();
        }));
        waitStill(DialogHost::of(window->root()));
    }

    // The welcome chat open, the keys on the row of another one in Recent chats.
    RecentList* keysOnOtherChatsRow() {
        begin();
        model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
        RecentList* list = rail()->recentList();
        EXPECT_TRUE(spinUntil([&] {
            return list->isVisible() && list->rowRect("plans-chat") && list->rowRect("welcome-chat");
        }));
        waitStill(window);
        tabInto(list);
        // Down the rows to the other chat's.
        press(Qt::Key_Home);
        for (int step = 0; step < 12 && focusedRowName() != "Plans for the week"; ++step)
            press(Qt::Key_Down);
        EXPECT_EQ(focusedRowName(), "Plans for the week");
        return list;
    }
    static QString focusedRowName() {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* read = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        QAccessibleInterface* row = read ? read->focusChild() : nullptr;
        return row ? row->text(QAccessible::Name) : QString();
    }

    // The Brain with a note whose keep failed: the keys on its receipt's "Try again".
    void aFailedKeepInTheBrain() {
        begin();
        model().setPlace(Place::brain());
        BrainScreen* screen = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                screen = shownScreen<BrainScreen>();
                return screen && screen->isVisible() && screen->model().isLoaded();
            },
            10000));
        waitStill(window);
        service->faults().add(service::Fault{"POST", "/api/brain", service::Fault::Kind::refuse, 500,
                                             "Keeping is resting.", 0, 1});
        screen->showComposer(QStringLiteral("note"));
        ASSERT_TRUE(
            spinUntil([&] { return screen->composer() && screen->composer()->textField()->hasFocus(); }));
        QTest::keyClicks(screen->composer()->textField(), QStringLiteral("Call the venue"));
        QTest::keyClick(screen->composer()->textField(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return retryButton(); }, 10000));
        waitStill(window);
        tabInto(retryButton());
    }
    MButton* retryButton() const {
        auto* screen = shownScreen<BrainScreen>();
        if (!screen)
            return nullptr;
        for (ReceiptView* view : screen->receiptViews())
            for (MButton* button : view->findChildren<MButton*>())
                if (button->isVisible() && button->isEnabled() && button->text() == "Try again")
                    return button;
        return nullptr;
    }
    bool keptAgain() const {
        auto* screen = shownScreen<BrainScreen>();
        if (!screen)
            return false;
        for (ReceiptView* view : screen->receiptViews())
            if (view->line().tone == Settled::Tone::done)
                return true;
        return false;
    }

    // Types `text` where the keys are, a key at a time through the window.
    void type(const char* text) {
        for (const char c : std::string(text))
            QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), c);
    }

    // A stored chat whose answer offers to think harder, open, the keys on "Think harder".
    void keysOnThinkHarder() {
        auto& db = service->database();
        EXPECT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                            "('levels-chat', 'personal-local', 'Launch dates', '')"));
        EXPECT_TRUE(service::chatstore::put(db, "levels-chat", 0,
                                            QJsonObject{{"role", "u"}, {"text", "When do we launch?"}}));
        const QJsonArray up{QJsonObject{{"level", "deep"}, {"label", "Think it through"}, {"times", 3}}};
        EXPECT_TRUE(service::chatstore::put(
            db, "levels-chat", 1,
            QJsonObject{{"role", "m"}, {"text", "In May."}, {"level", "standard"}, {"up", up}}));
        begin();
        EXPECT_TRUE(model().openLink("tesquaar://chat?id=levels-chat"));
        IconButton* harder = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            harder = chat && chat->chatId() == "levels-chat" && welcomeAnswer()
                         ? welcomeAnswer()->button(QStringLiteral("Think harder"))
                         : nullptr;
            return harder && harder->isVisible() && harder->isEnabled();
        }));
        waitStill(window);
        tabInto(welcomeAnswer()->button(QStringLiteral("Think harder")));
    }

    // The welcome chat, the keys on its answer's "Keep in the Brain".
    void keysOnKeep() {
        begin();
        model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->isVisible() && welcomeAnswer();
        }));
        waitStill(window);
        tabInto(welcomeAnswer()->button(QStringLiteral("Keep in the Brain")));
    }
    // The welcome chat's question edited in place, words typed at its end.
    void editWelcomeQuestion() {
        begin();
        model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
        QuestionView* question = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            question = chat && chat->isVisible() ? chat->thread()->question(0) : nullptr;
            return question && question->isVisible();
        }));
        waitStill(window);
        question->startEditing();
        ASSERT_TRUE(spinUntil([&] { return question->editor()->hasFocus(); }));
        type(" and more");
    }
    // Whether "Leave your edit?" is the dialog on top.
    bool asksToLeave() const {
        DialogHost* host = DialogHost::of(window->root());
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                         : nullptr;
        return card && card->isVisible() && card->titleLabel()->text() == "Leave your edit?";
    }

    // Opens the menu that runs in a loop of its own by the menu key where the keys are, and picks `text` in
    // it by the keys: Down until it is lit, then Return.
    static void pickFromMenuKey(const QString& text) {
        bool picked = false;
        QTimer keys;
        QObject::connect(&keys, &QTimer::timeout, [&] {
            QMenu* menu = openedMenu(0);
            if (!menu || picked)
                return;
            const bool lit = menu->activeAction() && menu->activeAction()->text() == text;
            picked = lit;
            QTest::keyClick(menu->windowHandle(), lit ? Qt::Key_Return : Qt::Key_Down);
        });
        keys.start(50);
        // The menu key, as the window system hands it on: a context menu from the keyboard, to the focus.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
        ASSERT_TRUE(spinUntil([&] { return picked && !openedMenu(0); })) << "no " << text.toStdString();
    }
    QuestionView* welcomeQuestion() const {
        return chat && chat->isVisible() ? chat->thread()->question(0) : nullptr;
    }

    AnswerView* welcomeAnswer() const {
        if (!chat)
            return nullptr;
        for (AnswerView* answer : chat->findChildren<AnswerView*>())
            if (answer->isVisible())
                return answer;
        return nullptr;
    }
    bool answerKept() const {
        return chat && chat->conversation().messages().size() >= 2 &&
               chat->conversation().messages().at(1).kept;
    }

    // The settings of the team space "Studio" on the tab `key`, once `ready` holds of it.
    template <typename Tab> Tab* openStudioTab(const QString& key, const std::function<bool(Tab*)>& ready) {
        workInStudio();
        begin();
        EXPECT_TRUE(model().openLink("tesquaar://settings?tab=" + key));
        Tab* tab = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                tab = studioTab<Tab>();
                return tab && tab->isVisible() && ready(tab);
            },
            10000));
        if (tab)
            waitStill(window);
        return tab;
    }
    template <typename Tab> Tab* studioTab() const {
        auto* screen = shownScreen<SettingsScreen>();
        return screen ? qobject_cast<Tab*>(screen->tabView()) : nullptr;
    }
    // The dictionary of "Studio", "Olvane" typed as a new word, the keys on its Add.
    void keysOnAddWord() {
        DictionaryTab* tab = openStudioTab<DictionaryTab>(
            "dictionary", [](DictionaryTab* tab) { return tab->wordField()->isVisible(); });
        ASSERT_TRUE(tab);
        tabInto(tab->wordField()->editor());
        type("Olvane");
        tabInto(tab->addWordButton());
    }
    int wordRemovers(const QString& word) const {
        DictionaryTab* tab = studioTab<DictionaryTab>();
        if (!tab)
            return 0;
        const QList<QAbstractButton*> removers = tab->wordRemovers();
        return int(std::count_if(removers.cbegin(), removers.cend(), [&](QAbstractButton* remove) {
            return remove->accessibleName() == "Remove " + word;
        }));
    }
    // The assistant's tab of "Studio", a voice typed into "His voice", the keys on its Save.
    void keysOnSaveVoice() {
        NolvarTab* tab = openStudioTab<NolvarTab>("nolvar", [](NolvarTab* tab) {
            return tab->cards().size() == 3 && tab->cards().at(1)->saveButton();
        });
        ASSERT_TRUE(tab);
        tabInto(tab->cards().at(1)->area()->editor());
        type("Warm");
        tabInto(tab->cards().at(1)->saveButton());
    }
    TextCard* voiceCard() const {
        NolvarTab* tab = studioTab<NolvarTab>();
        return tab && tab->cards().size() == 3 ? tab->cards().at(1) : nullptr;
    }
    // The tasks place, "Book the studio" typed as a new task, the keys on its Add.
    void keysOnAddTask() {
        begin();
        model().setPlace(Place::tasks());
        ASSERT_TRUE(spinUntil(
            [&] {
                TasksScreen* tasks = shownScreen<TasksScreen>();
                return tasks && tasks->isVisible() && tasks->isLoaded() && !tasks->tasks().isEmpty();
            },
            10000));
        waitStill(window);
        TaskAddRow* row = shownScreen<TasksScreen>()->addRow();
        tabInto(row->titleEdit());
        type("Book the studio");
        tabInto(row->addButton());
    }
    int tasksTitled(const QString& title) const {
        TasksScreen* tasks = shownScreen<TasksScreen>();
        if (!tasks)
            return 0;
        return int(std::count_if(tasks->tasks().cbegin(), tasks->tasks().cend(),
                                 [&](const TaskRow& task) { return task.title == title; }));
    }

    // The chat's home asking the cookie question, the keys on its Accept or its Refuse.
    void keysOnConsent(bool accept) {
        ASSERT_TRUE(service->database().exec("UPDATE accounts SET analytics = '' WHERE id = 'local'"));
        begin();
        Consent* consent = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            consent = chat ? chat->findChild<Consent*>() : nullptr;
            return consent && consent->isVisible();
        }));
        waitStill(window);
        tabInto(accept ? consent->acceptButton() : consent->refuseButton());
    }

    // The Brain's composer with a note typed, the keys on its Keep.
    void keysOnKeepANote() {
        begin();
        model().setPlace(Place::brain());
        BrainScreen* screen = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                screen = shownScreen<BrainScreen>();
                return screen && screen->isVisible() && screen->model().isLoaded();
            },
            10000));
        waitStill(window);
        screen->showComposer(QStringLiteral("note"));
        ASSERT_TRUE(
            spinUntil([&] { return screen->composer() && screen->composer()->textField()->hasFocus(); }));
        type("Call the venue");
        tabInto(screen->composer()->keepButton());
    }
    int notesKept(const std::string& text) {
        return std::stoi(query("SELECT COUNT(*) FROM brain WHERE text = '" + text + "'"));
    }

    // The séance with notes typed, the keys on its "…".
    void keysOnSeanceMore() {
        begin();
        model().setPlace(Place::seance());
        SeanceScreen* seance = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (seance = shownScreen<SeanceScreen>()) && seance->isVisible(); }));
        waitStill(window);
        tabInto(seance->notesField());
        type("Budget");
        ASSERT_TRUE(spinUntil([&] { return seance->moreButton() && seance->moreButton()->isVisible(); }));
        tabInto(seance->moreButton());
    }

    QPointer<ChatScreen> chat;
    QPointer<EntryPage> page;
    // The workspace tab of "Studio", whose members Cy and Dee the user may remove.
    void openMembers() {
        workInStudio();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('cy', 'cy@studio.example', 'Cy Park', 'team-studio'), "
                            "('dee', 'dee@studio.example', 'Dee Ito', 'team-studio')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES "
                            "('team-studio', 'cy', 'member'), ('team-studio', 'dee', 'member')"));
        begin();
        EXPECT_TRUE(model().openLink("tesquaar://settings?tab=workspace"));
        ASSERT_TRUE(spinUntil([&] { return removeButton("Cy Park") && removeButton("Dee Ito"); }, 10000));
        waitStill(window);
    }
    MembersPart* members() const {
        WorkspaceTab* tab = studioTab<WorkspaceTab>();
        return tab ? tab->members() : nullptr;
    }
    Row* memberRow(const QString& name) const {
        if (MembersPart* part = members())
            for (Row* row : part->rows())
                if (row->accessibleName() == name && row->isVisible())
                    return row;
        return nullptr;
    }
    QWidget* removeButton(const QString& name) const {
        Row* row = memberRow(name);
        return row ? controlNamed(row, "Remove " + name + " from the workspace") : nullptr;
    }
    // What the welcome cards show, for a failure.
    QString welcomeSays() const {
        QStringList said;
        for (Welcome* welcome : window->findChildren<Welcome*>()) {
            said.append(QStringLiteral("card shown %1, busy '%2', chips %3")
                            .arg(welcome->isVisible())
                            .arg(welcome->busy())
                            .arg(welcome->chips().size()));
            for (QWidget* chip : welcome->chips())
                said.append(chip->accessibleName() + (chip->isEnabled() ? "" : " (off)"));
        }
        return QStringLiteral("place %1, profile welcome %2: ")
                   .arg(model().place().route())
                   .arg(model().me() && model().me()->welcome) +
               said.join(", ");
    }
    // The welcome card's closing button while it can be pressed.
    QWidget* welcomeClose() const {
        for (Welcome* welcome : window->findChildren<Welcome*>()) {
            QWidget* close =
                welcome->isVisible() && !welcome->chips().isEmpty() ? welcome->chips().last() : nullptr;
            if (close && close->isVisible() && close->isEnabled())
                return close;
        }
        return nullptr;
    }

    QPointer<ChatShareForm> form;
};

struct SettleCase {
    const char* name;
    // Opens the place and gives the keys to the control to press.
    std::function<void(WalkKeysSettle&)> setUp;
    // The keys pressed there, and the wait until what they set off has settled.
    std::function<void(WalkKeysSettle&)> keys;
    // Where the keys are then, as a reader hears the object that has them: its role and its name.
    const char* role;
    const char* where;
    // The name of the stop the next Tab goes to; not read when null.
    const char* nextTab;
    // A notification a reader hears meanwhile, if one is due.
    const char* announced = nullptr;
    // A stop the keys must not pass through on their way ("role: name").
    const char* notPassed = nullptr;
    // The reader hears the keys go straight to where they settle: no other object on the way.
    bool straight = false;
};

class WalkKeysSettleTable : public WalkKeysSettle, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(WalkKeysSettleTable, TheKeysSettleWhereTheUserIs) {
    const SettleCase& c = GetParam();
    c.setUp(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QApplication::focusWidget()) << "the set-up left the keys with nothing";
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const qsizetype before = reader.focusEvents().size();

    c.keys(*this);
    ASSERT_FALSE(HasFatalFailure());
    expectKeysOn([](QWidget*) { return true; }, c.where);
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_EQ(stop.role.toStdString() + ": " + stop.name.toStdString(), std::string(c.role) + ": " + c.where)
        << "the keys are on " << FocusWalk::describe(stop.widget).toStdString();
    // The bus's last focus event is the object that has the keys (or the list whose row has them).
    const QString holder =
        QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(stop.widget)));
    const auto lastHeardIsFocus = [&] {
        const QList<SettleReader::Said> events = reader.focusEvents();
        return events.size() > before &&
               (events.constLast().path == stop.path || events.constLast().path == holder);
    };
    EXPECT_TRUE(spinUntil(lastHeardIsFocus, 5000))
        << "a reader heard the keys go: " << SettleReader::said(reader.focusEvents(), before).toStdString();
    if (c.notPassed) {
        const QList<SettleReader::Said> events = reader.focusEvents();
        for (qsizetype i = before; i < events.size(); ++i)
            EXPECT_NE(events[i].words, QString::fromUtf8(c.notPassed))
                << "the keys went: " << SettleReader::said(events, before).toStdString();
    }
    if (c.straight) {
        const QList<SettleReader::Said> events = reader.focusEvents();
        for (qsizetype i = before; i < events.size(); ++i)
            EXPECT_TRUE(events[i].path == stop.path || events[i].path == holder)
                << "a reader heard " << events[i].words.toStdString()
                << " on the way; the keys went: " << SettleReader::said(events, before).toStdString();
    }
    if (c.announced) {
        EXPECT_TRUE(spinUntil([&] {
            return reader.notifications().contains(QString::fromUtf8(c.announced));
        })) << c.announced
            << " not in: " << reader.notifications().join(" / ").toStdString();
    }
    reader.finish();
    shootBoth(QStringLiteral("keys-settle"), QString::fromLatin1(c.name));
    if (!c.nextTab)
        return;

    press(Qt::Key_Tab);
    FocusStop next;
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != stop.widget; }));
    ASSERT_TRUE(walk.readFocus(next, failure)) << failure.toStdString();
    EXPECT_EQ(next.name.toStdString(), c.nextTab) << "Tab went to " << next.what().toStdString();
}

const SettleCase settleCases[] = {
    {"ADockedCardConfirmed",
     [](WalkKeysSettle& f) {
         ActionCard* card = f.openChatWithCards();
         ASSERT_TRUE(card);
         f.tabInto(card->confirmButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.settledCardInThread("done"); }, 10000));
     },
     "label", "Added “Call Ana 1”", "Undo"},
    {"ADockedCardCancelled",
     [](WalkKeysSettle& f) {
         ActionCard* card = f.openChatWithCards();
         ASSERT_TRUE(card);
         f.tabInto(card->cancelButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.settledCardInThread("off"); }, 10000));
     },
     "label", "Cancelled", "Personal"},
    {"TurnedIntoTasks",
     [](WalkKeysSettle& f) {
         f.openMeetingWithPoints();
         f.tabInto(f.cardsButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.page->followUpCards().size() == 2; }, 10000));
     },
     "form", "Send the deck", "Review", "notification: 2 new cards"},
    {"MakeALink",
     [](WalkKeysSettle& f) {
         f.openShareDialog();
         ASSERT_TRUE(f.form);
         f.tabInto(f.form->saveButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return !f.form->share().isNull() && !f.form->isBusy(); }, 10000));
     },
     "push button", "Save and copy", "Close"},
    {"SaveAndCopy",
     [](WalkKeysSettle& f) {
         f.openShareDialog();
         ASSERT_TRUE(f.form);
         f.tabInto(f.form->saveButton());
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return !f.form->share().isNull() && !f.form->isBusy(); }, 10000));
         ASSERT_TRUE(spinUntil([&] { return f.form->saveButton()->text() == "Save and copy"; }));
         f.tabInto(f.form->saveButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.form->isBusy(); }, 5000));
         ASSERT_TRUE(spinUntil([&] { return !f.form->isBusy(); }, 10000));
     },
     "push button", "Save and copy", "Close"},
    {"RenameAChatFromItsRow", [](WalkKeysSettle& f) { ASSERT_TRUE(f.keysOnOtherChatsRow()); },
     [](WalkKeysSettle& f) {
         // The menu key, as the window system hands it on: a context menu from the keyboard, to the focus.
         QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
         QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
         f.pickByKeys("Rename");
         ASSERT_FALSE(f.HasFatalFailure());
         DialogHost* host = DialogHost::of(f.window->root());
         ASSERT_TRUE(spinUntil([&] { return !host->topId().isEmpty() && QApplication::focusWidget(); }));
         f.press(Qt::Key_A, Qt::ControlModifier);
         for (const char letter : std::string("Launch plans"))
             QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), letter);
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return host->topId().isEmpty(); }, 10000));
         ASSERT_TRUE(spinUntil(
             [&] {
                 const auto row = f.rail()->recentList()->row("plans-chat");
                 return row && row->chat.title == "Launch plans";
             },
             10000));
     },
     "list item", "Launch plans", "Settings"},
    {"AKeepTriedAgainInTheBrain", [](WalkKeysSettle& f) { f.aFailedKeepInTheBrain(); },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.keptAgain(); }, 10000));
     },
     "push button", "Open", "Search the Brain", "notification: Note kept: Call the venue"},
    {"RefuseCookies",
     [](WalkKeysSettle& f) {
         ASSERT_TRUE(f.service->database().exec("UPDATE accounts SET analytics = '' WHERE id = 'local'"));
         f.begin();
         Consent* consent = nullptr;
         ASSERT_TRUE(spinUntil([&] {
             f.chat = f.shownScreen<ChatScreen>();
             consent = f.chat ? f.chat->findChild<Consent*>() : nullptr;
             return consent && consent->isVisible();
         }));
         f.waitStill(f.window);
         f.tabInto(consent->refuseButton());
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(
             spinUntil([&] { return f.model().me() && f.model().me()->account.analytics == "no"; }, 10000));
         ASSERT_TRUE(spinUntil([&] { return f.chat->home()->banner() != "consent"; }));
     },
     "text", "Message", "Add", nullptr, "push button: Personal"},
    {"AcceptCookies", [](WalkKeysSettle& f) { f.keysOnConsent(true); },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(
             spinUntil([&] { return f.model().me() && f.model().me()->account.analytics == "yes"; }, 10000));
         ASSERT_TRUE(spinUntil([&] { return f.chat->home()->banner() != "consent"; }));
     },
     "text", "Message", "Add", nullptr, "push button: Personal"},
    // The Brain's Keep for a note: the keys wait on the kept note's line, where a second Return keeps
    // nothing more and opens no menu (on Add, next to it, it opened the Add menu).
    {"KeepANoteInTheBrain", [](WalkKeysSettle& f) { f.keysOnKeepANote(); },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(
             spinUntil([&] { return f.notesKept("Call the venue") == 1 && !f.awaitingReply(); }, 10000));
         BrainScreen* screen = f.shownScreen<BrainScreen>();
         ASSERT_TRUE(screen);
         ASSERT_TRUE(spinUntil([&] {
             QWidget* focus = QApplication::focusWidget();
             const QList<ReceiptView*> lines = screen->receiptViews();
             return focus && !lines.isEmpty() && lines.constLast()->isAncestorOf(focus) &&
                    lines.constLast()->line().tone == Settled::Tone::done;
         })) << "the keys are not on the kept note's line";
         f.press(Qt::Key_Return);
         EXPECT_FALSE(openedMenu(300)) << "Return opened a menu";
         if (QMenu* menu = openedMenu(0))
             menu->close();
         ASSERT_TRUE(spinUntil([&] { return !f.awaitingReply(); }, 10000));
         EXPECT_EQ(f.notesKept("Call the venue"), 1) << "a second Return kept it again";
     },
     "notification", "Note kept: Call the venue", nullptr, "notification: Note kept: Call the venue"},
    {"AGoodAnswer",
     [](WalkKeysSettle& f) {
         f.keysOnKeep();
         ASSERT_FALSE(f.HasFatalFailure());
         f.tabInto(f.welcomeAnswer()->button(QStringLiteral("Good answer")));
     },
     [](WalkKeysSettle& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] {
                 AnswerView* answer = f.welcomeAnswer();
                 IconButton* good = answer ? answer->button(QStringLiteral("Good answer")) : nullptr;
                 return good && good->isChecked() && good->hasFocus() && !f.awaitingReply();
             },
             10000));
     },
     "push button", "Good answer", "Not right", nullptr, nullptr, true},
    // Removed at once by the keys while the service is slow: busy meanwhile, a second Return removes no one;
    // then the removal is heard and the keys land on the next member's row, where Return acts on nothing.
    {"AMemberRemovedWhileTheServiceIsSlow",
     [](WalkKeysSettle& f) {
         f.openMembers();
         ASSERT_FALSE(f.HasFatalFailure());
         f.tabInto(f.removeButton("Cy Park"));
     },
     [](WalkKeysSettle& f) {
         f.service->faults().add(
             service::Fault{"DELETE", "/api/members/:id", service::Fault::Kind::late, 500, {}, -1, 2});
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.service->faults().held() == 1; }, 10000));
         // Where the keys are held, as the window hands it on.
         QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
         EXPECT_FALSE(spinUntil([&] { return f.service->faults().held() > 1; }, 1000))
             << "a second Return sent a second removal";
         f.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return !f.memberRow("Cy Park") && f.memberRow("Dee Ito"); }, 10000));
         EXPECT_EQ(f.service->faults().taken(), 1);
     },
     "list item", "Dee Ito", "Role of Dee Ito", "notification: Removed Cy Park from the workspace",
     "push button: Remove Dee Ito from the workspace"},
    // "Skip for now" by Return while the service is slow: the card goes, and the keys go to the box it
    // invited the user to write in, never by the box's other controls.
    {"TheWelcomeSkippedWhileTheServiceIsSlow",
     [](WalkKeysSettle& f) {
         // Cookies answered: the welcome is the home's card.
         ASSERT_TRUE(f.service->database().exec("UPDATE accounts SET analytics = 'no' WHERE id = 'local'"));
         f.begin();
         f.model().setPlace(Place::chat());
         ASSERT_TRUE(spinUntil([&] { return f.welcomeClose(); }, 10000)) << f.welcomeSays().toStdString();
         f.waitStill(f.window);
         f.tabInto(f.welcomeClose());
     },
     [](WalkKeysSettle& f) {
         f.service->faults().add(
             service::Fault{"PUT", "/api/settings", service::Fault::Kind::late, 500, {}, -1, 2});
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.service->faults().held() == 1; }, 10000));
         // Busy meanwhile, the keys on it: a second Return sends nothing.
         QWidget* focus = QApplication::focusWidget();
         QWidget* on = focus ? KeysLanding::standsFor(focus) : nullptr;
         EXPECT_EQ(KeySpot::nameOf(on ? on : focus), "Skip for now")
             << "the keys are on " << FocusWalk::describe(focus).toStdString();
         // The chip pressed, busy through the one press path till the request ends.
         EXPECT_TRUE(PressBusy::isBusy(on)) << "the chip that holds the keys is not busy with the press";
         QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
         EXPECT_FALSE(spinUntil([&] { return f.service->faults().held() > 1; }, 1000))
             << "a second Return sent a second request";
         f.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return f.model().me() && !f.model().me()->welcome; }, 10000));
         EXPECT_EQ(f.service->faults().taken(), 1);
         ASSERT_TRUE(spinUntil(
             [&] {
                 const QList<Welcome*> shown = f.window->findChildren<Welcome*>();
                 return std::none_of(shown.cbegin(), shown.cend(), [](Welcome* w) { return w->isVisible(); });
             },
             10000));
     },
     "text", "Message", "Add", nullptr, "push button: Usage limits"},
    // A chip of a New chat's home by Return while the service is slow: its question is asked once, and the
    // keys go to the box under the thread it opened, never by the thread's other controls.
    {"AHomeChipAskedWhileTheServiceIsSlow",
     [](WalkKeysSettle& f) {
         auto& db = f.service->database();
         ASSERT_TRUE(db.exec("UPDATE accounts SET analytics = 'no' WHERE id = 'local'"));
         ASSERT_TRUE(db.exec("INSERT OR IGNORE INTO welcome_dismissed (account) VALUES ('local')"));
         f.begin();
         f.model().setPlace(Place::chat());
         ASSERT_TRUE(spinUntil(
             [&] {
                 f.chat = f.shownScreen<ChatScreen>();
                 return f.chat && f.chat->home()->isVisible() && f.chat->home()->chipButtons().size() == 4 &&
                        f.chat->home()->chipButtons().first()->isVisible();
             },
             10000));
         f.waitStill(f.window);
         f.tabInto(f.chat->home()->chipButtons().first());
     },
     [](WalkKeysSettle& f) {
         f.service->faults().add(
             service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 2});
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.service->faults().held() == 1; }, 10000));
         QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
         EXPECT_FALSE(spinUntil([&] { return f.service->faults().held() > 1; }, 1000))
             << "a second Return asked again";
         f.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return !f.awaitingReply() && f.service->faults().held() == 0; }, 10000));
     },
     "text", "Message", "Add"},
    // Menus that run in a loop of their own, picked from by the keys: the keys go to what the pick opened (a
    // question's edit), else back to the control the menu was opened from.
    {"AQuestionEditedFromItsMenu",
     [](WalkKeysSettle& f) {
         f.keysOnKeep();
         ASSERT_FALSE(f.HasFatalFailure());
         f.tabInto(f.welcomeQuestion()->editButton());
     },
     [](WalkKeysSettle& f) {
         f.pickFromMenuKey(QStringLiteral("Edit"));
         ASSERT_FALSE(f.HasFatalFailure());
         ASSERT_TRUE(spinUntil([&] { return f.welcomeQuestion() && f.welcomeQuestion()->isEditing(); }));
     },
     "text", "Question", "Cancel"},
    {"AnAnswerCopiedFromItsMenu",
     [](WalkKeysSettle& f) {
         f.keysOnKeep();
         ASSERT_FALSE(f.HasFatalFailure());
         f.tabInto(f.welcomeAnswer()->button(QStringLiteral("Good answer")));
     },
     [](WalkKeysSettle& f) {
         QApplication::clipboard()->clear();
         f.pickFromMenuKey(QStringLiteral("Copy"));
         ASSERT_FALSE(f.HasFatalFailure());
         ASSERT_TRUE(spinUntil([&] { return !QApplication::clipboard()->text().isEmpty(); }));
     },
     "push button", "Good answer", "Not right"},
    {"ThinkHarderEscaped", [](WalkKeysSettle& f) { f.keysOnThinkHarder(); },
     [](WalkKeysSettle& f) {
         // The menu runs a loop of its own until it closes: Escape is pressed there once it shows.
         bool escaped = false;
         QTimer escape;
         QObject::connect(&escape, &QTimer::timeout, [&] {
             if (QMenu* menu = openedMenu(0); menu && !escaped) {
                 escaped = true;
                 QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
             }
         });
         escape.start(50);
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return escaped && !openedMenu(0); })) << "Return opened no menu";
     },
     "push button", "Think harder", "Keep in the Brain"},
};

INSTANTIATE_TEST_SUITE_P(Presses, WalkKeysSettleTable, ::testing::ValuesIn(settleCases),
                         [](const ::testing::TestParamInfo<SettleCase>& info) {
                             return std::string(info.param.name);
                         });

// A menu opened from the keys starts on its checked item (the space, the theme in use), else on its first,
// with no submenu opened unasked; a reader hears that item take the keys; one Escape closes it and gives
// them back to the control that opened it.
struct MenuCase {
    const char* name;
    // Opens the place and gives the keys to the control that opens the menu.
    std::function<void(WalkKeysSettle&)> setUp;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The item the menu opens on.
    const char* item;
};

class WalkKeysMenus : public WalkKeysSettle, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(WalkKeysMenus, AMenuOpensOnItsCurrentItemAndOneEscapeClosesIt) {
    const MenuCase& c = GetParam();
    c.setUp(*this);
    ASSERT_FALSE(HasFatalFailure());
    QPointer<QWidget> opener = QApplication::focusWidget();
    ASSERT_TRUE(opener) << "the set-up left the keys with nothing";
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();

    // A menu may run a loop of its own: it is read and escaped from a timer.
    QString openedOn;
    bool submenuShown = false;
    bool escaped = false;
    QElapsedTimer lit;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMenu* menu = openedMenu(0);
        if (escaped || !menu || !menu->activeAction())
            return;
        if (!lit.isValid()) {
            // Its first line: an item may say more below.
            openedOn = QString(menu->activeAction()->text()).replace("&&", "&").section('\n', 0, 0);
            lit.start();
        }
        // A submenu opened with its item shows within this time.
        if (lit.elapsed() < 400)
            return;
        submenuShown = menu->activeAction()->menu() && menu->activeAction()->menu()->isVisible();
        escaped = true;
        QWidget* top = QApplication::activePopupWidget();
        QTest::keyClick((top ? top : menu)->windowHandle(), Qt::Key_Escape);
    });
    watch.start(50);
    press(c.key, c.modifiers);
    ASSERT_TRUE(spinUntil([&] { return escaped; })) << "the keys opened no menu on an item";
    EXPECT_EQ(openedOn.toStdString(), c.item);
    EXPECT_FALSE(submenuShown) << "a submenu opened unasked";
    EXPECT_TRUE(spinUntil([&] { return !openedMenu(0); }, 5000)) << "one Escape left the menu open";
    const QString item = QString::fromUtf8(c.item);
    EXPECT_TRUE(spinUntil([&] {
        const QList<SettleReader::Said> events = reader.focusEvents();
        return std::any_of(events.cbegin(), events.cend(), [&](const SettleReader::Said& said) {
            return said.words.section('\n', 0, 0).endsWith(": " + item);
        });
    })) << "a reader heard the keys go: "
        << SettleReader::said(reader.focusEvents()).toStdString();
    reader.finish();
    expectKeysOn([&](QWidget* focus) { return focus == opener; },
                 opener ? FocusWalk::describe(opener).toStdString() : std::string("the opener"));
}

const MenuCase menuCases[] = {
    {"TheSpaceSwitcher",
     [](WalkKeysSettle& f) {
         f.workInStudio();
         f.begin();
         f.waitStill(f.window);
         f.tabInto(f.rail()->workspaceSwitch());
     },
     Qt::Key_Space, Qt::NoModifier, "Studio"},
    {"TheThemeMenu",
     [](WalkKeysSettle& f) {
         storeTheme(rawValue(Theme::system));
         f.begin();
         f.waitStill(f.window);
         f.tabInto(f.rail()->accountRow());
     },
     Qt::Key_Space, Qt::NoModifier, "Same as this device"},
    {"TheSeancesMore", [](WalkKeysSettle& f) { f.keysOnSeanceMore(); }, Qt::Key_Return, Qt::NoModifier,
     "Export"},
    {"ThinkHarder", [](WalkKeysSettle& f) { f.keysOnThinkHarder(); }, Qt::Key_Return, Qt::NoModifier,
     "Think it through"},
    {"AChatsRow", [](WalkKeysSettle& f) { ASSERT_TRUE(f.keysOnOtherChatsRow()); }, Qt::Key_F10,
     Qt::ShiftModifier, "Share"},
    {"AnAnswer",
     [](WalkKeysSettle& f) {
         f.keysOnKeep();
         ASSERT_FALSE(f.HasFatalFailure());
         f.tabInto(f.welcomeAnswer()->button(QStringLiteral("Good answer")));
     },
     Qt::Key_F10, Qt::ShiftModifier, "Copy"},
};

INSTANTIATE_TEST_SUITE_P(Menus, WalkKeysMenus, ::testing::ValuesIn(menuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             return std::string(info.param.name);
                         });

// A control that its own press leaves disabled for good (kept, added, saved), pressed from the keys: they
// stay in its place, on a stop a reader hears say the control's new state, where Return does nothing; never
// on a neighbour that a second Return would press.
struct DoneCase {
    const char* name;
    // Opens the place and gives the keys to the control to press.
    std::function<void(WalkKeysSettle&)> setUp;
    // Whether what the press set off is done.
    std::function<bool(WalkKeysSettle&)> done;
    // The control as a reader hears it then, and the name of the stop the next Tab goes to.
    const char* role;
    const char* where;
    const char* nextTab;
    // How many times the press took effect: once, and a second Return adds none.
    std::function<int(WalkKeysSettle&)> times;
    // A notification a reader hears meanwhile, if one is due.
    const char* announced = nullptr;
};

class WalkKeysDone : public WalkKeysSettle, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(WalkKeysDone, TheKeysStayWithAControlItsPressLeftDone) {
    const DoneCase& c = GetParam();
    c.setUp(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QApplication::focusWidget()) << "the set-up left the keys with nothing";
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const qsizetype before = reader.focusEvents().size();

    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return c.done(*this) && !awaitingReply(); }, 10000))
        << "the press never ended";
    const std::string heard = std::string(c.role) + ": " + c.where;
    const auto onIt = [&](QWidget* focus) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
        return read && read->text(QAccessible::Name) == QString::fromUtf8(c.where);
    };
    expectKeysOn(onIt, c.where);
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_EQ(stop.role.toStdString() + ": " + stop.name.toStdString(), heard)
        << "the keys are on " << FocusWalk::describe(stop.widget).toStdString();
    // In the place where the control stands, built again there or moved with its part.
    const auto placeOf = [](const QWidget* widget) {
        return widget ? QRect(widget->mapToGlobal(QPoint()), widget->size()) : QRect();
    };
    QWidget* control = KeysLanding::standsFor(stop.widget);
    EXPECT_TRUE(control && onIt(control) && placeOf(stop.widget) == placeOf(control))
        << "the keys are not in the place of the control";
    EXPECT_EQ(FocusRing::shared().target(), stop.widget) << "no ring where the keys are";
    const auto lastHeardIsFocus = [&] {
        const QList<SettleReader::Said> events = reader.focusEvents();
        return events.size() > before && events.constLast().path == stop.path;
    };
    EXPECT_TRUE(spinUntil(lastHeardIsFocus, 5000))
        << "a reader heard the keys go: " << SettleReader::said(reader.focusEvents(), before).toStdString();
    if (c.announced) {
        EXPECT_TRUE(spinUntil([&] {
            return reader.notifications().contains(QString::fromUtf8(c.announced));
        })) << c.announced
            << " not in: " << reader.notifications().join(" / ").toStdString();
    }
    reader.finish();
    shootBoth(QStringLiteral("keys-done"), QString::fromLatin1(c.name));

    // Return there acts on nothing: no second keep or add, no menu, and the keys stay.
    press(Qt::Key_Return);
    EXPECT_FALSE(openedMenu(300)) << "Return opened a menu";
    if (QMenu* menu = openedMenu(0))
        menu->close();
    ASSERT_TRUE(spinUntil([&] { return !awaitingReply(); }, 10000));
    EXPECT_EQ(c.times(*this), 1) << "a second Return pressed something";
    EXPECT_EQ(QApplication::focusWidget(), stop.widget.data()) << "Return moved the keys";

    press(Qt::Key_Tab);
    FocusStop next;
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != stop.widget; }));
    ASSERT_TRUE(walk.readFocus(next, failure)) << failure.toStdString();
    EXPECT_EQ(next.name.toStdString(), c.nextTab) << "Tab went to " << next.what().toStdString();
}

const DoneCase doneCases[] = {
    {"KeptInTheBrain", [](WalkKeysSettle& f) { f.keysOnKeep(); },
     [](WalkKeysSettle& f) {
         AnswerView* answer = f.welcomeAnswer();
         return f.answerKept() && answer && answer->button(QStringLiteral("Kept in the Brain"));
     },
     "push button", "Kept in the Brain", "Good answer",
     [](WalkKeysSettle& f) {
         // Kept once, and the question not asked again.
         return f.answerKept() && !f.chat->conversation().busy() ? 1 : 0;
     },
     "notification: Kept in the Brain"},
    {"AWordAdded", [](WalkKeysSettle& f) { f.keysOnAddWord(); },
     [](WalkKeysSettle& f) { return f.wordRemovers("Olvane") == 1; }, "push button", "Add the word", "Heard",
     [](WalkKeysSettle& f) { return f.wordRemovers("Olvane"); }},
    {"ATaskAdded", [](WalkKeysSettle& f) { f.keysOnAddTask(); },
     [](WalkKeysSettle& f) { return f.tasksTitled("Book the studio") == 1; }, "push button", "Add",
     "Send the revised budget", [](WalkKeysSettle& f) { return f.tasksTitled("Book the studio"); }},
    {"AVoiceSaved", [](WalkKeysSettle& f) { f.keysOnSaveVoice(); },
     [](WalkKeysSettle& f) {
         TextCard* card = f.voiceCard();
         return card && card->serverText() == "Warm" && !card->saveButton()->isEnabled();
     },
     "push button", "Save His voice", "What the summaries should know",
     [](WalkKeysSettle& f) { return f.voiceCard() && f.voiceCard()->serverText() == "Warm" ? 1 : 0; },
     "notification: Saved"},
};

INSTANTIATE_TEST_SUITE_P(Presses, WalkKeysDone, ::testing::ValuesIn(doneCases),
                         [](const ::testing::TestParamInfo<DoneCase>& info) {
                             return std::string(info.param.name);
                         });

class WalkKeysSettleSettings : public WalkKeysSettle {
protected:
    // The settings on the tab `key`, in a window `height` high.
    void openSettings(const QString& key, int height) {
        Start start;
        start.size = QSize(1280, height);
        startApp(start);
        model().setPlace(Place::settings(key));
        ASSERT_TRUE(spinUntil([&] {
            screen = shownScreen<SettingsScreen>();
            return screen && screen->tabView() && screen->tabView()->isVisible();
        }));
        waitStill(window);
    }
    SettingsScreen* screen = nullptr;
};

// The keys an Undo toast held go back where they were, but after a click on it the page does not scroll
// there: only keys bring a control into view.
TEST_F(WalkKeysSettleSettings, KeysGivenBackAfterAClickLeaveTheViewWhereItIs) {
    openSettings("device", 560);
    ASSERT_FALSE(HasFatalFailure());
    auto* tab = qobject_cast<DeviceTab*>(screen->tabView());
    ASSERT_TRUE(tab);
    tabInto(tab->loginSwitch());
    QScrollBar* bar = screen->page()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->value() > 0; })) << "the switch should be low on the page";
    // The reader goes back up; the switch is out of sight.
    bar->setValue(0);
    model().toasts().present(
        Toasts::Toast{QUuid::createUuid(), QStringLiteral("Deleted"), false, QStringLiteral("Undo"), [] {}});
    ToastRow* toast = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* host = window->root()->findChild<ToastHost*>();
        toast = host && !host->rows().isEmpty() ? host->rows().constLast() : nullptr;
        return toast && toast->actionButton() && readyToClick(toast->actionButton());
    }));
    QWidget* undo = toast->actionButton();
    ASSERT_TRUE(settled([&] { return undo->mapTo(window, undo->rect().center()); }));
    const QPoint at = undo->mapTo(window, undo->rect().center());
    // Through the window system, as a person clicks.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(spinUntil([&] { return model().toasts().items().isEmpty(); }));
    expectKeysOn([&](QWidget* focus) { return focus == tab->loginSwitch(); }, "\"Open at login\"");
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "the click scrolled the page";
    shootBoth(QStringLiteral("keys-settle"), QStringLiteral("AfterAClick"));
}

// A card in the thread that settles while another window is active: the keys it had land on its outcome once
// the window is active again, not on the window's first control nor on its Undo.
TEST_F(WalkKeysSettle, ALandingWaitsForTheWindowToBeActiveAgain) {
    QWidget other;
    ASSERT_NO_FATAL_FAILURE(settleWhileAway(other));
    other.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, patientMs)) << "the window never became active again";
    expectKeysOn([&](QWidget* focus) { return threadCard() && focus == threadCard(); }, "the card's outcome");
}

// The same landing, but the user brings the window back by clicking the ask box: the keys stay where they
// clicked.
TEST_F(WalkKeysSettle, AClickThatBringsTheWindowBackKeepsTheKeys) {
    QWidget other;
    ASSERT_NO_FATAL_FAILURE(settleWhileAway(other));
    QWidget* field = chat->composer()->messageField();
    ASSERT_TRUE(field && field->isVisible());
    const QPoint at = field->mapTo(window, field->rect().center());
    other.hide();
    // A window manager makes the window active as the click comes, and hands the click on after.
    QApplication::setActiveWindow(window);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, patientMs)) << "the window never became active again";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    expectKeysOn([&](QWidget* focus) { return focus == field || field->isAncestorOf(focus); }, "the ask box");
}

// "Leave your edit?" asked by a link while another program has the keys, over a question edited in place,
// then kept by Escape: the keys go straight back to the edit, by no control the window would give them to.
TEST_F(WalkKeysSettle, AnEditKeptAfterALinkGetsTheKeysStraightBack) {
    editWelcomeQuestion();
    ASSERT_FALSE(HasFatalFailure());
    QWidget other;
    ASSERT_NO_FATAL_FAILURE(activateOther(other));
    QStringList took;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (now && now->window() == window)
                took << KeySpot::nameOf(now);
        });
    app->receiveLink(QStringLiteral("tesquaar://brain"));
    ASSERT_TRUE(spinUntil([&] { return asksToLeave(); }, 10000)) << "the link asked nothing";
    // The user comes back to the window.
    other.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, patientMs)) << "the window never became active again";
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == window && KeySpot::nameOf(focus) == "Keep editing";
    })) << "the question has not the keys";
    took.clear();
    press(Qt::Key_Escape);
    QuestionView* question = welcomeQuestion();
    ASSERT_TRUE(question);
    ASSERT_TRUE(spinUntil([&] { return !asksToLeave() && question->editor()->hasFocus(); }));
    QCoreApplication::processEvents();
    QObject::disconnect(watch);
    EXPECT_EQ(took.join(" / ").toStdString(), "Question") << "the keys went by another control";
    EXPECT_EQ(model().place(), Place::chat(QStringLiteral("welcome-chat")));
    EXPECT_TRUE(question->isEditing());
}

// Sign in busy with its wait as the window goes to the dock and comes back: the window hands the keys to its
// first control and the busy Sign in takes them back. A reader hears Sign in last, read as focused, not the
// Cancel the window passed them through.
TEST_F(WalkKeysSettle, ABusySignInIsHeardAfterTheDock) {
    begin();
    ASSERT_TRUE(awaitVoid(model().signOut()));
    SignInScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = window->root()->signInScreen();
        return screen && screen->isVisible() && screen->signInButton()->hasFocus();
    }));
    QWidget* signIn = screen->signInButton();
    press(Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return model().sheet().waiting() && KeysLanding::claimant() == signIn; }, 10000));
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const qsizetype before = reader.focusEvents().size();

    window->showMinimized();
    ASSERT_TRUE(spinUntil([&] { return window->isMinimized(); }));
    // Another program has the keys meanwhile.
    QWidget other;
    other.resize(240, 120);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, patientMs));
    other.hide();
    window->showNormal();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, patientMs));
    ASSERT_TRUE(spinUntil([&] { return KeysLanding::claimant() == signIn; })) << "Sign in lost its keys";

    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(signIn)));
    const auto lastHeardIsSignIn = [&] {
        const QList<SettleReader::Said> events = reader.focusEvents();
        return events.size() > before && events.constLast().path == path;
    };
    EXPECT_TRUE(spinUntil(lastHeardIsSignIn, 5000))
        << "a reader heard the keys go: " << SettleReader::said(reader.focusEvents(), before).toStdString();
    reader.finish();
    const QString read = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        const AtspiNode node{app.service, path};
        const QList<quint32> states = bus.states(node);
        return bus.roleName(node) + QStringLiteral(": ") + bus.name(node) +
               (AccessibilityBus::holds(states, FocusWalk::focusedState) ? QStringLiteral(", focused")
                                                                         : QString());
    });
    EXPECT_EQ(read.toStdString(), "push button: Sign in, focused");
    // Escape still ends the wait from there.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !screen->busy(); })) << "Escape did not cancel the wait";
}

} // namespace

#include "moc_SettleReader.cpp"
