// A dialog goes with what it was opened for, in the real main window against nolvar-service: when the chat,
// the settings tab or the entry on screen gives way to another (Ctrl+N, a link from a second launch, a
// notification), the dialogs opened on the screen for it close, a file picker with them, and a pick made
// afterwards acts on what is shown. The window's own dialogs stay, as does a chat's dialog while the new chat
// on screen only gets its id; a dialog that holds a pick keeps the change waiting, and asks whether to leave.

#include "app/Walk.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "brain/entry/EntryPage.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/HeldInput.h"
#include "design/MButton.h"
#include "design/SelectField.h"
#include "platform/NotificationCenter.h"
#include "seance/FakeNotificationSink.h"
#include "session/SettingsTab.h"
#include "settings/SettingsScreen.h"
#include "support/MenuPick.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The dialog opened, and the control that opens it.
enum class LeaveOpens {
    share,      // the Share of the stored welcome chat
    askAbout,   // the welcome chat's Ask about, from its ask box's Add menu
    about,      // the window's About, over the welcome chat
    addSomeone, // the workspace tab's Add someone
    connect,    // the integrations tab's Connect Notion
    entryShare, // a kept note's Share
    picture,    // the account tab's file picker for the profile picture
    newAskAbout // Ask about in a new chat whose first answer is held
};

// What changes the screen while it is open.
enum class LeaveChange {
    newChat,      // Ctrl+N
    chatLink,     // a link to the other stored chat
    notification, // a séance's nudge clicked on the desktop
    tabLink,      // a link to the device tab
    entryLink,    // a link to another note
    idComes,      // the held answer comes with the new chat's id
};

struct LeaveCase {
    const char* name;
    LeaveOpens opens;
    LeaveChange change;
    // Still open once the change happened: what it was opened for is still on screen.
    bool stays = false;
    // "Anyone with the link" picked in it first: the change waits.
    bool picked = false;
};

class WalkDialogsLeave : public WalkWindow, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        if (GetParam().opens == LeaveOpens::addSomeone)
            workInStudio();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
        host = DialogHost::of(window->root());
    }

    // The file picker, a window of its own, when it shows.
    static QWidget* picker() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(top) && top->isVisible())
                return top;
        return nullptr;
    }

    bool presented(const QString& id) const {
        if (id == pickerId)
            return picker() != nullptr;
        const QList<DialogEntry>& entries = host->entries();
        return std::any_of(entries.begin(), entries.end(), [&](const DialogEntry& e) { return e.id == id; });
    }

    // A note kept through the service; its id.
    static QString keepNote(const QString& title) {
        const auto reply = await(API().post(
            "/api/brain", JSON::object({{"kind", "note"}, {"title", title}, {"summary", "Three lines."}})));
        EXPECT_TRUE(reply && reply->ok());
        return reply && reply->ok() ? (**reply)["memory"]["id"].text() : QString();
    }

    ChatScreen* openChat(const QString& id) {
        model().setPlace(Place::chat(id));
        ChatScreen* chat = nullptr;
        spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->isVisible() && chat->chatId() == id &&
                   chat->conversation().messages().size() >= 2;
        });
        return chat;
    }

    // Presses Return on the control named `opener` under `root`, then picks `item` in the menu it opens.
    void pressOpener(QWidget* root, const QString& opener, const QString& item = {}) {
        ASSERT_TRUE(root);
        waitStill(window);
        QWidget* control = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (control = controlNamed(root, opener)) != nullptr; }))
            << "no " << opener.toStdString();
        tabInto(control);
        press(Qt::Key_Return);
        if (!item.isEmpty())
            pickByKeys(item);
    }

    // Goes where the case's dialog opens and opens it; its id.
    QString open(const LeaveCase& c) {
        switch (c.opens) {
        case LeaveOpens::share:
            pressOpener(openChat("welcome-chat"), "Share");
            break;
        case LeaveOpens::askAbout:
            pressOpener(openChat("welcome-chat"), "Add", "Ask about a séance or note");
            break;
        case LeaveOpens::about: {
            openChat("welcome-chat");
            QMenu* help = nullptr;
            for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
                if (menu->title() == "&Help")
                    help = menu;
            if (!help)
                return {};
            help->popup(QPoint(200, 200));
            pick(help, "About Nolvar");
            break;
        }
        case LeaveOpens::addSomeone:
        case LeaveOpens::connect:
        case LeaveOpens::picture: {
            const bool workspace = c.opens == LeaveOpens::addSomeone;
            const bool account = c.opens == LeaveOpens::picture;
            model().setPlace(Place::settings(workspace ? "workspace" : account ? "account" : "integrations"));
            SettingsScreen* screen = nullptr;
            spinUntil([&] { return (screen = shownScreen<SettingsScreen>()) && screen->tabView(); });
            pressOpener(screen, workspace ? "Add someone"
                                : account ? "Change the picture"
                                          : "Connect Notion");
            if (account)
                return spinUntil([] { return picker() != nullptr; }) ? pickerId : QString();
            break;
        }
        case LeaveOpens::entryShare: {
            model().setPlace(Place::entry(keepNote("Launch ideas")));
            EntryPage* page = nullptr;
            spinUntil([&] { return (page = shownScreen<EntryPage>()) && page->isVisible(); });
            pressOpener(page, "Share");
            break;
        }
        case LeaveOpens::newAskAbout: {
            model().setPlace(Place::chat());
            ChatScreen* chat = nullptr;
            spinUntil([&] { return (chat = shownScreen<ChatScreen>()) && chat->isVisible(); });
            if (!chat)
                return {};
            // The first answer, and the chat's id with it, waits until released.
            service->faults().add(
                service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
            tabInto(chat->composer()->messageField());
            QTest::keyClicks(QApplication::focusWidget(), "What is on today?");
            press(Qt::Key_Return);
            if (!spinUntil([&] { return service->faults().held() == 1; }))
                return {};
            pressOpener(chat, "Add", "Ask about a séance or note");
            break;
        }
        }
        spinUntil([&] { return !host->topId().isEmpty() && !host->stops().isEmpty(); });
        return host->topId();
    }

    // Makes the case's change; the place it leads to (none when only the new chat's id tells it).
    std::optional<Place> change(const LeaveCase& c) {
        switch (c.change) {
        case LeaveChange::newChat:
            press(Qt::Key_N, Qt::ControlModifier);
            return Place::chat();
        case LeaveChange::chatLink:
            app->receiveLink("tesquaar://chat?id=plans-chat");
            return Place::chat("plans-chat");
        case LeaveChange::notification:
            tapNudge();
            return Place::seance();
        case LeaveChange::tabLink:
            app->receiveLink("tesquaar://settings?tab=device");
            return Place::settings("device");
        case LeaveChange::entryLink: {
            const QString other = keepNote("Budget");
            app->receiveLink("tesquaar://entry?id=" + other);
            return Place::entry(other);
        }
        case LeaveChange::idComes:
            service->faults().release();
            return std::nullopt;
        }
        return std::nullopt;
    }

    // A séance's nudge shown on the desktop and clicked there, as main() hands the click to the app.
    void tapNudge() {
        notifications = std::make_unique<NotificationCenter>(clock, &desktop);
        QObject::connect(notifications.get(), &NotificationCenter::activated, app.get(),
                         &NolvarApp::receiveTap);
        QVariantMap nudge{{"nudge", "listening"}};
        notifications->add(
            {"seance.nudge", {"Séance", "Still listening.", true, {}, nudge}, clock->now().addSecs(60)});
        clock->advance(60000);
        ASSERT_TRUE(spinUntil([&] { return !desktop.shown.isEmpty(); }));
        desktop.click(quint32(desktop.shown.size()), "default");
    }

    static inline const QString pickerId = QStringLiteral("file picker");
    DialogHost* host = nullptr;
    FakeNotificationSink desktop;
    std::unique_ptr<NotificationCenter> notifications;
};

TEST_P(WalkDialogsLeave, GoWithWhatTheyWereOpenedFor) {
    const LeaveCase& c = GetParam();
    const QString id = open(c);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(id.isEmpty()) << "the dialog did not open";
    const Place before = model().place();
    if (c.picked) {
        auto* chat = shownScreen<ChatScreen>();
        ASSERT_TRUE(chat && chat->shareForm());
        openMenuOf(chat->shareForm()->visibilityField());
        pick("Anyone with the link");
        ASSERT_TRUE(spinUntil([&] { return host->holdsChanges(); }));
        // The keys are back in the window from the closed menu, where the change is asked.
        ASSERT_TRUE(spinUntil([&] {
            return !QApplication::activePopupWidget() && QApplication::focusWidget() &&
                   QApplication::focusWidget()->window() == window;
        }));
    }

    // Where the keys went meanwhile, outside the dialog: a key pressed then would land under it.
    QStringList strayed;
    QWidget* const card = host->entries().isEmpty() ? nullptr : host->entries().last().content.data();
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [&](QWidget*, QWidget* now) {
            if (now && card && !card->isAncestorOf(now) && now->window() == window)
                strayed << now->metaObject()->className();
        });
    const std::optional<Place> to = change(c);
    ASSERT_FALSE(HasFatalFailure());
    if (c.picked) {
        ASSERT_TRUE(spinUntil([&] { return model().waitingPlace() == to; }))
            << "at " << model().place().route().toStdString() << ", holds " << host->holdsChanges()
            << ", waiting " << model().waitingPlace().has_value() << ", keys on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        EXPECT_EQ(model().place(), before);
    } else if (to) {
        ASSERT_TRUE(spinUntil([&] { return model().place() == *to; }))
            << "the change never happened: waiting " << model().waitingPlace().has_value()
            << ", the host holds " << host->holdsChanges() << ", a field holds "
            << (HeldInput::shared().heldIn(window)
                    ? HeldInput::shared().heldIn(window)->metaObject()->className()
                    : "none");
    } else {
        ASSERT_TRUE(spinUntil([&] { return model().place().payload.has_value(); }, 20000))
            << "the new chat never got its id";
    }
    if (c.stays) {
        waitStill(window);
        EXPECT_TRUE(presented(id)) << "the dialog closed though what it is for is still shown";
        // A pick held: the change that waits for it says so over it.
        const auto* top = host->entries().isEmpty()
                              ? nullptr
                              : qobject_cast<DialogCard*>(host->entries().last().content.data());
        if (c.picked)
            EXPECT_TRUE(top && top->titleLabel()->text() == "Leave your edit?");
        else
            EXPECT_EQ(host->topId(), id);
        // The keys stay in the dialog still open, throughout: a Return goes where the user was.
        QWidget* keys = QApplication::focusWidget();
        EXPECT_TRUE(top && top->isAncestorOf(keys))
            << "the keys left the dialog for " << (keys ? keys->metaObject()->className() : "none");
        if (!c.picked) {
            EXPECT_TRUE(strayed.isEmpty())
                << "the keys went under the dialog to " << strayed.join(QStringLiteral(", ")).toStdString();
        }
    } else {
        EXPECT_TRUE(spinUntil([&] { return !presented(id); })) << "the dialog stayed, made for what left";
    }
    QObject::disconnect(watch);
}

const LeaveCase leaveCases[] = {
    {"ShareAfterCtrlN", LeaveOpens::share, LeaveChange::newChat},
    {"ShareAfterANotification", LeaveOpens::share, LeaveChange::notification},
    {"ShareHoldingAPickKeepsCtrlNWaiting", LeaveOpens::share, LeaveChange::newChat, true, true},
    {"AskAboutAfterCtrlN", LeaveOpens::askAbout, LeaveChange::newChat},
    {"AskAboutAfterALinkToAnotherChat", LeaveOpens::askAbout, LeaveChange::chatLink},
    {"AskAboutWhileTheNewChatGetsItsId", LeaveOpens::newAskAbout, LeaveChange::idComes, true},
    {"AboutStaysForAnotherChat", LeaveOpens::about, LeaveChange::chatLink, true},
    {"AddSomeoneAfterALinkToAnotherTab", LeaveOpens::addSomeone, LeaveChange::tabLink},
    {"ConnectAfterALinkToAnotherTab", LeaveOpens::connect, LeaveChange::tabLink},
    {"PictureFileAfterALinkToAnotherTab", LeaveOpens::picture, LeaveChange::tabLink},
    {"EntryShareAfterALinkToAnotherEntry", LeaveOpens::entryShare, LeaveChange::entryLink},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, WalkDialogsLeave, ::testing::ValuesIn(leaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.name);
                         });

// The Share of one chat, left open while a link brings another: what the user then shares is the chat on
// screen; the first keeps no link.
class WalkShareFollows : public WalkWindow {};

TEST_F(WalkShareFollows, APickActsOnTheChatShown) {
    Start start;
    start.size = QSize(1280, 900);
    startApp(start);
    DialogHost* host = DialogHost::of(window->root());
    const auto shareOn = [&](const QString& chatId) -> ChatShareForm* {
        model().setPlace(Place::chat(chatId));
        ChatScreen* chat = nullptr;
        spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->chatId() == chatId && chat->conversation().id() == chatId &&
                   !chat->conversation().opening();
        });
        EXPECT_TRUE(chat) << chatId.toStdString();
        if (!chat)
            return nullptr;
        const QString before = host->topId();
        waitStill(window);
        tabInto(controlNamed(chat, "Share"));
        press(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return !host->topId().isEmpty() && host->topId() != before; }))
            << "no Share for " << chatId.toStdString();
        return chat->shareForm();
    };
    ASSERT_TRUE(shareOn("welcome-chat"));
    app->receiveLink("tesquaar://chat?id=plans-chat");
    ChatShareForm* form = shareOn("plans-chat");
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return form->isLoaded(); }));
    openMenuOf(form->visibilityField());
    pick("Anyone with the link");
    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return query("SELECT COUNT(*) FROM chat_shares") != "0"; }));
    EXPECT_EQ(query("SELECT visibility FROM chat_shares WHERE chat = 'plans-chat'"), "public");
    EXPECT_EQ(query("SELECT COUNT(*) FROM chat_shares WHERE chat = 'welcome-chat'"), "0");

    // A pick made before the dialog's load has answered stands over what the load says.
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return host->entries().isEmpty(); }));
    service->faults().add(
        service::Fault{"GET", "/api/chats/welcome-chat/share", service::Fault::Kind::late, 500, {}, -1, 1});
    form = shareOn("welcome-chat");
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }));
    openMenuOf(form->visibilityField());
    pick("Anyone with the link");
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return form->isLoaded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->visibilityField()->value().toString().toStdString(), "public");
    EXPECT_TRUE(host->holdsChanges());
}

} // namespace
