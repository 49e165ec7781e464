// A press from the keys, then what comes between the user and the window (a dialog opened and closed, the
// palette, a menu escaped, another window, Tab away and back), then Return: in the real main window against
// nolvar-service, read over the accessibility bus. After each thing between, the keys are where the press
// left them and the last focus event a reader heard names that place; the Return at the end asks the service
// only what the control a reader heard there asks. One app for the whole table: its rows follow each other.

#include "app/SettleReader.h"
#include "app/Walk.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/VoiceName.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/NolvarStyle.h"
#include "design/Palette.h"
#include "design/ToastRow.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "service/RoutedServer.h"
#include "service/routes/ChatStore.h"
#include "settings/SettingsScreen.h"
#include "shell/RootView.h"
#include "shell/SearchPaletteLayer.h"
#include "support/Xdotool.h"
#include "workspace/DictionaryTab.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkKeysBetween : public WalkWindow {
public:
    // The rows of the tables below drive the fixture.
    using WalkWindow::model;
    using WalkWindow::pickByKeys;
    using WalkWindow::press;
    using WalkWindow::service;
    using WalkWindow::shownScreen;
    using WalkWindow::tabInto;
    using WalkWindow::waitStill;
    using WalkWindow::window;

    void SetUp() override {
        WalkWindow::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A chat whose three answers each propose a task: the last one's card waits in the dock, the others'
        // stand in the thread.
        storeCardChat(3);
        ASSERT_FALSE(HasFatalFailure());
        // A séance kept with two voices, summarized.
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, "
                            "summary_state, workspace_id) VALUES ('m-voices', 'Launch sync', '', 'seance', "
                            "'2026-03-02', '', 'We set the launch plan.', 'ready', 'personal-local')"));
        ASSERT_TRUE(
            db.exec("INSERT INTO brain_entries (memory_id, fields) VALUES ('m-voices', ?)",
                    {std::string(R"({"kind":"seance","summary_state":"ready","transcript":)"
                                 R"("Speaker 1: We set the plan.\nSpeaker 2: I will send the deck."})")}));
        // What the app asks of the service to change, as the service takes it; the log outlives the test for
        // replies still on their way.
        service->server().set_logger(
            [log = m_log](const httplib::Request& request, const httplib::Response&) {
                if (request.method == "GET")
                    return;
                std::lock_guard guard(log->lock);
                log->changes.append(QString::fromStdString(request.method + " " + request.path));
            });
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
    // The shown settings tab, once it is a `Tab`.
    template <typename Tab> Tab* shownTab() const {
        auto* screen = shownScreen<SettingsScreen>();
        return screen ? qobject_cast<Tab*>(screen->tabView()) : nullptr;
    }
    // Types `text` where the keys are, a key at a time through the window.
    void type(const char* text) {
        for (const char letter : std::string(text))
            QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), letter);
    }
    QStringList changes() {
        std::lock_guard guard(m_log->lock);
        return m_log->changes;
    }

    // Opens the chat `id` from a link and waits until it shows, loaded.
    ChatScreen* openChat(const QString& id, const std::function<bool(ChatScreen*)>& ready) {
        EXPECT_TRUE(model().openLink("tesquaar://chat?id=" + id));
        ChatScreen* chat = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                chat = shownScreen<ChatScreen>();
                return chat && chat->isVisible() && chat->chatId() == id && ready(chat);
            },
            10000));
        waitStill(window);
        return chat;
    }
    ChatScreen* openWelcome() {
        return openChat(QStringLiteral("welcome-chat"), [](ChatScreen* chat) { return answerOf(chat); });
    }
    // The welcome chat, the keys on its answer's button `label`.
    void keysOnWelcomeButton(const QString& label) {
        AnswerView* answer = answerOf(openWelcome());
        ASSERT_TRUE(answer);
        tabInto(answer->button(label));
    }
    static AnswerView* answerOf(ChatScreen* chat) {
        for (AnswerView* answer : chat->findChildren<AnswerView*>())
            if (answer->isVisible())
                return answer;
        return nullptr;
    }
    bool welcomeKept() const {
        auto* chat = shownScreen<ChatScreen>();
        return chat && chat->conversation().messages().size() >= 2 &&
               chat->conversation().messages().at(1).kept;
    }
    ChatScreen* openCards() {
        return openChat(QStringLiteral("card-chat"), [](ChatScreen* chat) {
            return chat->thread()->dockedCard() && chat->thread()->dockedCard()->confirmButton() &&
                   threadCard(chat, {});
        });
    }
    // The first shown card in the thread (not docked), in `state` when one is given.
    static ActionCard* threadCard(ChatScreen* chat, const QString& state) {
        if (!chat)
            return nullptr;
        for (QWidget* row : chat->thread()->rows())
            for (ActionCard* card : row->findChildren<ActionCard*>())
                if (card->isVisible() && (state.isEmpty() || card->state() == state))
                    return card;
        return nullptr;
    }

    // The main window's menu titled `title`.
    QMenu* menu(const QString& title) const {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (menu->title() == title)
                return menu;
        ADD_FAILURE() << "no menu " << title.toStdString();
        return new QMenu(window);
    }

    // Another program's window takes the keys, then the main window has them again.
    void leaveAndComeBack(const std::function<void()>& meanwhile = {}) {
        QWidget other;
        activateOther(other);
        ASSERT_FALSE(HasFatalFailure());
        if (meanwhile)
            meanwhile();
        other.hide();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, patientMs)) << "the window never became active again";
    }

    // Return where the keys are opens no menu; waits until what it asked is answered.
    static void returnOpensNothing() {
        press(Qt::Key_Return);
        EXPECT_FALSE(openedMenu(300)) << "Return opened a menu";
        if (QMenu* menu = openedMenu(0))
            menu->close();
        EXPECT_TRUE(spinUntil([] { return !awaitingReply(); }, 10000));
    }

    // Where the keys are, as a reader hears it: "role: name", and where it stands in the window.
    struct Place {
        QString heard;
        QPoint at;
        QString path;
    };
    Place readKeys() {
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        settled([] { return QApplication::focusWidget(); }, 5000);
        EXPECT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        QWidget* at = stop.widget;
        return {stop.role + QStringLiteral(": ") + stop.name,
                at ? at->mapToGlobal(at->rect().center()) : QPoint(), stop.path};
    }

    struct Log {
        std::mutex lock;
        QStringList changes;
    };
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
};

struct Press {
    const char* name;
    // Goes where the press is made and gives the keys to the control to press.
    std::function<void(WalkKeysBetween&)> setUp;
    // Presses it from the keys and waits until what that set off is done.
    std::function<void(WalkKeysBetween&)> press;
    // Where the keys are then, as a reader hears them, when this table says ("role: name").
    const char* keysOn;
};

struct Between {
    const char* name;
    std::function<void(WalkKeysBetween&)> run;
};

// What a Return asks of the service from the control a reader heard: the first part of the paths it may
// change.
QString asksFrom(const QString& heard) {
    if (heard.endsWith(QLatin1String(": Good answer")) || heard.endsWith(QLatin1String(": Not right")))
        return QStringLiteral("/api/ask/rate");
    if (heard.endsWith(QLatin1String(": Undo")))
        return QStringLiteral("/api/undo/");
    if (heard.endsWith(QLatin1String(": Add it")) || heard.endsWith(QLatin1String(": Cancel")))
        return QStringLiteral("/api/ask/card");
    return {};
}

const Between betweens[] = {
    {"About opened from the Help menu and closed with Escape",
     [](WalkKeysBetween& f) {
         f.menu(QStringLiteral("&Help"))->popup(QPoint(200, 200));
         f.pickByKeys(QStringLiteral("About Nolvar"));
         DialogHost* host = DialogHost::of(f.window->root());
         ASSERT_TRUE(spinUntil([&] {
             QWidget* focus = QApplication::focusWidget();
             return !host->topId().isEmpty() && focus && host->isAncestorOf(focus);
         })) << "About never took the keys";
         f.press(Qt::Key_Escape);
         ASSERT_TRUE(spinUntil([&] { return host->topId().isEmpty(); })) << "Escape left About open";
     }},
    {"the palette opened with Ctrl+K and closed with Escape",
     [](WalkKeysBetween& f) {
         SearchPaletteLayer* layer = f.window->root()->paletteLayer();
         f.press(Qt::Key_K, Qt::ControlModifier);
         ASSERT_TRUE(spinUntil([&] {
             QWidget* focus = QApplication::focusWidget();
             return layer->isOpen() && focus && layer->palette()->isAncestorOf(focus);
         })) << "the palette never took the keys";
         f.press(Qt::Key_Escape);
         ASSERT_TRUE(spinUntil([&] { return !layer->isOpen(); })) << "Escape left the palette open";
     }},
    {"the File menu opened and escaped",
     [](WalkKeysBetween& f) {
         f.menu(QStringLiteral("&File"))->popup(QPoint(200, 200));
         QMenu* menu = openedMenu();
         ASSERT_TRUE(menu) << "the File menu never opened";
         QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
         ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); })) << "Escape left the menu open";
     }},
    {"another window active a while", [](WalkKeysBetween& f) { f.leaveAndComeBack(); }},
    {"Tab away and Shift+Tab back",
     [](WalkKeysBetween& f) {
         QWidget* from = QApplication::focusWidget();
         f.press(Qt::Key_Tab);
         ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != from; })) << "Tab stayed";
         f.press(Qt::Key_Backtab);
     }},
};

const Press presses[] = {
    // The keep's reply comes while another window has the keys.
    {"Keep in the Brain, the window left before it is kept",
     [](WalkKeysBetween& f) { f.keysOnWelcomeButton(QStringLiteral("Keep in the Brain")); },
     [](WalkKeysBetween& f) {
         f.service->faults().add(
             service::Fault{"POST", "/api/ask/keep", service::Fault::Kind::late, 500, "", -1, 1});
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return f.service->faults().held() == 1; }, 10000));
         f.leaveAndComeBack([&] {
             f.service->faults().release();
             ASSERT_TRUE(spinUntil([&] { return f.welcomeKept(); }, 10000)) << "never kept";
         });
     },
     "push button: Kept in the Brain"},
    {"Good answer", [](WalkKeysBetween& f) { f.keysOnWelcomeButton(QStringLiteral("Good answer")); },
     [](WalkKeysBetween& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] {
             auto* chat = f.shownScreen<ChatScreen>();
             return chat && chat->conversation().messages().at(1).rating == 1;
         }));
     },
     nullptr},
    {"a question sent",
     [](WalkKeysBetween& f) {
         ChatScreen* chat = f.openWelcome();
         ASSERT_TRUE(chat);
         f.tabInto(chat->composer()->messageField());
         for (const char letter : std::string("What is on today?"))
             QTest::keyClick(f.window->windowHandle(), letter);
     },
     [](WalkKeysBetween& f) {
         auto* chat = f.shownScreen<ChatScreen>();
         const qsizetype before = chat->conversation().messages().size();
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] { return chat->conversation().messages().size() > before && !chat->conversation().busy(); },
             15000))
             << "never answered";
     },
     nullptr},
    {"a task added",
     [](WalkKeysBetween& f) {
         f.model().setPlace(Place::tasks());
         TasksScreen* tasks = nullptr;
         ASSERT_TRUE(spinUntil(
             [&] {
                 tasks = f.shownScreen<TasksScreen>();
                 return tasks && tasks->isVisible() && tasks->isLoaded() && !tasks->tasks().isEmpty();
             },
             10000));
         f.waitStill(f.window);
         f.tabInto(tasks->addRow()->titleEdit());
         for (const char letter : std::string("Call the framer"))
             QTest::keyClick(f.window->windowHandle(), letter);
         // The window hands the keys on as it takes them: all typed before the keys move on.
         ASSERT_TRUE(spinUntil([&] { return tasks->addRow()->titleEdit()->text() == "Call the framer"; }));
         f.tabInto(tasks->addRow()->addButton());
     },
     [](WalkKeysBetween& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] {
                 TasksScreen* tasks = f.shownScreen<TasksScreen>();
                 return tasks &&
                        std::any_of(tasks->tasks().cbegin(), tasks->tasks().cend(),
                                    [](const TaskRow& task) { return task.title == "Call the framer"; });
             },
             10000));
     },
     "push button: Add"},
    {"a docked card's Cancel",
     [](WalkKeysBetween& f) {
         ChatScreen* chat = f.openCards();
         ASSERT_TRUE(chat);
         f.tabInto(chat->thread()->dockedCard()->cancelButton());
     },
     [](WalkKeysBetween& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] { return WalkKeysBetween::threadCard(f.shownScreen<ChatScreen>(), QStringLiteral("off")); },
             10000));
     },
     "label: Cancelled"},
    {"a card's Add it",
     [](WalkKeysBetween& f) {
         ActionCard* card = WalkKeysBetween::threadCard(f.shownScreen<ChatScreen>(), QStringLiteral("open"));
         ASSERT_TRUE(card);
         f.tabInto(card->confirmButton());
     },
     [](WalkKeysBetween& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] {
                 ActionCard* card =
                     WalkKeysBetween::threadCard(f.shownScreen<ChatScreen>(), QStringLiteral("done"));
                 return card && card->undoButton();
             },
             10000));
     },
     nullptr},
    {"a card's Undo",
     [](WalkKeysBetween& f) {
         // The next card's task added.
         auto* chat = f.shownScreen<ChatScreen>();
         ActionCard* open = WalkKeysBetween::threadCard(chat, QStringLiteral("open"));
         ASSERT_TRUE(open);
         open->act(QStringLiteral("confirm"));
         ActionCard* card = nullptr;
         ASSERT_TRUE(spinUntil(
             [&] {
                 card = WalkKeysBetween::threadCard(chat, QStringLiteral("done"));
                 return card && card->undoButton();
             },
             10000));
         f.waitStill(f.window);
         f.tabInto(card->undoButton());
     },
     [](WalkKeysBetween& f) {
         // An earlier row's card may stay added: the card pressed is the one that stops being done.
         const auto done = [&f] {
             int count = 0;
             if (auto* chat = f.shownScreen<ChatScreen>())
                 for (QWidget* row : chat->thread()->rows())
                     for (ActionCard* card : row->findChildren<ActionCard*>())
                         count += card->isVisible() && card->state() == QStringLiteral("done");
             return count;
         };
         const int before = done();
         QWidget* keys = QApplication::focusWidget();
         const std::string on =
             keys ? keys->metaObject()->className() + (" " + keys->accessibleName().toStdString())
                  : std::string("nothing");
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil([&] { return done() == before - 1; }, 10000))
             << "Return pressed with the keys on " << on;
     },
     nullptr},
    {"a word added to the dictionary",
     [](WalkKeysBetween& f) {
         f.model().setPlace(Place::settings(QStringLiteral("dictionary")));
         DictionaryTab* tab = nullptr;
         ASSERT_TRUE(spinUntil(
             [&] {
                 tab = f.shownTab<DictionaryTab>();
                 return tab && tab->isVisible() && tab->wordField()->isVisible() &&
                        tab->wordField()->isEnabled();
             },
             10000));
         f.waitStill(f.window);
         f.tabInto(tab->wordField()->editor());
         f.type("Olvane");
         // The window hands the keys on as it takes them: all typed before the keys move on.
         ASSERT_TRUE(spinUntil([&] {
             return tab->wordField()->editor()->text() == "Olvane" && tab->addWordButton()->isEnabled();
         })) << "typed "
             << tab->wordField()->editor()->text().toStdString();
         f.tabInto(tab->addWordButton());
     },
     [](WalkKeysBetween& f) {
         const std::string on = FocusWalk::describe(QApplication::focusWidget()).toStdString();
         const qsizetype asked = f.changes().size();
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] {
                 DictionaryTab* tab = f.shownTab<DictionaryTab>();
                 const QList<QAbstractButton*> removers =
                     tab ? tab->wordRemovers() : QList<QAbstractButton*>();
                 return std::any_of(removers.cbegin(), removers.cend(), [](QAbstractButton* remove) {
                     return remove->accessibleName() == QLatin1String("Remove Olvane");
                 });
             },
             10000))
             << "Return pressed on " << on << " asked " << f.changes().mid(asked).join(", ").toStdString();
     },
     "push button: Add the word"},
    {"a voice named",
     [](WalkKeysBetween& f) {
         f.model().setPlace(Place::entry(QStringLiteral("m-voices")));
         EntryPage* page = nullptr;
         ASSERT_TRUE(spinUntil(
             [&] {
                 page = f.shownScreen<EntryPage>();
                 return page && page->isVisible() && page->model()->loaded() && page->voices() &&
                        !page->voices()->nameViews().isEmpty();
             },
             10000));
         f.waitStill(f.window);
         f.tabInto(page->voices()->nameViews().first()->field());
         f.type("Ana Moreau");
     },
     [](WalkKeysBetween& f) {
         f.press(Qt::Key_Return);
         ASSERT_TRUE(spinUntil(
             [&] {
                 EntryPage* page = f.shownScreen<EntryPage>();
                 return page && page->voices() && !page->voices()->nameViews().isEmpty() &&
                        page->voices()->nameViews().first()->name() == QLatin1String("Ana Moreau");
             },
             10000));
     },
     nullptr},
};

TEST_F(WalkKeysBetween, TheKeysStayWhereThePressLeftThemThroughWhatComesBetween) {
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        p.setUp(*this);
        ASSERT_FALSE(HasFatalFailure());
        p.press(*this);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([] { return !awaitingReply(); }, 10000));
        waitStill(window);
        const Place left = readKeys();
        if (p.keysOn) {
            EXPECT_EQ(left.heard.toStdString(), p.keysOn) << "where the press left the keys";
        }
        for (const Between& b : betweens) {
            SCOPED_TRACE(b.name);
            const qsizetype before = reader.focusEvents().size();
            b.run(*this);
            ASSERT_FALSE(HasFatalFailure());
            expectKeysOn(
                [&](QWidget* focus) {
                    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
                    return read && left.heard.endsWith(QStringLiteral(": ") + read->text(QAccessible::Name));
                },
                left.heard.toStdString());
            const Place now = readKeys();
            EXPECT_EQ(now.heard.toStdString(), left.heard.toStdString());
            EXPECT_LE((now.at - left.at).manhattanLength(), 4)
                << "the keys are on another " << now.heard.toStdString();
            // A reader heard the keys come back there last.
            EXPECT_TRUE(spinUntil(
                [&] {
                    const QList<SettleReader::Said> events = reader.focusEvents();
                    return events.size() > before && events.constLast().path == now.path;
                },
                5000))
                << "a reader heard the keys go: "
                << SettleReader::said(reader.focusEvents(), before).toStdString();
        }
        shootBoth(QStringLiteral("keys-between"), QString::fromLatin1(p.name).replace(' ', '-'));

        // Return acts only as the control a reader heard last.
        const qsizetype asked = changes().size();
        returnOpensNothing();
        const QString may = asksFrom(left.heard);
        const QStringList made = changes().mid(asked);
        for (const QString& change : made)
            EXPECT_TRUE(!may.isEmpty() && change.section(' ', 1).startsWith(may))
                << "Return on " << left.heard.toStdString() << " asked " << change.toStdString();
    }
    reader.finish();
}

// The shown toast that says `text`, in whichever window draws it.
ToastRow* shownToast(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets())
        for (ToastRow* row : window->findChildren<ToastRow*>())
            if (row->isVisible() && !row->isLeaving() && row->item().text == text)
                return row;
    return nullptr;
}

// Quick ask's own Keep, pressed from the keys: they stay in its place in the panel, on "Kept in the Brain",
// which a reader hears last; its toast shows on the panel, on top where the window system draws it; Return
// there asks nothing, Tab goes on and Shift+Tab comes back to it.
TEST_F(WalkKeysBetween, QuickAsksKeepKeepsTheKeysInThePanel) {
    QuickAsk& quick = engines->quickAsk();
    PanelView* view = openQuickAsk();
    ASSERT_TRUE(view && !HasFatalFailure());
    QWidget* panel = view->window();
    for (const char letter : std::string("When is the review?"))
        QTest::keyClick(panel->windowHandle(), letter);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil(
        [&] { return quick.conversation().messages().size() == 2 && !quick.conversation().busy(); }, 15000));
    AnswerView* answer = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        answer = view->rows().size() == 2 ? qobject_cast<AnswerView*>(view->rows().at(1)) : nullptr;
        return answer && answer->button(QStringLiteral("Keep in the Brain"));
    }));
    waitStill(panel);
    tabInto(answer->button(QStringLiteral("Keep in the Brain")));
    SettleReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const qsizetype before = reader.focusEvents().size();

    press(Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return quick.conversation().messages().at(1).kept && !awaitingReply(); }, 10000))
        << "never kept"; // The toast is drawn where the user is: on the panel, and the window on top at its
                         // place is its own.
    ToastRow* toast = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (toast = shownToast(QStringLiteral("Kept in the Brain"))); }))
        << "no Kept toast";
    ASSERT_TRUE(spinUntil([&] { return toast->presence() >= 1.0; }));
    EXPECT_EQ(toast->window(), panel)
        << "the toast is drawn on " << toast->window()->metaObject()->className();
    ASSERT_TRUE(hasXdotool());
    const QPoint at = toast->mapToGlobal(toast->rect().center());
    const std::optional<QString> pointer =
        readXTool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    ASSERT_TRUE(pointer);
    const QString onTop = pointer->section(QStringLiteral("WINDOW="), 1).section('\n', 0, 0);
    EXPECT_EQ(onTop.toULongLong(), quint64(toast->window()->winId()))
        << "another window covers the toast drawn on " << toast->window()->metaObject()->className();
    const auto onKept = [](QWidget* focus) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
        return read && read->text(QAccessible::Name) == QLatin1String("Kept in the Brain");
    };
    expectKeysOn(onKept, "Kept in the Brain");
    const Place kept = readKeys();
    EXPECT_EQ(kept.heard.toStdString(), "push button: Kept in the Brain");
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << "the keys left the panel";
    EXPECT_TRUE(spinUntil(
        [&] {
            const QList<SettleReader::Said> events = reader.focusEvents();
            return events.size() > before && events.constLast().path == kept.path;
        },
        5000))
        << "a reader heard the keys go: " << SettleReader::said(reader.focusEvents(), before).toStdString();
    reader.finish();

    // The ring is drawn around the unavailable stop, clearly, light and dark: a line of the ring's own blue
    // around the button, not one faded with it.
    QWidget* keptButton = QApplication::focusWidget();
    ASSERT_TRUE(onKept(keptButton));
    EXPECT_EQ(FocusRing::shared().target(), keptButton) << "no ring around Kept in the Brain";
    for (const char* theme : {"dark", "light"}) {
        storeTheme(theme);
        QTest::qWait(120);
        saveShot(panel, QStringLiteral("keys-between"), QStringLiteral("quick-ask-kept-%1.png").arg(theme));
        const QImage drawn = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = drawn.devicePixelRatio();
        const QRect around = QRect(keptButton->mapTo(panel, QPoint(0, 0)), keptButton->size())
                                 .adjusted(-NolvarStyle::focusMargin, -NolvarStyle::focusMargin,
                                           NolvarStyle::focusMargin, NolvarStyle::focusMargin);
        const QColor ring = Palette::brand.on(keptButton);
        int clear = 0;
        for (int y = int(around.top() * scale); y <= int(around.bottom() * scale); ++y)
            for (int x = int(around.left() * scale); x <= int(around.right() * scale); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                        std::abs(pixel.blue() - ring.blue()) <
                    60)
                    ++clear;
            }
        // The button's side, at least, on each of its four sides.
        EXPECT_GE(clear, int(2 * keptButton->height() * scale)) << theme << ": the ring is faint";
    }

    // Return there asks nothing and opens no menu.
    const qsizetype asked = changes().size();
    returnOpensNothing();
    EXPECT_EQ(changes().mid(asked).join(", ").toStdString(), "");
    // Tab leaves it and Shift+Tab comes back to it.
    press(Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] { return !onKept(QApplication::focusWidget()); }));
    press(Qt::Key_Backtab);
    expectKeysOn(onKept, "Kept in the Brain after Tab and Shift+Tab");
}

} // namespace
