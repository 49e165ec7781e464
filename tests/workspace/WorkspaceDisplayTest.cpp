// The space tabs as a person uses them in the app's real main window on a real X server, against the real
// nolvar-service (its routes and SQLite state, in process): the workspace renamed, its handle, zone and logo
// changed, a member added, made an owner and removed, the workspace left; the assistant's three texts, its
// length and a switch that stays on; a word and a correction added and removed; the daily report switched
// on, its hour and a new "#daily" channel picked and today's preview seen. Every tab is shot in light and
// dark, wide and compact.

#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Part.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "design/TokenLabel.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "settings/SettingsScreen.h"
#include "settings/kit/PictureField.h"
#include "settings/kit/ZoneField.h"
#include "settings/model/SpaceSettings.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/MenuPick.h"
#include "workspace/DictionaryTab.h"
#include "workspace/HandleField.h"
#include "workspace/LeavePart.h"
#include "workspace/MembersPart.h"
#include "workspace/NolvarTab.h"
#include "workspace/OverviewCard.h"
#include "workspace/ReportTab.h"
#include "workspace/TextCard.h"
#include "workspace/WorkspaceTab.h"
#include "workspace/model/MembersModel.h"
#include "workspace/model/ReportModel.h"
#include "workspace/model/SpaceDictionary.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

// Drives the settings tabs of one team workspace through real clicks and keys, then checks each
// change on the widgets and often in the service's SQLite rows too. SetUp writes the workspace,
// its members and its Slack link straight into the database before the app starts, so the app's
// first load already finds them. Each test opens one tab by link, acts, and polls until the change
// has landed. Saves and reloads are asynchronous and may replace widgets, so a pointer kept across
// one can go stale; most steps therefore ask the tab again.
class WorkspaceDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        // These rows go in past the service's routes, so nothing checks or completes them:
        // whatever a route would have added has to be written here too.
        auto& db = service->database();
        // The team workspace is the account's current one, with a second member and Slack linked.
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                    "'studio', 'team')"));
        // The account 'local' is not inserted here; it must exist already, and the update further
        // down relies on that too.
        ASSERT_TRUE(db.exec(
            "INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES ('bea', "
                            "'bea@studio.example', 'Bea Moreau', 'team-studio')"));
        ASSERT_TRUE(
            db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'bea', 'owner')"));
        // Both members hold the role 'owner'. This row is what sets Bea apart as founder, and so
        // why her row has no role picker.
        ASSERT_TRUE(
            db.exec("INSERT INTO workspace_founders (workspace, account) VALUES ('team-studio', 'bea')"));
        // SQLite works out the time as three hours before now, in UTC, so "seen 3 h ago" holds on
        // whatever day the test runs.
        ASSERT_TRUE(db.exec("INSERT INTO account_presence (account, last_seen_at, time_zone) VALUES ('bea', "
                            "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-3 hours'), 'America/New_York')"));
        ASSERT_TRUE(db.exec(
            "INSERT INTO connections (kind, account, space) VALUES ('slack', 'local', 'team-studio')"));
        // Only 'general' exists at the start, which leaves "#daily" for the report test to create.
        ASSERT_TRUE(
            db.exec("INSERT INTO report_channels (space, id, name) VALUES ('team-studio', 'C1', 'general')"));
        // Has to come before startApp, so that the app signs in with the team workspace as its
        // current one.
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    SettingsScreen* screen() const { return shownScreen<SettingsScreen>(); }
    // Gives null while another screen or a tab of another type is shown, so a caller can poll it
    // until the wanted tab is there.
    template <typename T> T* tabView() const {
        SettingsScreen* shown = screen();
        return shown ? qobject_cast<T*>(shown->tabView()) : nullptr;
    }
    // Uses EXPECT because a fatal ASSERT can't return from a function that gives a value. On
    // failure the result is null, so each caller asserts the pointer before using it.
    template <typename T> T* open(const QString& key) {
        EXPECT_TRUE(model().openLink("tesquaar://settings?tab=" + key));
        T* tab = nullptr;
        // The assignment inside the condition keeps the tab found by the last poll.
        EXPECT_TRUE(spinUntil([&] { return (tab = tabView<T>()); }));
        return tab;
    }
    // Selecting everything first makes the keys replace the old text, so the box ends up holding
    // exactly the given text.
    void typeText(QTextEdit* edit, const QString& text) {
        click(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Light and dark, wide and then compact (a narrow window), back to wide after.
    void shootTab(const QString& name) {
        waitForNoDialog();
        QTest::qWait(600);
        shootBoth("workspace", name + "-wide");
        // As narrow as the window goes.
        const int narrow = window->minimumWidth();
        // The compact flag is set by hand next to the resize, and both are undone at the end, so
        // the test goes on in the wide window it started with.
        window->resize(narrow, 900);
        setCompact(window, true);
        ASSERT_TRUE(laidOutAt(narrow));
        shootBoth("workspace", name + "-compact");
        setCompact(window, false);
        window->resize(1280, 900);
        ASSERT_TRUE(laidOutAt(1280));
    }
    // Whether the window has taken this width and the tab shown has been laid out for it.
    bool laidOutAt(int width) {
        // A resize on X is not done when the call returns. This waits first for the window's
        // width, then for the tab's geometry to stop changing; a picture taken between the two
        // would show a half-finished layout.
        return spinUntil([&] { return window->width() == width; }) &&
               settled([&] {
                   QWidget* tab = screen() ? screen()->tabView() : nullptr;
                   return tab ? tab->geometry() : QRect();
               }).has_value();
    }
    // Values are stored as JSON text, so a string comes back with its quotes: the hour 7 reads as
    // "\"7\"", not "7".
    std::string setting(const std::string& key) {
        return query("SELECT value FROM space_settings WHERE space = 'team-studio' AND key = '" + key + "'");
    }
};

// The steps build on each other: the new name given first is the one the leaving toast must carry,
// and the member count goes from two to three and back before the account leaves.
TEST_F(WorkspaceDisplay, TheWorkspaceIsRenamedItsMembersChangedAndLeft) {
    auto* tab = open<WorkspaceTab>("workspace");
    ASSERT_TRUE(tab);
    OverviewCard* card = tab->overview();
    MembersPart* members = tab->members();
    // The card and the member rows fill in after the tab opens, and the save button may be null
    // until then, so it is checked before anything is read.
    ASSERT_TRUE(
        spinUntil([&] { return card->isVisible() && card->saveButton() && members->rows().size() == 2; }));
    EXPECT_EQ(card->nameField()->text(), "Studio");
    EXPECT_EQ(card->handleField()->text(), "studio");
    EXPECT_FALSE(card->saveButton()->isEnabled());
    // Bea is the founder: a badge, never a picker; her local time is New York's.
    EXPECT_EQ(members->rows()[0]->titleLabel()->text(), "Bea Moreau");
    // Only the text after the clock time is compared, since the time itself depends on when the
    // test runs.
    EXPECT_TRUE(members->rows()[0]->subLabel()->text().contains(" local time · seen 3 h ago"))
        << members->rows()[0]->subLabel()->text().toStdString();
    EXPECT_FALSE(members->rows()[0]->findChild<SelectField*>());
    shootTab("workspace");

    typeInto(card->nameField()->editor(), "Studio North");
    QLineEdit* handle = card->handleField()->editor();
    click(handle);
    handle->selectAll();
    // The field rewrites what is typed: capitals become small letters, and the space and the "!"
    // each become a hyphen. "Studio North!" thus gives "studio-north-", and the last hyphen is
    // kept and saved.
    QTest::keyClicks(handle, "Studio North!");
    EXPECT_EQ(card->handleField()->text(), "studio-north-");
    // The zone menu lists every zone of the system; the choice is made on the field itself.
    card->zoneField()->setValue("America/New_York");
    ASSERT_TRUE(card->saveButton()->isEnabled());
    click(card->saveButton());
    ASSERT_TRUE(spinUntil([&] { return hasToast("Saved"); }, 10000));
    EXPECT_EQ(query("SELECT name || ' ' || handle FROM workspaces WHERE id = 'team-studio'"),
              "Studio North studio-north-");
    EXPECT_EQ(setting("timezone"), "\"America/New_York\"");
    // Once the saved values are back in the card there is nothing left to save, so the button goes
    // off again. The app model's own profile must carry the new name as well.
    ASSERT_TRUE(spinUntil([&] { return !card->saveButton()->isEnabled(); }));
    EXPECT_EQ(model().me()->workspace.name, "Studio North");

    // A logo, picked in the file dialog.
    QImage logo(300, 300, QImage::Format_RGB32);
    logo.fill(QColor("#0F766E"));
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved. The square is centred: 80 + 140 + 80 = 300.
    QPainter(&logo).fillRect(80, 80, 140, 140, QColor("#FDE68A"));
    const QString path = QDir(QDir::tempPath()).filePath("nolvar-workspace-logo.png");
    ASSERT_TRUE(logo.save(path));
    click(card->pictureField()->changeButton());
    QFileDialog* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = card->pictureField()->picker()) && picker->isVisible(); }));
    picker->selectFile(path);
    // QFileDialog declares accept() protected, while QDialog has it public. The cast gets past
    // that, and the virtual call still runs the file dialog's own version, which hands over the
    // selected file.
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spinUntil([&] { return hasToast("Picture saved"); }, 10000));
    EXPECT_EQ(query("SELECT what FROM media WHERE owner = 'space:team-studio'"), "logo");
    ASSERT_TRUE(spinUntil([&] { return card->pictureField() && card->pictureField()->removeButton(); }));

    // Someone added by e-mail, made an owner, then removed.
    MButton* addSomeone = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (addSomeone =
                    shownChild<MButton>(members, [](MButton* b) { return b->text() == "Add someone"; }));
    }));
    click(addSomeone);
    ASSERT_TRUE(
        spinUntil([&] { return members->addDialog()->isPresented() && members->emailField()->isVisible(); }));
    // The spaces around the address are there on purpose: the field must give it back without
    // them.
    typeInto(members->emailField()->editor(), " cy@studio.example ");
    typeInto(members->nameField()->editor(), "Cy Park");
    EXPECT_EQ(members->emailField()->text(), "cy@studio.example");
    click(members->addButton());
    ASSERT_TRUE(spinUntil([&] { return hasToast("Added. They sign in with their email."); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return members->rows().size() == 3; }));
    waitForNoDialog();
    shootTab("workspace-members");

    Row* cy = nullptr;
    for (Row* row : members->rows())
        if (row->titleLabel()->text() == "Cy Park")
            cy = row;
    ASSERT_TRUE(cy);
    pick(openMenuOf(cy->findChild<SelectField*>()), "Owner");
    // The account is found by its e-mail because the service chose its id when the member was
    // added.
    ASSERT_TRUE(spinUntil([&] {
        return query("SELECT m.role FROM members m JOIN accounts a ON a.id = m.account WHERE a.email = "
                     "'cy@studio.example'") == "owner";
    }));
    // The role change can rebuild the rows, so the old pointer is not trusted. Each poll looks the
    // row up by name and sets cy again, which makes the click below land on the row now standing.
    ASSERT_TRUE(spinUntil([&] {
        for (Row* row : members->rows())
            if (row->titleLabel()->text() == "Cy Park")
                return (cy = row) && row->findChild<SelectField*>() &&
                       row->findChild<SelectField*>()->value().toString() == "owner";
        // No such row yet, as can happen between two builds of the list: keep polling.
        return false;
    }));
    click(cy->findChild<IconButton*>());
    ASSERT_TRUE(spinUntil([&] { return members->rows().size() == 2; }));
    EXPECT_EQ(query("SELECT COUNT(*) FROM members WHERE workspace = 'team-studio'"), "2");

    // Leaving the current workspace lands in the personal space, on the account tab.
    click(tab->leavePart()->leaveButton());
    ASSERT_TRUE(
        spinUntil([&] { return tab->leavePart()->dialog() && tab->leavePart()->dialog()->isPresented(); }));
    click(tab->leavePart()->confirmButton());
    // The toast names the workspace as renamed above, not "Studio".
    ASSERT_TRUE(spinUntil([&] { return hasToast("You left Studio North"); }, 10000))
        << toastTexts().toStdString();
    EXPECT_EQ(model().place(), Place::settings("account"));
    EXPECT_EQ(model().me()->workspace.id, model().me()->personal);
    EXPECT_EQ(query("SELECT COUNT(*) FROM members WHERE workspace = 'team-studio' AND account = 'local'"),
              "0");
}

// Saves the three cards one after another. The list of texts must stay in the order of the tab's
// cards, as both are read with the same index.
TEST_F(WorkspaceDisplay, TheAssistantsTextsLengthAndASwitchThatStaysOn) {
    auto* tab = open<NolvarTab>("nolvar");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil(
        [&] { return tab->cards().size() == 3 && tab->switches().size() == 3 && tab->routines(); }));
    const QList<std::pair<QString, std::string>> texts = {
        {"We make films.", "about"}, {"Warm, brief.", "voice"}, {"Name the client.", "summariesBrief"}};
    // The text box that takes the keys carries its card's title for a screen reader.
    const QStringList names{"About", "His voice", "What the summaries should know"};
    for (int i = 0; i < 3; ++i) {
        TextCard* card = tab->cards()[i];
        typeText(card->area()->editor(), texts[i].first);
        EXPECT_TRUE(card->area()->editor()->accessibleName().startsWith(names[i]))
            << i << ": " << card->area()->editor()->accessibleName().toStdString();
        ASSERT_TRUE(card->saveButton()->isEnabled());
        click(card->saveButton());
        // Wrapping the text in quotes is enough to match the stored JSON because none of these
        // texts holds a character that JSON escapes.
        ASSERT_TRUE(spinUntil(
            [&] { return setting(texts[i].second) == "\"" + texts[i].first.toStdString() + "\""; }, 10000));
        ASSERT_TRUE(spinUntil([&] { return hasToast("Saved"); }, 10000));
        // Waits for the card to settle before the next one is typed into, and asks the tab for it
        // again in case the save rebuilt it.
        ASSERT_TRUE(spinUntil([&] { return !tab->cards()[i]->saveButton()->isEnabled(); }));
    }
    pick(openMenuOf(tab->lengthField()), "Detailed");
    ASSERT_TRUE(spinUntil([&] { return tab->lengthField()->value().toString() == "detailed"; }, 10000));
    EXPECT_EQ(setting("answerLength"), "\"detailed\"");

    // This pointer serves only up to the first click; after that the switch is read from the tab
    // again.
    MSwitch* openai = tab->switches()[1];
    EXPECT_FALSE(openai->isChecked());
    click(openai);
    ASSERT_TRUE(spinUntil([&] { return setting("openai") == "\"\""; }, 10000));
    // Read back after the reload: the switch turned on is on.
    ASSERT_TRUE(spinUntil([&] { return tab->switches()[1]->isChecked(); }, 10000));
    // The wait gives a late reload time to arrive. Without it the check could pass just before the
    // switch flipped back.
    QTest::qWait(300);
    EXPECT_TRUE(tab->switches()[1]->isChecked());
    click(tab->switches()[1]);
    // Stored value and switch are polled together, since the view can follow the save a moment
    // later.
    ASSERT_TRUE(
        spinUntil([&] { return setting("openai") == "\"off\"" && !tab->switches()[1]->isChecked(); }, 10000));
    shootTab("nolvar");
}

// Covers both ways to add a word, the Return key and the button, and waits for each count before
// the next step so that entries land in a known order.
TEST_F(WorkspaceDisplay, AWordAndACorrectionAreAddedAndRemoved) {
    auto* tab = open<DictionaryTab>("dictionary");
    ASSERT_TRUE(tab);
    typeInto(tab->wordField()->editor(), "Tesquaar");
    QTest::keyClick(tab->wordField()->editor(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return tab->wordRemovers().size() == 1; }, 10000));
    typeInto(tab->wordField()->editor(), "Oslo");
    click(tab->addWordButton());
    ASSERT_TRUE(spinUntil([&] { return tab->wordRemovers().size() == 2; }, 10000));
    typeInto(tab->heardField()->editor(), "tess car");
    typeInto(tab->meantField()->editor(), "Tesquaar");
    click(tab->addCorrectionButton());
    ASSERT_TRUE(spinUntil([&] { return tab->correctionRemovers().size() == 1; }, 10000));
    // Words and corrections share one table: two words and one correction make three rows.
    EXPECT_EQ(query("SELECT COUNT(*) FROM space_lexicon WHERE space = 'team-studio'"), "3");
    EXPECT_EQ(query("SELECT COUNT(*) FROM lexicon_words"), "0") << "the device's vocabulary is left alone";
    shootTab("dictionary");

    // Index 1 is the word added second, "Oslo". With the correction gone too, only "Tesquaar" may
    // be left, and the last query would give another text if the wrong entry had been removed.
    click(tab->wordRemovers()[1]);
    ASSERT_TRUE(spinUntil([&] { return tab->wordRemovers().size() == 1; }, 10000));
    click(tab->correctionRemovers()[0]);
    ASSERT_TRUE(spinUntil([&] { return tab->correctionRemovers().isEmpty(); }, 10000));
    EXPECT_EQ(query("SELECT heard FROM space_lexicon WHERE space = 'team-studio'"), "Tesquaar");
}

// Each setting is awaited in the database and then on its widget, because the reload after a save
// can replace the fields the next step uses.
TEST_F(WorkspaceDisplay, TheDailyReportIsSwitchedOnTimedSentToDailyAndPreviewed) {
    auto* tab = open<ReportTab>("report");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] { return tab->sendSwitch() && tab->channelField(); }, 10000));
    EXPECT_FALSE(tab->sendSwitch()->isChecked());
    // The settings rows reach 12 points into their part's margin at the top and at the bottom. Read anew
    // at each step: a reload rebuilds them.
    const auto ancestor = [](QWidget* inside, auto isOne) {
        while (inside && !isOne(inside))
            inside = inside->parentWidget();
        return inside;
    };
    EXPECT_TRUE(spinUntil([&] {
        if (!tab->sendSwitch() || !tab->channelField())
            return false;
        QWidget* first = ancestor(tab->sendSwitch(), [](QWidget* w) { return qobject_cast<Row*>(w); });
        QWidget* last = ancestor(tab->channelField(), [](QWidget* w) { return qobject_cast<Row*>(w); });
        auto* part = qobject_cast<Part*>(ancestor(first, [](QWidget* w) { return qobject_cast<Part*>(w); }));
        if (!first || !last || !part)
            return false;
        QWidget* content = part->content();
        // Both edges are measured in the content's coordinates: the first row starts at y = -12,
        // and with content 200 high the last row ends at 212.
        return first->mapTo(content, QPoint()).y() == -12 &&
               last->mapTo(content, QPoint(0, last->height())).y() == content->height() + 12;
    }));
    click(tab->sendSwitch());
    ASSERT_TRUE(spinUntil([&] { return setting("reportOn") == "\"1\""; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return tab->sendSwitch() && tab->sendSwitch()->isChecked(); }, 10000));
    // Unlike the assistant's text cards, the switch saves without a toast.
    EXPECT_FALSE(hasToast("Saved"));

    // The menu's label and the stored value differ: "07:00" is kept as "7", with no leading zero.
    pick(openMenuOf(tab->hourField()), "07:00");
    ASSERT_TRUE(spinUntil([&] { return setting("reportHour") == "\"7\""; }, 10000));
    ASSERT_TRUE(
        spinUntil([&] { return tab->hourField() && tab->hourField()->value().toString() == "7"; }, 10000));

    ASSERT_TRUE(spinUntil([&] { return tab->channelField() && tab->channelField()->isEnabled(); }));
    // One pick does two things: it creates the channel, hence the single 'daily' row, and makes it
    // the report's target, hence the field's new label.
    pick(openMenuOf(tab->channelField()), "New channel, #daily");
    ASSERT_TRUE(spinUntil([&] { return hasToast("The report goes to #daily"); }, 10000));
    EXPECT_EQ(query("SELECT COUNT(*) FROM report_channels WHERE space = 'team-studio' AND name = 'daily'"),
              "1");
    ASSERT_TRUE(spinUntil(
        [&] { return tab->channelField() && tab->channelField()->currentLabel() == "#daily"; }, 10000));

    // The rows are laid anew once the channel's reload lands: the button clicked is the one standing then.
    ASSERT_TRUE(spinUntil([&] { return tab->previewButton() && tab->previewButton()->isVisible(); }, 10000));
    click(tab->previewButton());
    // The preview reaches the model first. The button's change to "Again" shows that the tab has
    // drawn it, and only then is the box searched for labels.
    ASSERT_TRUE(spinUntil([&] { return tab->model()->preview().has_value(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return tab->previewButton() && tab->previewButton()->text() == "Again"; }));
    EXPECT_FALSE(tab->previewBox()->findChildren<QLabel*>().isEmpty());
    waitForNoDialog();
    shootTab("report");
}

// The daily report opened before the integrations ever were finds the Slack connection the space starts
// with: no "Needs Slack.", and the channel to send to.
TEST_F(WorkspaceDisplay, TheDailyReportFindsSlackBeforeTheIntegrationsAreOpened) {
    // Only the connections the space starts with.
    ASSERT_TRUE(service->database().exec("DELETE FROM connections WHERE space = 'team-studio'"));
    // The report is the first tab this test opens, so no earlier step can have loaded the
    // connections for it.
    auto* tab = open<ReportTab>("report");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(spinUntil([&] { return tab->sendSwitch() && tab->sendSwitch()->isVisible(); }, 10000));
    EXPECT_TRUE(spinUntil([&] { return tab->channelField() && tab->channelField()->isVisible(); }, 10000));
    QStringList subs;
    // Hidden rows are left out, and so are rows without a sub label, whose pointer is null.
    for (Row* row : tab->findChildren<Row*>())
        if (row->isVisible() && row->subLabel())
            subs << row->subLabel()->text();
    // A string list compares whole entries, so this looks for a row whose sub label is exactly
    // "Needs Slack."; on failure the texts found are printed.
    EXPECT_FALSE(subs.contains("Needs Slack.")) << subs.join(u'|').toStdString();
    shootBoth("workspace", "report-before-integrations");
}
