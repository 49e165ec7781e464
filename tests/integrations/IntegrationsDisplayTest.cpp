// The integrations and calendars tabs as a person uses them in the app's real main window on a real X
// server, against the real nolvar-service (its routes and SQLite state, in process): a form connector
// connected with a secret that is kept and never shown, a web connector through the browser and the
// app's scheme with a stray callback ignored, rooms, the chat app's options, design-file follows, the
// setup command copied as a secret, projects and their keys; then the calendars tab reached from the
// calendar place, its calendars switched, where new events go, and the event editor offering it.

#include "app/AppScreens.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "design/Compact.h"
#include "design/DialogCard.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Part.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "integrations/BrowserWait.h"
#include "integrations/CalendarsTab.h"
#include "integrations/CliWindow.h"
#include "integrations/ConnectForm.h"
#include "integrations/ConnectorCard.h"
#include "integrations/IntegrationsTab.h"
#include "integrations/ProjectViews.h"
#include "integrations/SecretLine.h"
#include "integrations/SlackOptions.h"
#include "integrations/model/CalendarsModel.h"
#include "integrations/model/IntegrationsModel.h"
#include "platform/SecretClipboard.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "settings/SettingsScreen.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/MenuPick.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// What the browser does on the service's consent page when the user allows: the page answers with the
// app's callback link.
QString allowInBrowser(const QUrl& page) {
    QNetworkAccessManager nam;
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(page);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = nam.post(request, QByteArray("answer=allow"));
    spinUntil([&] { return reply->isFinished(); }, 10000);
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

} // namespace

class IntegrationsDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        qputenv("NOLVAR_SETUP_DELAY_MS", "300");
        ServiceWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ownStudio());
    }
    void TearDown() override {
        ServiceWindowFixture::TearDown();
        qunsetenv("NOLVAR_SETUP_DELAY_MS");
    }

    SettingsScreen* screen() const { return shownScreen<SettingsScreen>(); }
    template <typename T> T* tabView() const {
        SettingsScreen* shown = screen();
        return shown ? qobject_cast<T*>(shown->tabView()) : nullptr;
    }
    // The newest shown widget in the window whose accessible name is `name` (a dialog over another comes
    // later than the one under it).
    template <typename T = QAbstractButton> T* button(const QString& name) const {
        T* found = nullptr;
        spinUntil([&] {
            found = nullptr;
            for (T* b : window->findChildren<T*>())
                if (b->isVisible() && b->accessibleName() == name)
                    found = b;
            return found != nullptr;
        });
        return found;
    }
    template <typename T> T* shown() const {
        T* found = nullptr;
        spinUntil([&] { return (found = shownChild<T>(window)) != nullptr; });
        return found;
    }
    // Closes the dialog on top with its close button.
    void closeDialog() {
        DialogCard* card = nullptr;
        const QList<DialogCard*> cards = window->findChildren<DialogCard*>();
        for (DialogCard* c : cards)
            if (c->isVisible())
                card = c;
        ASSERT_TRUE(card);
        click(card->closeButton());
    }
    bool waitToast(const QString& text) {
        return spinUntil([&] { return hasToast(text); });
    }
    bool anyDangerToast() const {
        for (const auto& toast : model().toasts().items())
            if (toast.danger)
                return true;
        return false;
    }
    IntegrationsTab* openIntegrations() {
        EXPECT_TRUE(model().openLink("tesquaar://settings?tab=integrations"));
        spinUntil([&] { return screen() && screen()->picker(); });
        if (!screen() || !screen()->picker())
            return nullptr;
        if (screen()->route().chosen.id != "team-studio")
            pick(openMenuOf(screen()->picker()), "Studio");
        IntegrationsTab* tab = nullptr;
        spinUntil([&] {
            tab = tabView<IntegrationsTab>();
            return tab && screen()->route().chosen.id == "team-studio" && tab->model()->projectsLoaded() &&
                   !tab->model()->connectors().isEmpty();
        });
        return tab;
    }
};

TEST_F(IntegrationsDisplay, ConnectorsRoomsFollowsAndProjects) {
    startApp();
    IntegrationsTab* tab = openIntegrations();
    ASSERT_TRUE(tab);
    EXPECT_EQ(screen()->route().key, "integrations");
    shootBoth("integrations", "integrations-wide", 600);

    // A form connector with a secret: connected, reopened with the secret kept and never shown, saved
    // without typing, disconnected.
    click(button("Connect Notion"));
    ConnectForm* form = shown<ConnectForm>();
    ASSERT_TRUE(form);
    typeInto(form->input("token")->editor(), "secret_abc");
    typeInto(form->input("workspace")->editor(), "Studio notes");
    EXPECT_EQ(form->input("token")->editor()->echoMode(), QLineEdit::Password);
    shoot("integrations", "connect-form-light.png", 400);
    click(form->saveButton());
    ASSERT_TRUE(waitToast("Notion connected")) << toastTexts().toStdString();
    EXPECT_EQ(query("SELECT value FROM connector_values WHERE kind = 'notion' AND key = 'token'"),
              "secret_abc");
    waitForNoDialog();

    click(button("Settings Notion"));
    ASSERT_TRUE(spinUntil(
        [&] { return (form = shownChild<ConnectForm>(window)) && form->saveButton()->text() == "Save"; }));
    EXPECT_TRUE(form->input("token")->editor()->text().isEmpty());
    EXPECT_EQ(form->input("token")->editor()->placeholderText(), ConnectForm::keptPlaceholder());
    EXPECT_EQ(form->input("workspace")->editor()->text(), "Studio notes");
    shootBoth("integrations", "connect-form-kept", 400);
    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return !shownChild<ConnectForm>(window); }));
    EXPECT_EQ(query("SELECT value FROM connector_values WHERE kind = 'notion' AND key = 'token'"),
              "secret_abc");
    EXPECT_FALSE(anyDangerToast());
    waitForNoDialog();
    click(button("Disconnect Notion"));
    ASSERT_TRUE(waitToast("Notion disconnected"));
    EXPECT_EQ(query("SELECT value FROM connector_values WHERE kind = 'notion' AND key = 'token'"), "<none>");
    waitForNoDialog();

    // A web connector: a stray callback does nothing; Cancel ends the wait quietly; then the browser
    // allows it and the callback comes back through the app's scheme, once.
    click(button("Disconnect Figma"));
    ASSERT_TRUE(waitToast("Figma disconnected"));
    waitForNoDialog();
    app->receiveLink("tesquaar://connect?state=stray&code=nothing");
    QTest::qWait(200);
    EXPECT_FALSE(anyDangerToast());

    click(button("Connect Figma"));
    ASSERT_TRUE(spinUntil([&] { return !browser.opened.isEmpty(); }));
    BrowserWait* wait = shown<BrowserWait>();
    ASSERT_TRUE(wait);
    click(wait->cancelButton());
    ASSERT_TRUE(
        spinUntil([&] { return !shownChild<BrowserWait>(window) && tab->model()->authorizing().isEmpty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(model().toasts().items().isEmpty()) << toastTexts().toStdString();

    browser.opened.clear();
    click(button("Connect Figma"));
    ASSERT_TRUE(spinUntil([&] { return !browser.opened.isEmpty(); }));
    const QUrl page = browser.opened.last();
    EXPECT_EQ(page.scheme(), "http");
    EXPECT_TRUE(page.path().startsWith("/app/connect/figma"));
    ASSERT_TRUE(shown<BrowserWait>());
    shootBoth("integrations", "waiting-for-browser", 300);
    const QString callback = allowInBrowser(page);
    ASSERT_TRUE(callback.startsWith("tesquaar://connect?")) << callback.toStdString();
    app->receiveLink(callback);
    ASSERT_TRUE(waitToast("Figma connected")) << toastTexts().toStdString();
    ASSERT_TRUE(spinUntil([&] { return tab->model()->connectedOf("figma").has_value(); }));
    app->receiveLink(callback);
    QTest::qWait(300);
    EXPECT_FALSE(anyDangerToast()) << toastTexts().toStdString();
    waitForNoDialog();

    // A room of no connected chat app, allowed from the tab.
    MSwitch* lobby = button<MSwitch>("Tidwelt lobby");
    ASSERT_TRUE(lobby);
    click(lobby);
    ASSERT_TRUE(spinUntil([&] {
        return query("SELECT allowed FROM chat_rooms WHERE title = 'Tidwelt lobby' AND space = "
                     "'team-studio'") == "1";
    }));
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* s = button<MSwitch>("Tidwelt lobby");
        return s && s->isChecked();
    }));

    // The chat app's options: link the user's own account, allow a room. Without rooms the dialog is narrow:
    // the buttons go under the workspace's name, which shows whole. (The tab makes its cards anew as the
    // rooms load.)
    ConnectorCard* slack = nullptr;
    const auto slackCard = [&] {
        return spinUntil([&] {
            return (slack = shownChild<ConnectorCard>(
                        window, [](ConnectorCard* c) { return c->connector().kind == "slack"; }));
        });
    };
    ASSERT_TRUE(service->database().exec(
        "UPDATE chat_rooms SET transport = 'away' WHERE transport = 'slack' AND space = 'team-studio'"));
    ASSERT_TRUE(awaitVoid(tab->model()->loadRooms()));
    ASSERT_TRUE(slackCard());
    click(slack);
    SlackOptions* options = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (options = shown<SlackOptions>()) && options->width() > 0; }));
    ASSERT_TRUE(spinUntil([&] { return options->stacked(); }));
    TokenLabel* workspace =
        shownChild<TokenLabel>(options, [](TokenLabel* l) { return l->text() == "Studio workspace"; });
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->shownText(), "Studio workspace");
    shootBoth("integrations", "slack-options-narrow", 500);
    closeDialog();
    waitForNoDialog();
    ASSERT_TRUE(
        service->database().exec("UPDATE chat_rooms SET transport = 'slack' WHERE transport = 'away'"));
    ASSERT_TRUE(awaitVoid(tab->model()->loadRooms()));
    ASSERT_TRUE(slackCard());
    click(slack);
    ASSERT_TRUE(button<MButton>("Link my Slack"));
    shootBoth("integrations", "slack-options", 500);
    click(button<MButton>("Link my Slack"));
    ASSERT_TRUE(waitToast("Slack linked"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM slack_links WHERE space = 'team-studio'"), "1");
    // The open dialog shows what changed without being opened again.
    ASSERT_TRUE(spinUntil([&] {
        return !shownChild<MButton>(window, [](MButton* b) {
            return b->accessibleName() == "Link my Slack";
        }) && shownChild<TokenLabel>(window, [](TokenLabel* l) { return l->text() == "Linked to you"; });
    }));
    MSwitch* design = button<MSwitch>("#design");
    ASSERT_TRUE(design && !design->isChecked());
    click(design);
    ASSERT_TRUE(spinUntil([&] {
        return query("SELECT allowed FROM chat_rooms WHERE title = '#design' AND space = 'team-studio'") ==
               "1";
    }));
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* s = button<MSwitch>("#design");
        return s && s->isChecked();
    }));
    shootBoth("integrations", "slack-options-linked", 400);
    closeDialog();
    waitForNoDialog();

    // Design files: follow a board, then stop following it.
    ConnectorCard* figma = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (figma = shownChild<ConnectorCard>(
                    window, [](ConnectorCard* c) { return c->connector().kind == "figma"; }));
    }));
    click(figma);
    InputField* linkField = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (linkField = shownChild<InputField>(
                    window, [](InputField* f) { return f->accessibleName() == "Figma link"; }));
    }));
    typeInto(linkField->editor(), "https://www.figma.com/board/abc/Road-map");
    // Return pressed twice follows once.
    QTest::keyClick(linkField->editor(), Qt::Key_Return);
    QTest::keyClick(linkField->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitToast("Following Road map"));
    ASSERT_TRUE(spinUntil([&] { return linkField->editor()->text().isEmpty(); }));
    EXPECT_EQ(query("SELECT COUNT(*) FROM design_follows WHERE name = 'Road map' AND space = 'team-studio'"),
              "1");
    const auto stopButton = [&] {
        return shownChild<IconButton>(window,
                                      [](IconButton* b) { return b->label() == "Stop following Road map"; });
    };
    ASSERT_TRUE(spinUntil([&] { return stopButton() != nullptr; }));
    shootBoth("integrations", "figma-options", 400);
    click(stopButton());
    ASSERT_TRUE(waitToast("Stopped following Road map"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM design_follows WHERE name = 'Road map' AND space = 'team-studio'"),
              "0");
    closeDialog();
    waitForNoDialog();

    // The setup command goes on the clipboard as a secret, is never shown, and the project it makes is
    // announced.
    tab->model()->setWatchTimes(std::chrono::milliseconds(200), std::chrono::milliseconds(60000));
    QGuiApplication::clipboard()->setText("before");
    CliWindow* cli = shown<CliWindow>();
    ASSERT_TRUE(cli && cli->commandButton());
    click(cli->commandButton());
    ASSERT_TRUE(waitToast("Copied, good for 15 minutes")) << toastTexts().toStdString();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString command = data->text();
    EXPECT_TRUE(command.startsWith("npx tesquaar init tq_")) << command.toStdString();
    EXPECT_EQ(data->data(secretHintType), QByteArray(secretHintValue));
    const QString token = command.mid(18);
    const auto nowhereOnScreen = [&](const QString& secret) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            QString text = w->accessibleName() + w->toolTip();
            if (auto* label = qobject_cast<QLabel*>(w))
                text += label->text();
            else if (auto* token = qobject_cast<TokenLabel*>(w))
                text += token->text();
            else if (auto* edit = qobject_cast<QLineEdit*>(w))
                text += edit->text();
            if (w->isVisible() && text.contains(secret))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(nowhereOnScreen(token));
    ASSERT_TRUE(waitToast("Harbor app connected")) << toastTexts().toStdString();
    ASSERT_TRUE(button<ProjectRow>("Harbor app"));
    EXPECT_TRUE(nowhereOnScreen(token));
    // The rows reach 12 points beyond the list on every side: the first starts 12 points under the title,
    // half the part's spacing, and its highlight overhangs the title's column, whole, with the text in line.
    {
        ProjectRows* rows = shown<ProjectRows>();
        ASSERT_TRUE(rows);
        auto* part = rows->findChild<Part*>();
        ASSERT_TRUE(part && part->header());
        auto* outset = qobject_cast<Outset*>(part->content());
        ASSERT_TRUE(outset && outset->content()->layout()->count() > 0);
        QWidget* first = outset->content()->layout()->itemAt(0)->widget();
        const auto place = [&](QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        const auto row = settled([&] { return place(first); });
        ASSERT_TRUE(row);
        const QRect header = place(part->header());
        EXPECT_EQ(row->top(), header.bottom() + 1 + Spacing::xl - Spacing::md);
        EXPECT_EQ(row->left(), header.left() - Spacing::md);
        EXPECT_EQ(row->width(), part->width() + 2 * Spacing::md);
        scrollIntoView(first, first->rect());
        EXPECT_TRUE(spinUntil([&] { return first->visibleRegion().boundingRect() == first->rect(); }));
    }
    shootBoth("integrations", "setup-project-connected", 300);

    // A project by hand: its key shown once; a new key after the confirmation; renamed; removed.
    click(button("Use the API instead"));
    InputField* name = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (name = shownChild<InputField>(window,
                                              [](InputField* f) { return f->accessibleName() == "Name"; }));
    }));
    typeInto(name->editor(), "Orbit");
    click(button("Add"));
    SecretLine* keyLine = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (keyLine = shownChild<SecretLine>(window,
                                                 [](SecretLine* l) { return l->text().startsWith("tq_"); }));
    }));
    const QString firstKey = keyLine->text();
    shootBoth("integrations", "key-shown-once", 400);
    click(keyLine->button());
    ASSERT_TRUE(waitToast("The key copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(secretHintType), QByteArray(secretHintValue));
    click(button("Done"));
    waitForNoDialog();
    EXPECT_TRUE(nowhereOnScreen(firstKey)) << "the key is shown once";

    ProjectRow* orbit = button<ProjectRow>("Orbit");
    ASSERT_TRUE(orbit);
    click(orbit);
    ASSERT_TRUE(button("New key"));
    shootBoth("integrations", "project-sheet", 400);
    click(button("New key"));
    click(button("Make a new key"));
    ASSERT_TRUE(spinUntil([&] {
        return (keyLine = shownChild<SecretLine>(window, [&](SecretLine* l) {
                    return l->text().startsWith("tq_") && l->text() != firstKey;
                }));
    }));
    const QString secondKey = keyLine->text();
    click(button("Done"));
    ASSERT_TRUE(spinUntil([&] { return !tab->model()->shownKey(); }));
    EXPECT_TRUE(nowhereOnScreen(secondKey));
    InputField* rename = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (rename = shownChild<InputField>(window,
                                                [](InputField* f) { return f->accessibleName() == "Name"; }));
    }));
    typeInto(rename->editor(), "Orbit two");
    click(button("Done"));
    ASSERT_TRUE(spinUntil([&] {
        return query("SELECT COUNT(*) FROM agent_projects WHERE name = 'Orbit two' AND space = "
                     "'team-studio'") == "1";
    }));
    waitForNoDialog();
    ProjectRow* renamed = button<ProjectRow>("Orbit two");
    ASSERT_TRUE(renamed);
    click(renamed);
    click(button("Remove"));
    MButton* confirmRemove = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (confirmRemove = shownChild<MButton>(window, [](MButton* b) {
                    return b->text() == "Remove" && b->variant() == ButtonVariant::danger;
                }));
    }));
    click(confirmRemove);
    ASSERT_TRUE(waitToast("Orbit two removed"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM agent_projects WHERE name = 'Orbit two' AND space = 'team-studio'"),
              "0");
    waitForNoDialog();

    // Compact: the narrow layout in a narrow window.
    setCompact(window, true);
    window->resize(560, 820);
    // The tab lays its cards out again in one column.
    ASSERT_TRUE(spinUntil([&] {
        QSet<int> columns;
        for (ConnectorCard* card : window->findChildren<ConnectorCard*>())
            if (card->isVisible())
                columns.insert(card->x());
        return isCompact(tabView<IntegrationsTab>()) && columns.size() == 1;
    }));
    shootBoth("integrations", "integrations-compact", 600);
}

TEST_F(IntegrationsDisplay, CalendarsFromTheCalendarPlace) {
    ASSERT_TRUE(service->database().exec("DELETE FROM calendar_connections"));
    startApp();
    openFromSidebar("Calendar");
    CalendarScreen* calendar = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        calendar = shownScreen<CalendarScreen>();
        return calendar && calendar->connectButton()->isVisible();
    }));
    click(calendar->connectButton());
    CalendarsTab* tab = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (tab = tabView<CalendarsTab>()) && !tab->model()->connectors().isEmpty(); }));
    shootBoth("calendars", "calendars-empty", 500);

    click(button("Connect CalDAV"));
    ConnectForm* form = shown<ConnectForm>();
    ASSERT_TRUE(form);
    // Refused while a field is empty, the refusal naming it; the form stays open with what was typed.
    click(form->saveButton());
    ASSERT_TRUE(waitToast("CalDAV wasn't connected. Server can't be empty.")) << toastTexts().toStdString();
    typeInto(form->input("server")->editor(), "https://dav.example.com");
    click(form->saveButton());
    ASSERT_TRUE(waitToast("CalDAV wasn't connected. User name can't be empty."))
        << toastTexts().toStdString();
    EXPECT_EQ(form->input("server")->text(), "https://dav.example.com");
    EXPECT_EQ(query("SELECT COUNT(*) FROM calendar_connections"), "0");
    shootBoth("calendars", "connect-refused", 400);
    typeInto(form->input("username")->editor(), "me");
    typeInto(form->input("password")->editor(), "app-password");
    click(form->saveButton());
    ASSERT_TRUE(waitToast("CalDAV connected"));
    waitForNoDialog();

    // Switch a calendar off and on again. A pressed switch shows what was asked while it waits, busy: the
    // service's state is the switch the reload brings, ready again.
    MSwitch* shared = button<MSwitch>("Shared");
    ASSERT_TRUE(shared && shared->isChecked());
    click(shared);
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* s = button<MSwitch>("Shared");
        return s && !s->isChecked() && s->isEnabled();
    }));
    click(button<MSwitch>("Shared"));
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* s = button<MSwitch>("Shared");
        return s && s->isChecked() && s->isEnabled();
    }));

    // Where new events go.
    ASSERT_TRUE(spinUntil([&] { return tab->targetField() && tab->targetField()->isVisible(); }));
    pick(openMenuOf(tab->targetField()), "CalDAV, Home");
    ASSERT_TRUE(spinUntil([&] {
        return query("SELECT target FROM calendar_connections WHERE kind = 'caldav'") == "caldav|home";
    }));
    ASSERT_TRUE(spinUntil(
        [&] { return tab->targetField() && tab->targetField()->value().toString() == "caldav|home"; }));
    // The field is drawn whole in its row, once the row is laid out for its new value.
    SelectField* target = tab->targetField();
    ASSERT_TRUE(settled([&] { return std::pair(target->geometry(), target->parentWidget()->rect()); }));
    EXPECT_TRUE(target->parentWidget()->rect().contains(target->geometry()))
        << target->geometry().y() << "+" << target->height() << " in " << target->parentWidget()->height();
    shootBoth("calendars", "calendars-wide", 500);
    setCompact(window, true);
    window->resize(560, 820);
    ASSERT_TRUE(spinUntil([&] {
        CalendarsTab* narrow = tabView<CalendarsTab>();
        return narrow && narrow->targetField() && narrow->targetField()->isVisible() &&
               narrow->targetField()->width() == 176;
    }));
    shootBoth("calendars", "calendars-compact", 600);
    setCompact(window, false);

    // The event editor offers that calendar.
    openFromSidebar("Calendar");
    ASSERT_TRUE(spinUntil([&] { return (calendar = shownScreen<CalendarScreen>()) != nullptr; }));
    click(calendar->newButton());
    EventForm* editor = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (editor = calendar->editor()) && editor->calendarField(); }));
    // The connections come after the editor opened: it offers their calendar, and a new event goes there.
    const auto offered = [&] {
        for (const SelectOption& option : editor->calendarField()->options())
            if (option.value.toString() == "caldav|home")
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil(offered));
    ASSERT_TRUE(spinUntil([&] { return editor->calendarField()->value().toString() == "caldav|home"; }));
    EXPECT_EQ(editor->draft().calendar, "caldav|home");
    EXPECT_EQ(editor->calendarField()->currentLabel(), "Home");
    shootBoth("calendars", "event-editor-calendar", 400);
}
