// The keys stay with the user while the screen changes under them, in the real main window against
// nolvar-service, read over the accessibility bus: from where a case starts, keys are pressed (and another
// window may take them a while); then the control that has them is read as a reader hears it, by its name
// and role, and so is the one the next Tab gives them to.

#include "app/Walk.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/views/AnswerView.h"
#include "ask/views/Consent.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/PointsEditor.h"
#include "client/API.h"
#include "design/ChipButton.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/RailRow.h"
#include "design/SelectField.h"
#include "people/views/PeopleScreen.h"
#include "people/views/TasksScreen.h"
#include "session/WebSheet.h"
#include "settings/SettingsScreen.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/WorkspaceSwitch.h"
#include "workspace/DictionaryTab.h"
#include "workspace/LeavePart.h"
#include "workspace/MembersPart.h"
#include "workspace/NolvarTab.h"
#include "workspace/ReportTab.h"
#include "workspace/WorkspaceTab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A key pressed where the keys are, or text typed there.
struct Stroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
};

Stroke typing(const char* text) {
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

// What a reader hears of the control that has the keys.
struct Heard {
    const char* name;
    const char* role;
};

class WalkKeysStay;

struct KeysCase {
    const char* name;
    // Goes where the case starts and gives the keys to the control they start on.
    std::function<void(WalkKeysStay&)> setUp;
    std::vector<Stroke> keys;
    // What happens after the keys, besides them (an answer held back, another window); may be empty.
    std::function<void(WalkKeysStay&)> meanwhile;
    Heard keysOn;
    Heard nextTab;
    // What else holds once the keys are read (the wait goes on, the point typed is there); may be empty.
    std::function<void(WalkKeysStay&)> check;
};

class WalkKeysStay : public WalkWindow, public ::testing::WithParamInterface<KeysCase> {
public:
    using MainWindowFixture::model;
    using MainWindowFixture::rail;
    using MainWindowFixture::shownScreen;
    using MainWindowFixture::window;
    using ServiceWindowFixture::query;
    using ServiceWindowFixture::service;
    using WalkWindow::awaitingReply;
    using WalkWindow::controlNamed;
    using WalkWindow::press;
    using WalkWindow::tabInto;
    using WalkWindow::waitStill;
    using WalkWindow::workInStudio;

    void begin() {
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Lets the events in hand run (a landing takes two turns of the loop).
    static void turn() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // The stored welcome chat, the keys in its ask box.
    void inTheWelcomeChat() {
        begin();
        model().setPlace(Place::chat(QStringLiteral("welcome-chat")));
        ChatScreen* chat = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            chat = shownScreen<ChatScreen>();
            return chat && chat->isVisible() && chat->conversation().messages().size() >= 2;
        }));
        waitStill(window);
        tabInto(chat->composer()->messageField());
    }
    // The question asked last is in the chat, answered.
    void expectAsked(const QString& question) {
        ChatScreen* chat = shownScreen<ChatScreen>();
        ASSERT_TRUE(chat);
        EXPECT_FALSE(chat->showsHome());
        const QList<Message>& messages = chat->conversation().messages();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.first().text, question);
        EXPECT_TRUE(spinUntil([&] { return !chat->conversation().busy(); }, 15000));
    }

    // A note with two decisions and an action point, its page open; the keys on the point named `point`.
    void onAPoint(const QString& point) {
        begin();
        const auto kept = await(API().post(
            "/api/brain",
            JSON::object({{"kind", "note"}, {"title", "Launch plan"}, {"summary", "Dates and people."}})));
        ASSERT_TRUE(kept && kept->ok());
        const QString id = (**kept)["memory"]["id"].text();
        JSON decisions(JSON::Object{});
        decisions.set(QStringLiteral("decisions"),
                      JSON::fromStrings({QStringLiteral("Ship in May"), QStringLiteral("Hire a designer")}));
        JSON actions(JSON::Object{});
        JSON items(JSON::Array{});
        items.append(JSON::object({{"task", "Send the deck"}, {"owner", "Ana"}, {"said", ""}}));
        actions.set(QStringLiteral("action_items"), items);
        // One change at a time, as the page sends them; the people follow the points on the page.
        for (const JSON& change : {decisions, actions, JSON::object({{"people", "Ana, Bo"}})}) {
            const auto patched = await(API().patch("/api/brain/" + id, change));
            ASSERT_TRUE(patched && patched->ok());
        }
        model().setPlace(Place::entry(id));
        EntryPage* page = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            page = shownScreen<EntryPage>();
            return page && page->isVisible() && page->model()->loaded() && page->decisions() &&
                   page->actionPoints();
        }));
        waitStill(window);
        tabInto(pointStop(point));
    }
    QWidget* pointStop(const QString& name) const {
        EntryPage* page = shownScreen<EntryPage>();
        for (PointsEditor* points : {page->decisions(), page->actionPoints()})
            for (QWidget* stop : points->findChildren<QWidget*>())
                if (stop->accessibleName() == name && stop->isVisible() &&
                    (stop->focusPolicy() & Qt::TabFocus))
                    return stop;
        return nullptr;
    }

    // The New workspace dialog opened from the workspace switcher, "Film club" typed as its name.
    NewWorkspaceForm* newWorkspace() {
        begin();
        auto* change = window->root()->findChild<WorkspaceSwitch*>();
        tabInto(change);
        press(Qt::Key_Return);
        QMenu* menu = openedMenu();
        EXPECT_TRUE(menu);
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "New workspace")
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        NewWorkspaceForm* form = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            form = window->root()->findChild<NewWorkspaceForm*>();
            return form && form->isVisible() && form->nameField()->editor()->hasFocus();
        }));
        if (form)
            QTest::keyClicks(form->nameField()->editor(), QStringLiteral("Film club"));
        return form;
    }

    // Opens the report tab and waits until `ready` holds of it, and until it is still; null when it never
    // shows.
    ReportTab* openReport(const std::function<bool(ReportTab*)>& ready) {
        begin();
        EXPECT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=report")));
        ReportTab* tab = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                auto* screen = shownScreen<SettingsScreen>();
                tab = screen ? qobject_cast<ReportTab*>(screen->tabView()) : nullptr;
                return tab && tab->isVisible() && ready(tab);
            },
            10000));
        if (tab)
            waitStill(window);
        return tab;
    }
    // The daily report of the team space "Studio"; the keys on its "See it", or on "Again" once a first
    // preview shows.
    ReportTab* report(bool again) {
        workInStudio();
        ReportTab* tab = openReport(
            [](ReportTab* tab) { return tab->previewButton() && tab->previewButton()->isVisible(); });
        if (!tab)
            return nullptr;
        if (again) {
            click(tab->previewButton());
            EXPECT_TRUE(spinUntil([&] { return tab->previewButton()->text() == "Again"; }, 10000));
            waitStill(window);
        }
        tabInto(tab->previewButton());
        return tab;
    }
    // The preview's request waits until released.
    void holdPreview() {
        service->faults().add(
            service::Fault{"GET", "/api/report/preview", service::Fault::Kind::late, 500, {}, -1, 1});
    }
    // Lets the held preview through once the button has waited on it a while.
    void releasePreview() {
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
        turn();
        service->faults().release();
        ReportTab* tab = qobject_cast<ReportTab*>(shownScreen<SettingsScreen>()->tabView());
        ASSERT_TRUE(tab);
        ASSERT_TRUE(spinUntil([&] { return !tab->previewButton()->isLoading(); }, 10000));
    }

    // The report tab of "Studio", linked to Slack with two channels and none picked yet; the keys on its
    // Channel field.
    ReportTab* channelOfTheReport() {
        workInStudio();
        auto& db = service->database();
        EXPECT_TRUE(db.exec(
            "INSERT INTO connections (kind, account, space) VALUES ('slack', 'local', 'team-studio')"));
        EXPECT_TRUE(db.exec("INSERT INTO report_channels (space, id, name) VALUES ('team-studio', 'C1', "
                            "'general'), ('team-studio', 'C2', 'random')"));
        ReportTab* tab = openReport([](ReportTab* tab) {
            return tab->channelField() && tab->channelField()->isVisible() &&
                   tab->channelField()->isEnabled() && tab->channelField()->options().size() > 2;
        });
        if (!tab)
            return nullptr;
        tabInto(tab->channelField());
        return tab;
    }
    ReportTab* reportTab() const {
        auto* screen = shownScreen<SettingsScreen>();
        return screen ? qobject_cast<ReportTab*>(screen->tabView()) : nullptr;
    }

    // The welcome chat's answer.
    AnswerView* welcomeAnswer() const {
        ChatScreen* chat = shownScreen<ChatScreen>();
        if (!chat)
            return nullptr;
        for (AnswerView* answer : chat->findChildren<AnswerView*>())
            if (answer->isVisible())
                return answer;
        return nullptr;
    }

    // The welcome chat's consent banner, its answers sent late: the keys on Refuse.
    Consent* consentHeldBack() {
        EXPECT_TRUE(service->database().exec("UPDATE accounts SET analytics = '' WHERE id = 'local'"));
        begin();
        Consent* consent = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            ChatScreen* chat = shownScreen<ChatScreen>();
            consent = chat ? chat->findChild<Consent*>() : nullptr;
            return consent && consent->isVisible();
        }));
        if (!consent)
            return nullptr;
        waitStill(window);
        service->faults().add(service::Fault{"PATCH", "/api/me", service::Fault::Kind::late, 500, {}, -1, 1});
        tabInto(consent->refuseButton());
        return consent;
    }

    // The workspace tab of "Studio", its "Add someone" opened from the keys and an address typed there, the
    // service slow to add anyone (it refuses once it answers, unless `added`): the keys in the address.
    void addSomeoneTyped(bool added = false) {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=workspace")));
        ASSERT_TRUE(spinUntil(
            [&] {
                MembersPart* members = membersPart();
                return members && controlNamed(members, QStringLiteral("Add someone"));
            },
            10000));
        waitStill(window);
        MembersPart* members = membersPart();
        tabInto(controlNamed(members, QStringLiteral("Add someone")));
        pressAll({{Qt::Key_Return}});
        ASSERT_TRUE(spinUntil([&] { return members->emailField()->editor()->hasFocus(); }));
        pressAll({typing("fay@studio.example")});
        // Held until released, then refused or taken; a second request would go through at once.
        if (added)
            service->faults().add(
                service::Fault{"POST", "/api/members", service::Fault::Kind::late, 500, {}, -1, 1});
        else
            service->faults().add(service::Fault{"POST", "/api/members", service::Fault::Kind::refuse, 422,
                                                 "Adding is resting.", -1, 1});
    }
    // The settings tab `tab` of "Studio", the service slow to take `method` on `path`: the keys on the switch
    // `name`.
    void switchSlow(const char* tab, const QString& name, const char* method, const char* path) {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=") + QLatin1String(tab)));
        ASSERT_TRUE(spinUntil(
            [&] {
                MSwitch* toggle = shownSwitch(name);
                return toggle && toggle->isEnabled();
            },
            10000));
        waitStill(window);
        service->faults().add(service::Fault{method, path, service::Fault::Kind::late, 500, {}, -1, 2});
        tabInto(shownSwitch(name));
    }
    // The integrations tab of "Studio", the service slow to disconnect anything: the keys on "Disconnect"
    // of the connector `label`.
    void disconnectSlow(const QString& label) {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=integrations")));
        ASSERT_TRUE(spinUntil(
            [&] { return controlNamed(window, QStringLiteral("Disconnect ") + label) != nullptr; }, 10000));
        waitStill(window);
        service->faults().add(
            service::Fault{"DELETE", "/api/connectors/:kind", service::Fault::Kind::late, 500, {}, -1, 2});
        disconnecting = controlNamed(window, QStringLiteral("Disconnect ") + label);
        tabInto(disconnecting);
    }
    QPointer<QWidget> disconnecting;
    MSwitch* shownSwitch(const QString& name) const {
        for (MSwitch* toggle : window->findChildren<MSwitch*>())
            if (toggle->isVisible() && toggle->accessibleName() == name)
                return toggle;
        return nullptr;
    }
    // Two presses of the switch `name` sent one change, held meanwhile, while the switch kept the keys; the
    // change then lands.
    void expectOneChangeFrom(const QString& name) {
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
        EXPECT_FALSE(spinUntil([&] { return service->faults().held() > 1; }, 1000))
            << "a second press sent a second change";
        expectKeptFor(shownSwitch(name), name.toStdString());
        service->faults().release();
        ASSERT_TRUE(spinUntil(
            [&] {
                MSwitch* toggle = shownSwitch(name);
                return !awaitingReply() && toggle && toggle->isEnabled();
            },
            10000));
        EXPECT_EQ(service->faults().taken(), 1);
    }
    // The assistant's tab of "Studio", the service slow to save: the keys on "General knowledge".
    void assistantSwitchSlow() {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=nolvar")));
        ASSERT_TRUE(spinUntil(
            [&] {
                NolvarTab* tab = assistantTab();
                return tab && tab->switches().size() == 3 && tab->switches().first()->isEnabled();
            },
            10000));
        waitStill(window);
        service->faults().add(
            service::Fault{"PUT", "/api/settings", service::Fault::Kind::late, 500, {}, -1, 2});
        tabInto(assistantTab()->switches().first());
    }
    NolvarTab* assistantTab() const {
        auto* screen = shownScreen<SettingsScreen>();
        return screen ? qobject_cast<NolvarTab*>(screen->tabView()) : nullptr;
    }
    MembersPart* membersPart() const {
        auto* screen = shownScreen<SettingsScreen>();
        auto* tab = screen ? qobject_cast<WorkspaceTab*>(screen->tabView()) : nullptr;
        return tab ? tab->members() : nullptr;
    }

    // The keys are on the stop in the place of `control`, which keeps them while disabled, and the ring is
    // around them.
    static void expectKeptFor(QWidget* control, const std::string& what) {
        ASSERT_TRUE(control);
        EXPECT_TRUE(spinUntil([&] { return KeysLanding::standsFor(QApplication::focusWidget()) == control; }))
            << what << " does not keep the keys: they are on "
            << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().target(), QApplication::focusWidget()) << "no ring around " << what;
    }

    // A message box takes the keys a while; closed from the keys, it gives them back to the window.
    void messageBoxAWhile() {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Nolvar"),
                        QStringLiteral("Nolvar is up to date."), QMessageBox::Ok, window);
        box.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box, patientMs)) << "the box took no keys";
        QTest::keyClick(box.windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !box.isVisible(); }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        turn();
    }

    // The dictionary of "Studio"; a word added, then a correction, each pressed from the keys and left
    // disabled (its fields emptied); then "Lagos" typed as a word, the keys on its Add.
    void twoAddsInARow() {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=dictionary")));
        DictionaryTab* tab = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                tab = dictionary();
                return tab && tab->isVisible() && tab->wordField()->isVisible();
            },
            10000));
        waitStill(window);
        const auto fill = [&](InputField* field, const char* text) {
            tabInto(field->editor());
            pressAll({typing(text)});
        };
        fill(tab->wordField(), "Olvane");
        tabInto(tab->addWordButton());
        pressAll({{Qt::Key_Return}});
        ASSERT_FALSE(tab->addWordButton()->isEnabled());
        fill(tab->heardField(), "tess car");
        fill(tab->meantField(), "Tesquaar");
        tabInto(tab->addCorrectionButton());
        pressAll({{Qt::Key_Return}});
        ASSERT_FALSE(tab->addCorrectionButton()->isEnabled());
        fill(tab->wordField(), "Lagos");
        tabInto(tab->addWordButton());
    }
    DictionaryTab* dictionary() const {
        auto* screen = shownScreen<SettingsScreen>();
        return screen ? qobject_cast<DictionaryTab*>(screen->tabView()) : nullptr;
    }

    // The keys are held by `control` while they are with nothing, and the ring stays around it.
    static void expectHeldBy(QWidget* control, const std::string& what) {
        ASSERT_TRUE(control);
        EXPECT_EQ(QApplication::focusWidget(), nullptr)
            << what << ": the keys went to "
            << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(KeysLanding::claimant(), control) << what << " does not hold the keys";
        EXPECT_EQ(FocusRing::shared().target(), control) << "no ring around " << what;
    }

    // The sign-in screen after a sign-out, the keys on Sign in.
    SignInScreen* signedOut() {
        begin();
        EXPECT_TRUE(awaitVoid(model().signOut()));
        SignInScreen* screen = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            screen = window->root()->signInScreen();
            return screen && screen->isVisible() && screen->signInButton()->hasFocus();
        }));
        return screen;
    }
    SignInScreen* signInScreen() const { return window->root()->signInScreen(); }

    void pressAll(const std::vector<Stroke>& keys) {
        for (const Stroke& each : keys) {
            if (each.text) {
                for (const char c : std::string(each.text))
                    QTest::keyClick(window->windowHandle(), c);
            } else {
                QWindow* at = QApplication::focusWidget()
                                  ? QApplication::focusWidget()->window()->windowHandle()
                                  : window->windowHandle();
                QTest::keyClick(at, each.key, each.modifiers);
            }
            turn();
        }
    }

    // The keys settle on a control a reader hears as `heard`.
    void expectHeard(const Heard& heard, const std::string& when) {
        const QString name = QString::fromUtf8(heard.name);
        const auto named = [&] {
            QWidget* focus = QApplication::focusWidget();
            QAccessibleInterface* read = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
            return read && read->text(QAccessible::Name) == name;
        };
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        // A late reply (an edit's save) may build again where the keys are while they are read: they land
        // again, and are read again.
        bool read = false;
        for (int attempt = 0; attempt < 3 && !read; ++attempt) {
            spinUntil(named, 10000);
            settled([] { return QApplication::focusWidget(); }, 3000);
            read = walk.readFocus(stop, failure);
        }
        ASSERT_TRUE(read) << when << ": " << failure.toStdString();
        EXPECT_EQ(stop.name.toStdString(), heard.name)
            << when << ", the keys are on " << stop.what().toStdString();
        EXPECT_EQ(stop.role.toStdString(), heard.role)
            << when << ", the keys are on " << stop.what().toStdString();
        EXPECT_TRUE(stop.has(FocusWalk::focusedState)) << when << ": not told it has the keys";
        EXPECT_TRUE(stop.has(FocusWalk::showingState)) << when << ": not shown";
    }

    // A click through the window on the middle of `control`.
    void clickInWindow(QWidget* control) {
        ASSERT_TRUE(control && spinUntil([&] { return readyToClick(control); })) << "never shown";
        QWindow* handle = window->windowHandle();
        QTest::mouseClick(handle, Qt::LeftButton, {},
                          handle->mapFromGlobal(control->mapToGlobal(control->rect().center())));
    }
    // The Workspace tab of "Studio", Leave and then Leave in its question pressed through the window, the
    // leave held by the service; then the question closed by Escape while the leave waits.
    void leaveHeld() {
        workInStudio();
        begin();
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=workspace")));
        QPointer<LeavePart> part;
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* screen = shownScreen<SettingsScreen>();
                auto* tab = screen ? qobject_cast<WorkspaceTab*>(screen->tabView()) : nullptr;
                part = tab ? tab->leavePart() : nullptr;
                return part && readyToClick(part->leaveButton());
            },
            10000));
        waitStill(window);
        service->faults().add(
            service::Fault{"POST", "/api/workspaces/leave", service::Fault::Kind::late, 500, {}, -1, 1});
        clickInWindow(part->leaveButton());
        ASSERT_TRUE(
            spinUntil([&] { return part && part->confirmButton() && readyToClick(part->confirmButton()); }));
        waitStill(window);
        ASSERT_TRUE(part);
        clickInWindow(part->confirmButton());
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "no leave was sent";
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !part || !part->dialog() || !part->dialog()->isPresented(); }))
            << "Escape left the Leave dialog open";
        waitStill(window);
    }
    // The leave let through; it lands once the personal space is shown and nothing is awaited.
    void leaveLands() {
        ASSERT_EQ(service->faults().held(), 1) << "the leave went before the user's pick";
        service->faults().release();
        bool told = false;
        ASSERT_TRUE(spinUntil(
            [&] {
                told = told || hasToast(QStringLiteral("You left Studio"));
                return told && model().me() && model().me()->workspace.id == model().me()->personal &&
                       !awaitingReply();
            },
            15000))
            << toastTexts().toStdString();
        waitStill(window);
    }
};

TEST_P(WalkKeysStay, KeysStayWithTheUser) {
    const KeysCase& c = GetParam();
    c.setUp(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(HasNonfatalFailure()) << "the case could not start";
    pressAll(c.keys);
    if (c.meanwhile)
        c.meanwhile(*this);
    ASSERT_FALSE(HasFatalFailure());
    expectHeard(c.keysOn, "after the keys");
    // The keys came from the keyboard: the ring shows where they are.
    QWidget* focus = QApplication::focusWidget();
    if (FocusRing::wantsRing(focus)) {
        EXPECT_EQ(FocusRing::shared().target(), focus)
            << "no ring around " << FocusWalk::describe(focus).toStdString();
    }
    if (c.check)
        c.check(*this);
    shootBoth("walk", QStringLiteral("keys-stay-%1").arg(QString::fromLatin1(c.name)));
    press(Qt::Key_Tab);
    expectHeard(c.nextTab, "after the next Tab");
}

const KeysCase keysCases[] = {
    {"NewChatFromAThreadByTheShortcut",
     [](WalkKeysStay& s) { s.inTheWelcomeChat(); },
     {{Qt::Key_N, Qt::ControlModifier}, typing("Hello there"), {Qt::Key_Return}},
     nullptr,
     {"Message", "text"},
     {"Add", "push button"},
     [](WalkKeysStay& s) { s.expectAsked("Hello there"); }},
    {"NewChatFromAThreadByTheSidebar",
     [](WalkKeysStay& s) {
         s.inTheWelcomeChat();
         RailRow* row = nullptr;
         for (RailRow* each : s.rail()->findChildren<RailRow*>())
             if (each->label() == "New chat" && each->isVisible())
                 row = each;
         s.tabInto(row);
     },
     {{Qt::Key_Return}, typing("Hello there"), {Qt::Key_Return}},
     nullptr,
     {"Message", "text"},
     {"Add", "push button"},
     [](WalkKeysStay& s) { s.expectAsked("Hello there"); }},
    {"ADecisionLeftWithEscape",
     [](WalkKeysStay& s) { s.onAPoint("Hire a designer"); },
     {{Qt::Key_Return}, {Qt::Key_Escape}},
     nullptr,
     {"Hire a designer", "push button"},
     {"Send the deck · Ana", "push button"},
     nullptr},
    {"ADecisionLeftFromANewLine",
     [](WalkKeysStay& s) { s.onAPoint("Hire a designer"); },
     {{Qt::Key_Return}, {Qt::Key_Return}, {Qt::Key_Escape}},
     nullptr,
     {"Hire a designer", "push button"},
     {"Send the deck · Ana", "push button"},
     nullptr},
    {"AnActionPointLeftWithEscape",
     [](WalkKeysStay& s) { s.onAPoint("Send the deck · Ana"); },
     {{Qt::Key_Return}, {Qt::Key_Escape}},
     nullptr,
     {"Send the deck · Ana", "push button"},
     {"People", "push button"},
     nullptr},
    {"APointEditedAcrossAWindowSwitch",
     [](WalkKeysStay& s) { s.onAPoint("Hire a designer"); },
     {{Qt::Key_Return}, {Qt::Key_Return}, typing("Book")},
     [](WalkKeysStay& s) {
         QWidget other;
         other.resize(240, 120);
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         s.window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(s.window));
     },
     {"Decision", "text"},
     {"Send the deck · Ana", "push button"},
     [](WalkKeysStay& s) {
         PointsEditor* decisions = s.shownScreen<EntryPage>()->decisions();
         ASSERT_EQ(decisions->rows().size(), 3);
         EXPECT_EQ(decisions->rows().at(2).text, "Book");
     }},
    {"ARefusedCreateOfANewWorkspace",
     [](WalkKeysStay& s) {
         NewWorkspaceForm* form = s.newWorkspace();
         ASSERT_TRUE(form);
         s.service->faults().add(service::Fault{"POST", "/api/workspaces", service::Fault::Kind::refuse, 422,
                                                "The name is taken.", 0, 1});
         s.tabInto(form->createButton());
     },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         NewWorkspaceForm* form = s.window->root()->findChild<NewWorkspaceForm*>();
         ASSERT_TRUE(form);
         ASSERT_TRUE(spinUntil([&] { return !form->createButton()->isLoading(); }, 10000));
     },
     {"Create", "push button"},
     {"Close", "push button"},
     [](WalkKeysStay& s) {
         NewWorkspaceForm* form = s.window->root()->findChild<NewWorkspaceForm*>();
         ASSERT_TRUE(form && form->isVisible());
         EXPECT_EQ(form->nameField()->editor()->text(), "Film club");
     }},
    {"SeeTheDailyReport",
     [](WalkKeysStay& s) {
         s.report(false);
         s.holdPreview();
     },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) { s.releasePreview(); },
     {"Again", "push button"},
     {"Studio", "push button"},
     nullptr},
    {"SeeTheDailyReportAgain",
     [](WalkKeysStay& s) {
         s.report(true);
         s.holdPreview();
     },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) { s.releasePreview(); },
     {"Again", "push button"},
     {"Studio", "push button"},
     nullptr},
    {"ASecondReturnWhileSignInWaits",
     [](WalkKeysStay& s) { s.signedOut(); },
     {{Qt::Key_Return}, {Qt::Key_Return}, {Qt::Key_Tab}},
     nullptr,
     {"Cancel", "push button"},
     {"Privacy", "push button"},
     [](WalkKeysStay& s) {
         EXPECT_TRUE(s.signInScreen()->busy() && s.model().sheet().waiting()) << "the wait was cancelled";
     }},
    {"MinimizedWhileSignInWaits",
     [](WalkKeysStay& s) { s.signedOut(); },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.model().sheet().waiting(); }, 10000));
         WalkKeysStay::turn();
         WalkKeysStay::expectHeldBy(s.signInScreen()->signInButton(), "the busy Sign in");
         s.window->showMinimized();
         ASSERT_TRUE(spinUntil([&] { return s.window->isMinimized(); }));
         // Another program has the keys meanwhile.
         QWidget other;
         other.resize(240, 120);
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         other.hide();
         s.window->showNormal();
         s.window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(s.window));
         WalkKeysStay::turn();
         WalkKeysStay::expectHeldBy(s.signInScreen()->signInButton(), "the busy Sign in, back from the dock");
         QTest::keyClick(s.window->windowHandle(), Qt::Key_Return);
         WalkKeysStay::turn();
         EXPECT_TRUE(s.signInScreen()->busy() && s.model().sheet().waiting()) << "the wait was cancelled";
         QTest::keyClick(s.window->windowHandle(), Qt::Key_Escape);
     },
     {"Sign in", "push button"},
     {"Privacy", "push button"},
     [](WalkKeysStay& s) { EXPECT_FALSE(s.signInScreen()->busy()) << "Escape did not cancel the wait"; }},
    {"AChannelPickedFromTheKeys",
     [](WalkKeysStay& s) { ASSERT_TRUE(s.channelOfTheReport()); },
     {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil(
             [&] {
                 ReportTab* tab = s.reportTab();
                 return tab && tab->channelField() && tab->channelField()->currentLabel() == "#general" &&
                        tab->channelField()->isEnabled();
             },
             10000));
     },
     {"Channel", "combo box"},
     {"See it", "push button"},
     nullptr},
    // The new channel is made, then the settings and the channel list come back one after the other.
    {"ANewChannelPickedFromTheKeys",
     [](WalkKeysStay& s) { ASSERT_TRUE(s.channelOfTheReport()); },
     {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil(
             [&] {
                 ReportTab* tab = s.reportTab();
                 return tab && tab->channelField() && tab->channelField()->currentLabel() == "#daily" &&
                        tab->channelField()->isEnabled() && tab->channelField()->options().size() == 3;
             },
             10000));
     },
     {"Channel", "combo box"},
     {"See it", "push button"},
     nullptr},
    {"ARefusedKeepOfAnAnswer",
     [](WalkKeysStay& s) {
         s.inTheWelcomeChat();
         s.service->faults().add(service::Fault{"POST", "/api/ask/keep", service::Fault::Kind::refuse, 500,
                                                "Keeping is resting.", 0, 1});
         AnswerView* answer = s.welcomeAnswer();
         ASSERT_TRUE(answer);
         s.tabInto(answer->button(QStringLiteral("Keep in the Brain")));
     },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().taken() == 1; }, 10000));
         ASSERT_TRUE(spinUntil(
             [&] {
                 AnswerView* answer = s.welcomeAnswer();
                 IconButton* keep = answer ? answer->button(QStringLiteral("Keep in the Brain")) : nullptr;
                 return keep && keep->isVisible() && keep->isEnabled();
             },
             10000));
     },
     {"Keep in the Brain", "push button"},
     {"Good answer", "push button"},
     [](WalkKeysStay& s) {
         // Return tries the keep again rather than opening a neighbour's menu.
         s.service->faults().add(service::Fault{"POST", "/api/ask/keep", service::Fault::Kind::refuse, 500,
                                                "Keeping is resting.", 0, 1});
         QTest::keyClick(s.window->windowHandle(), Qt::Key_Return);
         EXPECT_TRUE(spinUntil([&] { return s.service->faults().taken() == 2; }, 10000))
             << "Return did not try the keep again";
         EXPECT_FALSE(openedMenu(200)) << "Return opened a menu";
         if (QMenu* menu = openedMenu(200))
             menu->close();
         ASSERT_TRUE(spinUntil([&] {
             AnswerView* answer = s.welcomeAnswer();
             IconButton* keep = answer ? answer->button(QStringLiteral("Keep in the Brain")) : nullptr;
             return keep && keep->isVisible() && keep->isEnabled();
         }));
     }},
    // Return in the address twice while the service is slow: Add spins and holds the keys, and one request
    // goes; refused, the dialog keeps the address and the keys come back to Add.
    {"AddSomeoneWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.addSomeoneTyped(); },
     {{Qt::Key_Return}, {Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         MembersPart* members = s.membersPart();
         ASSERT_TRUE(members);
         EXPECT_TRUE(members->addButton()->isLoading()) << "Add shows nothing busy";
         WalkKeysStay::expectHeldBy(members->addButton(), "Add");
         s.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return !members->addButton()->isLoading(); }, 10000));
         EXPECT_EQ(s.service->faults().taken(), 1) << "a second Return sent a second request";
         EXPECT_TRUE(members->addDialog()->isPresented());
         EXPECT_EQ(members->emailField()->text(), "fay@studio.example");
     },
     {"Add", "push button"},
     {"Close", "push button"},
     [](WalkKeysStay& s) {
         EXPECT_EQ(s.service->faults().taken(), 1);
         EXPECT_EQ(s.query("SELECT COUNT(*) FROM accounts WHERE email = 'fay@studio.example'"), "0")
             << "a second Return added the person";
     }},
    // Added while the service is slow: the dialog closes as the press's outcome and the keys go back to
    // what opened it, where one more Return adds no one.
    {"AddSomeoneAddedWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.addSomeoneTyped(true); },
     {{Qt::Key_Return}, {Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         MembersPart* members = s.membersPart();
         ASSERT_TRUE(members);
         WalkKeysStay::expectHeldBy(members->addButton(), "Add");
         s.service->faults().release();
         ASSERT_TRUE(spinUntil(
             [&] {
                 MembersPart* shown = s.membersPart();
                 return shown && !shown->addDialog()->isPresented() && shown->rows().size() == 3 &&
                        !s.awaitingReply();
             },
             10000));
     },
     {"Add someone", "push button"},
     {"Bea Moreau", "list item"},
     [](WalkKeysStay& s) {
         EXPECT_EQ(s.service->faults().taken(), 1) << "a second Return sent a second request";
         EXPECT_EQ(s.query("SELECT COUNT(*) FROM accounts WHERE email = 'fay@studio.example'"), "1");
     }},
    // A switch pressed twice while the service is slow: busy, it keeps the keys and sends one change.
    {"AnAssistantSwitchWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.assistantSwitchSlow(); },
     {{Qt::Key_Space}, {Qt::Key_Space}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         EXPECT_FALSE(spinUntil([&] { return s.service->faults().held() > 1; }, 1000))
             << "a second press sent a second change";
         WalkKeysStay::expectKeptFor(s.assistantTab()->switches().first(), "General knowledge");
         s.service->faults().release();
         ASSERT_TRUE(spinUntil(
             [&] { return !s.awaitingReply() && s.assistantTab()->switches().first()->isEnabled(); }, 10000));
     },
     {"General knowledge", "check box"},
     {"OpenAI", "check box"},
     [](WalkKeysStay& s) { EXPECT_EQ(s.service->faults().taken(), 1); }},
    {"ARoomSwitchWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.switchSlow("integrations", "Tidwelt lobby", "PATCH", "/api/rooms/:id"); },
     {{Qt::Key_Space}, {Qt::Key_Space}},
     [](WalkKeysStay& s) { s.expectOneChangeFrom("Tidwelt lobby"); },
     {"Tidwelt lobby", "check box"},
     {"Studio", "push button"},
     nullptr},
    {"ACalendarSwitchWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.switchSlow("calendars", "Family", "PATCH", "/api/calendars"); },
     {{Qt::Key_Space}, {Qt::Key_Space}},
     [](WalkKeysStay& s) { s.expectOneChangeFrom("Family"); },
     {"Family", "check box"},
     {"Holidays", "check box"},
     nullptr},
    // Disconnect pressed twice while the service is slow: busy, it holds the keys and sends one request.
    {"ADisconnectWhileTheServiceIsSlow",
     [](WalkKeysStay& s) { s.disconnectSlow(QStringLiteral("Veskan")); },
     {{Qt::Key_Return}, {Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         EXPECT_FALSE(spinUntil([&] { return s.service->faults().held() > 1; }, 1000))
             << "a second press sent a second request";
         WalkKeysStay::expectHeldBy(s.disconnecting, "Disconnect");
         s.service->faults().release();
         ASSERT_TRUE(spinUntil(
             [&] {
                 return !s.awaitingReply() &&
                        !WalkKeysStay::controlNamed(s.window, QStringLiteral("Disconnect Veskan"));
             },
             10000));
     },
     {"What Veskan can do", "push button"},
     {"Veskan: Off", "label"},
     [](WalkKeysStay& s) { EXPECT_EQ(s.service->faults().taken(), 1); }},
    {"AConsentAnswerSentLate",
     [](WalkKeysStay& s) { ASSERT_TRUE(s.consentHeldBack()); },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         WalkKeysStay::turn();
         Consent* consent = s.shownScreen<ChatScreen>()->findChild<Consent*>();
         ASSERT_TRUE(consent);
         EXPECT_FALSE(consent->refuseButton()->isEnabled()) << "Refuse can be pressed again while it is sent";
         EXPECT_FALSE(consent->acceptButton()->isEnabled()) << "Accept can be pressed while Refuse is sent";
         WalkKeysStay::expectKeptFor(consent->refuseButton(), "Refuse");
         s.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return s.model().me() && s.model().me()->account.analytics == "no"; }));
     },
     {"Message", "text"},
     {"Add", "push button"},
     nullptr},
    // The user goes on to the ask box while Refuse is sent; a message box comes and goes meanwhile.
    {"AMessageBoxWhileAConsentAnswerIsSent",
     [](WalkKeysStay& s) { ASSERT_TRUE(s.consentHeldBack()); },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil([&] { return s.service->faults().held() == 1; }, 10000));
         WalkKeysStay::turn();
         QWidget* field = s.shownScreen<ChatScreen>()->composer()->messageField();
         ASSERT_TRUE(field && field->isVisible());
         QTest::mouseClick(s.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           field->mapTo(s.window, field->rect().center()));
         ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
         s.messageBoxAWhile();
     },
     {"Message", "text"},
     {"Add", "push button"},
     [](WalkKeysStay& s) {
         s.service->faults().release();
         ASSERT_TRUE(spinUntil([&] { return s.model().me() && s.model().me()->account.analytics == "no"; }));
     }},
    // A new claim ends the one before: the first control, pressed again, keeps the keys again.
    {"TwoAddsInARowThenTheFirstAgain",
     [](WalkKeysStay& s) { s.twoAddsInARow(); },
     {{Qt::Key_Return}},
     [](WalkKeysStay& s) {
         ASSERT_TRUE(spinUntil(
             [&] {
                 DictionaryTab* tab = s.dictionary();
                 if (!tab)
                     return false;
                 const QList<QAbstractButton*> removers = tab->wordRemovers();
                 return std::any_of(removers.cbegin(), removers.cend(), [](QAbstractButton* remove) {
                     return remove->accessibleName() == "Remove Lagos";
                 });
             },
             10000));
     },
     {"Add the word", "push button"},
     {"Remove tess car", "push button"},
     nullptr},
    {"EscapeWhileSignInWaits",
     [](WalkKeysStay& s) { s.signedOut(); },
     {{Qt::Key_Return}, {Qt::Key_Escape}},
     nullptr,
     {"Sign in", "push button"},
     {"Privacy", "push button"},
     [](WalkKeysStay& s) { EXPECT_FALSE(s.signInScreen()->busy()) << "Escape did not cancel the wait"; }},
};

INSTANTIATE_TEST_SUITE_P(Keys, WalkKeysStay, ::testing::ValuesIn(keysCases),
                         [](const ::testing::TestParamInfo<KeysCase>& info) {
                             return std::string(info.param.name);
                         });

// Leaving a team space, its leave held by nolvar-service: the user closes the Leave dialog and opens another
// place, from the sidebar or the palette, through the window. Once the leave lands and the app has followed
// the service to the personal space, the place and the keys are still where the user went: the app's own
// follow (the personal space's chat, then Settings › Account) yields to the user's later pick.
TEST_F(WalkKeysStay, APlaceOpenedFromTheSidebarWhileTheLeaveRunsStands) {
    leaveHeld();
    ASSERT_FALSE(HasFatalFailure());
    clickInWindow(sidebarRow(QStringLiteral("People")));
    ASSERT_TRUE(spinUntil([&] {
        auto* people = shownScreen<PeopleScreen>();
        return people && people->isVisible();
    }));
    leaveLands();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(shownScreen<PeopleScreen>())
        << "People, opened while the leave ran, gave way to " << model().place().route().toStdString();
    expectKeysOn(
        [&](QWidget* focus) {
            QWidget* people = shownScreen<PeopleScreen>();
            return focus == sidebarRow(QStringLiteral("People")) || (people && people->isAncestorOf(focus));
        },
        "People, in the sidebar or on its screen");
}

TEST_F(WalkKeysStay, APlaceOpenedFromThePaletteWhileTheLeaveRunsStands) {
    leaveHeld();
    ASSERT_FALSE(HasFatalFailure());
    SearchPaletteLayer* layer = window->root()->paletteLayer();
    QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return layer->isOpen(); }, 3000)) << "the palette did not open";
    for (const QChar c : QStringLiteral("Tasks"))
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    SearchPalette* palette = layer->palette();
    const auto at = [&] {
        const QList<SearchPalette::Item> items = palette->items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].id == QStringLiteral("go-Tasks"))
                return i;
        return -1;
    };
    ASSERT_TRUE(spinUntil([&] { return at() >= 0; })) << "the palette lists no Tasks";
    for (int guard = 0; palette->lit() != at() && guard < 30; ++guard)
        QTest::keyClick(window->windowHandle(), palette->lit() < at() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(palette->lit(), at());
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        auto* tasks = shownScreen<TasksScreen>();
        return !layer->isOpen() && tasks && tasks->isVisible();
    }));
    leaveLands();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(shownScreen<TasksScreen>())
        << "Tasks, opened while the leave ran, gave way to " << model().place().route().toStdString();
    expectKeysOn(
        [&](QWidget* focus) {
            QWidget* tasks = shownScreen<TasksScreen>();
            return tasks && tasks->isAncestorOf(focus);
        },
        "the Tasks screen");
}

} // namespace
