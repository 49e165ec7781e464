// The keyboard walk through the dialogs the app opens, in the real main window against nolvar-service: the
// settings', a chat's, the sidebar's, an entry page's, the tasks', the composer's, a séance's, the palette's,
// the window's and the question before reading a kept page. Each, opened from the keyboard (Return on its
// button, or an item of the menu a key opens), puts the keys on its first control; Tab and Shift+Tab go round
// its controls only (every one shown, named and in screen order); Escape closes it and gives the keys back to
// the control that opened it.

#include "app/Walk.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "brain/entry/EntryPage.h"
#include "client/API.h"
#include "client/Settings.h"
#include "design/DialogHost.h"
#include "design/ListView.h"
#include "keep/PageConsent.h"
#include "keep/ScreenKeep.h"
#include "people/views/TasksScreen.h"
#include "session/SettingsTab.h"
#include "settings/SettingsScreen.h"
#include "shell/MainView.h"
#include "shell/Rail.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MenuPick.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Where the control that opens a dialog is.
enum class Where {
    settings, // a settings tab (`tab`)
    chat,     // the stored welcome chat's screen
    sidebar,  // the sidebar, with the welcome chat open
    entry,    // a kept note's page
    tasks,    // the tasks
    seance,   // a new séance
    window,   // the window's menu: the action named `item`, the keys in the ask box
    palette,  // the palette's command named `item`, run with Return from its field
    consent,  // the question the app asks before it first reads a kept browser page, the keys in the ask box
};

struct DialogCase {
    const char* name;
    bool team;
    Where where;
    // The settings tab that holds the opener (settings only).
    const char* tab;
    // The opener's accessible name or text; none for the workspace switcher.
    const char* opener;
    // The item of the menu the opener shows, picked with the keys; none when the key opens the dialog.
    const char* item = nullptr;
    // The key that opens it (or its menu).
    Qt::Key key = Qt::Key_Return;
};

class WalkDialogs : public WalkWindow, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        if (GetParam().team)
            workInStudio();
        ASSERT_TRUE(service->database().exec("INSERT INTO tasks (id, workspace, title, owner) VALUES "
                                             "('t-budget', 'personal-local', 'Send the budget', '')"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Goes where the case's opener is; the part that holds it.
    QWidget* goThere(const DialogCase& c) {
        switch (c.where) {
        case Where::settings: {
            const QString key = QString::fromLatin1(c.tab);
            openSettingsTab(model(), *std::find_if(SettingsTab::all().begin(), SettingsTab::all().end(),
                                                   [&](const SettingsTab& tab) { return tab.key == key; }));
            auto* screen = shownScreen<SettingsScreen>();
            spinUntil([&] { return (screen = shownScreen<SettingsScreen>()) && screen->tabView(); });
            return screen;
        }
        case Where::chat:
        case Where::sidebar:
        case Where::window:
        case Where::consent:
        case Where::palette: {
            model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
            ChatScreen* chat = nullptr;
            spinUntil([&] {
                chat = shownScreen<ChatScreen>();
                return chat && chat->isVisible() && chat->conversation().messages().size() >= 2;
            });
            if (c.where == Where::palette && chat) {
                QWidget* field = chat->composer()->messageField();
                field->setFocus(Qt::TabFocusReason);
                spinUntil([&] { return field->hasFocus(); });
                QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
                SearchPalette* palette = nullptr;
                spinUntil([&] {
                    palette = window->root()->paletteLayer()->palette();
                    return palette && palette->isVisible() && palette->field()->hasFocus();
                });
                return palette;
            }
            return c.where == Where::sidebar ? static_cast<QWidget*>(rail()) : chat;
        }
        case Where::entry: {
            const auto reply = await(
                API().post("/api/brain", JSON::object({{"kind", "note"},
                                                       {"title", "Launch ideas"},
                                                       {"summary", "A film, a demo and a waiting list."}})));
            if (!reply || !reply->ok())
                return nullptr;
            model().setPlace(Place::entry((**reply)["memory"]["id"].text()));
            EntryPage* page = nullptr;
            spinUntil([&] { return (page = shownScreen<EntryPage>()) && page->isVisible(); });
            return page;
        }
        case Where::seance: {
            model().setPlace(Place::seance());
            spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); });
            return shownScreen();
        }
        case Where::tasks: {
            openFromSidebar("Tasks");
            TasksScreen* tasks = nullptr;
            spinUntil([&] { return (tasks = shownScreen<TasksScreen>()) && tasks->isLoaded(); });
            return tasks;
        }
        }
        return nullptr;
    }

    // The control that opens the case's dialog, shown under `root`.
    QWidget* openerIn(const DialogCase& c, QWidget* root) const {
        if (auto* palette = qobject_cast<SearchPalette*>(root))
            return palette->isVisible() ? palette->field() : nullptr;
        if (c.where == Where::window || c.where == Where::consent) {
            // The keys are in the ask box when the menu's action runs or the app asks.
            auto* chat = qobject_cast<ChatScreen*>(root);
            QWidget* field = chat ? chat->composer()->messageField() : nullptr;
            return field && field->isVisible() ? field : nullptr;
        }
        if (!c.opener) {
            auto* change = root->findChild<WorkspaceSwitch*>();
            return change && change->isVisible() ? change : nullptr;
        }
        return controlNamed(root, QString::fromUtf8(c.opener));
    }
};

TEST_P(WalkDialogs, HoldsTheKeysAndGivesThemBack) {
    const DialogCase& c = GetParam();
    QPointer<QWidget> root = goThere(c);
    ASSERT_TRUE(root) << "no way to where the opener is";
    QPointer<QWidget> opener;
    const auto find = [&] {
        // Under a settings screen: a list laid out wider than its part is laid in the page's column.
        opener = root ? openerIn(c, root) : nullptr;
        return opener != nullptr;
    };
    const std::string what = c.opener ? c.opener : "the workspace switcher";
    ASSERT_TRUE(spinUntil(find)) << "no opener " << what;
    // The place may build its view again as the rest loads.
    waitStill(window);
    ASSERT_TRUE(spinUntil(find)) << "no opener " << what;
    DialogHost* host = DialogHost::of(window->root());
    ASSERT_TRUE(host);

    // The key on the control, as a keyboard user opens it.
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return opener->hasFocus(); }, 5000));
    if (auto* list = qobject_cast<ListView*>(opener.data()); list && list->currentRow() < 0)
        QTest::keyClick(opener, Qt::Key_Down);
    if (c.where == Where::window) {
        QAction* action = nullptr;
        for (QAction* each : window->findChildren<QAction*>())
            if (each->text() == QString::fromUtf8(c.item))
                action = each;
        ASSERT_TRUE(action) << "no action " << c.item;
        action->trigger();
    } else if (c.where == Where::consent) {
        // Asked as a browser's window is first kept; the capture itself is not needed for the question.
        settings::pageConsentAsked.remove();
        settings::pageConsentAllowed.remove();
        PageConsent& consent = engines->screenKeep().consent();
        // In the main window, as the app sets it up when it starts.
        consent.setWindow([this]() -> QWidget* { return window->root(); });
        EXPECT_FALSE(await(consent.trusted()).value_or(true));
    } else if (c.where == Where::palette) {
        auto* palette = qobject_cast<SearchPalette*>(root.data());
        QTest::keyClicks(opener, QString::fromUtf8(c.item));
        const auto lit = [&] {
            const QList<SearchPalette::Item> items = palette->items();
            return palette->lit() >= 0 && palette->lit() < items.size() ? items[palette->lit()].label
                                                                        : QString();
        };
        ASSERT_TRUE(spinUntil([&] { return lit() == QString::fromUtf8(c.item); }))
            << "lit: " << lit().toStdString();
        QTest::keyClick(opener, c.key);
    } else if (c.key == Qt::Key_Menu) {
        // The menu key, as the window system hands it on: a context menu from the keyboard, to the focus.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(opener, &menuKey);
    } else {
        QTest::keyClick(opener, c.key);
    }
    if (c.item && c.where != Where::window && c.where != Where::palette) {
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu) << "no menu from " << what;
        QAction* chosen = nullptr;
        for (QAction* each : menu->actions())
            if (each->text() == QString::fromUtf8(c.item))
                chosen = each;
        ASSERT_TRUE(chosen) << "no " << c.item << " in the menu";
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !menu || !menu->isVisible(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return !host->topId().isEmpty() && !host->stops().isEmpty(); }))
        << "the keys on " << what << " opened no dialog";
    waitStill(host);
    QWidget* first = QApplication::focusWidget();
    EXPECT_TRUE(first && host->stops().contains(first))
        << "opening put the keys on " << FocusWalk::describe(first).toStdString();
    const QList<QWidget*> stops = host->stops();
    const auto field = std::find_if(stops.begin(), stops.end(),
                                    [](QWidget* w) { return !qobject_cast<QAbstractButton*>(w); });
    if (field != stops.end()) {
        EXPECT_EQ(first, *field) << "the keys went to " << FocusWalk::describe(first).toStdString()
                                 << ", not the dialog's first field";
    }

    WalkPlan plan;
    plan.root = host;
    FocusWalk walk;
    const QStringList failures = walk.walk(plan);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString()
                                    << "\nTab went: " << walk.forwardNames().toStdString();

    // Escape from the last control closes it; the keys go back to the button.
    if (!walk.forward.isEmpty() && walk.forward.constLast().widget)
        walk.forward.constLast().widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return host->topId().isEmpty(); })) << "Escape left the dialog open";
    EXPECT_TRUE(spinUntil([&] { return opener && opener->hasFocus(); }, 5000))
        << "closing gave the keys to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
}

const DialogCase cases[] = {
    {"ConnectANotebook", false, Where::settings, "integrations", "Connect Notion"},
    {"SlackOptions", false, Where::settings, "integrations", "Slack"},
    {"AConnectorsSettings", false, Where::settings, "integrations", "Settings Veskan"},
    {"AProject", false, Where::settings, "integrations", "Atlas web"},
    {"AProjectByHand", false, Where::settings, "integrations", "Use the API instead"},
    {"AddSomeone", true, Where::settings, "workspace", "Add someone"},
    {"LeaveTheSpace", true, Where::settings, "workspace", "Leave Studio"},
    {"ShareTheChat", false, Where::chat, nullptr, "Share"},
    {"AskAbout", false, Where::chat, nullptr, "Add", "Ask about a séance or note"},
    {"ShareAChatFromTheSidebar", false, Where::sidebar, nullptr, "Recent chats", "Share", Qt::Key_Menu},
    {"RenameAChat", false, Where::sidebar, nullptr, "Recent chats", "Rename", Qt::Key_Menu},
    {"NewWorkspace", false, Where::sidebar, nullptr, nullptr, "New workspace"},
    {"ShareAnEntry", false, Where::entry, nullptr, "Share"},
    {"ExportAnEntry", false, Where::entry, nullptr, "Export"},
    {"ReplaceAWord", false, Where::entry, nullptr, "More", "Replace a word"},
    {"DeleteAnEntry", false, Where::entry, nullptr, "More", "Delete"},
    {"EditATask", false, Where::tasks, nullptr, "Tasks"},
    {"WhoIsInTheRoom", false, Where::seance, nullptr, "Who is here"},
    {"NewWorkspaceFromThePalette", false, Where::palette, nullptr, "", "New workspace"},
    {"ReadThePageYouKeep", false, Where::consent, nullptr, nullptr},
    {"AboutNolvar", false, Where::window, nullptr, nullptr, "About Nolvar"},
};

INSTANTIATE_TEST_SUITE_P(Settings, WalkDialogs, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
