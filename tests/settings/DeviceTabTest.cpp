// The device tab: its switches and what they store, the séance controls by séance state, the calendar
// folder's calendars, the hot key's status, and open at login through an XDG autostart entry.

#include "settings/DeviceTab.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "platform/NotificationCenter.h"
#include "seance/Calendrier.h"
#include "seance/FakeNotificationSink.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "session/AppModel.h"
#include "settings/Autostart.h"
#include "settings/HotKeyStatus.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Reports the hot key as held by another app and counts the calls to show(), so a test can check
// both the row's text and what "Try it" does.
class TakenKey : public HotKeyStatus {
public:
    State state() const override { return State::taken; }
    void show() override { ++shown; }
    int shown = 0;
};

// Returns the first switch with this accessible name, or null, so a wait can use it as its
// condition. Visibility isn't asked for: these tests don't show the tab, and isVisible() is false
// below a window that isn't shown.
MSwitch* switchLabelled(QWidget* root, const QString& label) {
    for (MSwitch* s : root->findChildren<MSwitch*>())
        if (s->accessibleName() == label)
            return s;
    return nullptr;
}

// Asks isHidden() rather than isVisible(), because a row that nobody hid counts here even while
// its window isn't shown. No matching row gives an empty string.
QString subOf(QWidget* root, const QString& title) {
    for (Row* row : root->findChildren<Row*>())
        // A row being replaced is hidden until it goes.
        if (!row->isHidden() && row->titleLabel()->text() == title && row->subLabel())
            return row->subLabel()->text();
    return {};
}

// The Exec value read back as a desktop reads it (freedesktop.org's rules): the string escapes, then the
// quoting of one argument, then "%%".
QString execArgument(const QByteArray& entry) {
    // Stays empty when the entry has no Exec line, which then fails the caller's comparison; with
    // several such lines the last one counts.
    QString exec;
    for (const QString& line : QString::fromUtf8(entry).split(QLatin1Char('\n')))
        if (line.startsWith("Exec="))
            exec = line.mid(5);
    QString unescaped;
    // First pass: a backslash goes and the character after it stays, so four backslashes in the
    // file become two here and one after the second pass.
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
            unescaped += exec[++i];
        else
            unescaped += exec[i];
    }
    // A plain path stands unquoted; only "%%" is undone.
    if (!unescaped.startsWith('"'))
        return unescaped.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(unescaped.endsWith('"')) << unescaped.toStdString();
    QString argument;
    // Second pass, from 1 to size - 2, which leaves out the quotes at both ends. Here a backslash
    // keeps the next character as it stands, and "%%" gives one "%".
    for (int i = 1; i < unescaped.size() - 1; ++i) {
        if (unescaped[i] == QLatin1Char('\\'))
            argument += unescaped[++i];
        else if (unescaped[i] == QLatin1Char('%') && i + 1 < unescaped.size() - 1 && unescaped[i + 1] == '%')
            argument += unescaped[++i];
        else
            argument += unescaped[i];
    }
    return argument;
}

} // namespace

// Builds a real calendar and séance over a temporary folder, with fake audio, a fake notification
// sink and a clock set by hand. QSettings and the autostart folder outlast a test, so they are
// emptied before and after it.
class DeviceTabFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        // Tests run with Qt's test paths, so the autostart folder is a test folder too.
        QDir(QFileInfo(Autostart::entryPath()).absolutePath()).removeRecursively();
        // The folder's path may hold a plain file, as the autostart test puts one there;
        // removeRecursively() leaves that alone, so it is removed as a file.
        QFile::remove(QFileInfo(Autostart::entryPath()).absolutePath());
        QDir().mkpath(dir.filePath("calendars/work"));
        // The folder's name, "work", is the id under which a choice is stored; the text in
        // displayname, "Work", is the label the switch shows.
        QFile name(dir.filePath("calendars/work/displayname"));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write("Work");
        name.close();
        Calendrier::Dependencies deps;
        deps.folder = dir.filePath("calendars");
        deps.scheduler = clock;
        deps.notifications = &centre;
        calendar = std::make_unique<Calendrier>(deps);
        // The parts are given by position, so their order has to follow Seance::Dependencies.
        seance = std::make_unique<Seance>(Seance::Dependencies{
            audio, clock, &centre, calendar.get(), &lexicon, nullptr, dir.filePath("snapshot.json")});
    }
    void TearDown() override {
        // The séance goes before the calendar, because it was given a bare pointer to it.
        seance.reset();
        calendar.reset();
        QSettings().clear();
        QDir(QFileInfo(Autostart::entryPath()).absolutePath()).removeRecursively();
        QFile::remove(QFileInfo(Autostart::entryPath()).absolutePath());
    }

    // A second call builds the new tab and then deletes the earlier one, so a pointer from an
    // earlier call must not be used afterwards.
    DeviceTab* makeTab() {
        tab = std::make_unique<DeviceTab>(app, *seance, *calendar, hotKeys,
                                          Autostart("/opt/nolvar/bin/nolvar"));
        return tab.get();
    }

    QTemporaryDir dir;
    // Members are initialised in the order they are declared: the clock has to stand above the
    // notification centre and the app model, which are built from it.
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    FakeNotificationSink sink;
    NotificationCenter centre{clock, &sink};
    Lexicon lexicon;
    std::shared_ptr<FakeSeanceAudio> audio = std::make_shared<FakeSeanceAudio>();
    // Left empty until SetUp has written the calendar folder that it is to read.
    std::unique_ptr<Calendrier> calendar;
    std::unique_ptr<Seance> seance;
    AppModel app{clock};
    TakenKey hotKeys;
    std::unique_ptr<DeviceTab> tab;
};

TEST_F(DeviceTabFixture, SwitchesStartOnAndStoreWhatTheyChange) {
    DeviceTab* view = makeTab();
    EXPECT_TRUE(view->soundsSwitch()->isChecked());
    for (MSwitch* s : view->notificationSwitches())
        EXPECT_TRUE(s->isChecked()) << s->accessibleName().toStdString();
    view->soundsSwitch()->click();
    // The stored value is the reverse of the switch: sounds off is kept as muted = true, while the
    // notification switches store their own state.
    EXPECT_EQ(QSettings().value("chime.muted"), QVariant(true));
    switchLabelled(view, "Séance not sent")->click();
    EXPECT_EQ(QSettings().value("notify.toSend"), QVariant(false));

    view->languageField()->setValue("en-GB");
    EXPECT_EQ(seance->language(), SeanceLanguage::english);
    EXPECT_EQ(QSettings().value("seance.language"), QVariant("en-GB"));
    view->callsSwitch()->click();
    // Compared with the switch rather than with a fixed value, so the test doesn't depend on which
    // way the capture starts.
    EXPECT_EQ(seance->captureSystemAudio(), view->callsSwitch()->isChecked());

    EXPECT_EQ(subOf(view, "Ask from anywhere"), "Another app uses Ctrl+Alt+Space.");
    // Whoever holds the key, "Try it" shows the panel.
    EXPECT_TRUE(view->tryButton()->isEnabled());
    view->tryButton()->click();
    EXPECT_EQ(hotKeys.shown, 1);
    // Asked of the static function directly, since the fixture's hot key only reports the taken
    // state.
    EXPECT_EQ(HotKeyStatus::subLine(HotKeyStatus::State::notRegistered),
              "Ctrl+Alt+Space isn't set up on this computer.");

    // Reopened, the tab reads what was stored.
    DeviceTab* again = makeTab();
    // The first tab is gone by now, so these states can only come from the settings.
    EXPECT_FALSE(again->soundsSwitch()->isChecked());
    EXPECT_FALSE(switchLabelled(again, "Séance not sent")->isChecked());
}

TEST_F(DeviceTabFixture, SeanceControlsFollowTheSeance) {
    DeviceTab* view = makeTab();
    EXPECT_TRUE(view->languageField()->isEnabled());
    EXPECT_TRUE(view->callsSwitch()->isEnabled());
    // Notes typed on an idle séance: the language may change, the capture may not.
    seance->setNotes("agenda");
    // Checked with no wait in between: the controls have to follow a change of the notes at once.
    EXPECT_TRUE(view->languageField()->isEnabled());
    EXPECT_FALSE(view->callsSwitch()->isEnabled());
    seance->setNotes("");
    ASSERT_TRUE(awaitVoid(seance->start(false)));
    EXPECT_FALSE(view->languageField()->isEnabled());
    EXPECT_FALSE(view->callsSwitch()->isEnabled());
    // Ends the running séance while its clock, audio and calendar still exist.
    ASSERT_TRUE(awaitVoid(seance->teardown()));
}

TEST_F(DeviceTabFixture, CalendarsOfTheFolderAreChosenOneByOne) {
    DeviceTab* view = makeTab();
    ASSERT_EQ(calendar->access(), Calendrier::Access::granted);
    ASSERT_TRUE(awaitVoid(calendar->start()));
    // The calendar's rows come some time after start(), so the switch is waited for.
    ASSERT_TRUE(spinUntil([&] { return switchLabelled(view->calendarSection(), "Work"); }));
    switchLabelled(view->calendarSection(), "Work")->click();
    // The choice is kept by folder name, "work", and not by the label "Work".
    EXPECT_EQ(calendar->selected(), QSet<QString>{"work"});
    EXPECT_EQ(QSettings().value("seance.calendars").toStringList(), QStringList{"work"});
    // The switch is looked up again on each turn, as the section may replace its rows after a
    // click and a kept pointer could then be dead.
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* s = switchLabelled(view->calendarSection(), "Work");
        return s && s->isVisible() == view->isVisible() && s->isChecked();
    }));
}

TEST_F(DeviceTabFixture, WithoutStoreOrFolderItSaysHowToAddACalendarAndReadsAChosenFolder) {
    Calendrier::Dependencies deps;
    deps.folder = dir.filePath("missing");
    deps.scheduler = clock;
    deps.notifications = &centre;
    // A calendar of its own on a folder that doesn't exist, so the fixture's readable one plays no
    // part. The tab below is declared after it and so is destroyed first.
    Calendrier bare(deps);
    ASSERT_EQ(bare.access(), Calendrier::Access::unknown);
    ASSERT_TRUE(awaitVoid(bare.start()));
    DeviceTab view(app, *seance, bare, hotKeys, Autostart("/opt/nolvar/bin/nolvar"));
    QStringList texts;
    for (TokenLabel* label : view.calendarSection()->findChildren<TokenLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.join("\n").contains("No calendar yet. Add one in GNOME Calendar or Evolution"))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(subOf(view.calendarSection(), "Calendar folder"),
              "Not there yet. Choose a folder with one folder of .ics files per calendar.");
    ASSERT_TRUE(view.folderButton());
    EXPECT_EQ(view.folderButton()->accessibleName(), "Choose the calendar folder");

    // The chosen folder is read at once, kept for the next start, and said in one line.
    QFile ics(dir.filePath("calendars/work/a.ics"));
    // An empty file is enough: the folder's line counts .ics files, whatever is in them.
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    ics.close();
    view.setCalendarFolder(dir.filePath("calendars"));
    ASSERT_TRUE(spinUntil([&] { return switchLabelled(view.calendarSection(), "Work"); }));
    EXPECT_EQ(bare.access(), Calendrier::Access::granted);
    EXPECT_EQ(bare.store().folder(), dir.filePath("calendars"));
    EXPECT_EQ(QSettings().value("calendar.folder").toString(), dir.filePath("calendars"));
    // One of each, which checks the singular of both words.
    EXPECT_EQ(subOf(view.calendarSection(), "Calendar folder"), "1 calendar, 1 .ics file.");
    EXPECT_EQ(subOf(view.calendarSection(), "Work"), "From the folder");

    // A folder that exists but holds nothing gets another text than the missing one above.
    QDir().mkpath(dir.filePath("empty"));
    EXPECT_EQ(DeviceTab::folderLine(dir.filePath("empty")),
              "Empty. Each calendar is a folder of .ics files in it, as vdirsyncer keeps them.");
}

TEST_F(DeviceTabFixture, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
    DeviceTab* view = makeTab();
    const QString entry = Autostart::entryPath();
    EXPECT_TRUE(entry.endsWith("/autostart/nolvar.desktop"));
    EXPECT_FALSE(view->loginSwitch()->isChecked());
    view->loginSwitch()->click();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(view->loginSwitch()->isChecked());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read back through the escapes, so the test compares the path a desktop would run and not the
    // way it is written.
    EXPECT_EQ(execArgument(file.readAll()), "/opt/nolvar/bin/nolvar");
    file.close();
    view->loginSwitch()->click();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(view->loginSwitch()->isChecked());

    // A hidden entry does not count; a folder that cannot be written shows the failure and the switch off.
    ASSERT_TRUE(Autostart("/x").setEnabled(true));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(Autostart("/x").enabled());
    QFile::remove(entry);
    // rmdir() removes an empty folder only, so the entry has to be deleted first.
    QDir().rmdir(QFileInfo(entry).absolutePath());
    // A plain file in the folder's place makes the write fail whoever runs the test, whereas
    // permission bits would not stop root.
    QFile blocker(QFileInfo(entry).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    view->loginSwitch()->click();
    EXPECT_FALSE(view->loginSwitch()->isChecked());
    ASSERT_EQ(app.toasts().items().size(), 1);
    EXPECT_TRUE(app.toasts().items().front().danger);
}

TEST(AutostartEntry, TheExecLineQuotesOnlyWhatMustBeQuoted) {
    struct Case {
        QString path;
        bool quoted;
    };
    // A "%" alone calls for no quotes, as doubling it is enough: /opt/100%/nolvar is written
    // /opt/100%%/nolvar. A space or "~" does call for them, and the last path mixes quote, dollar,
    // backtick, backslash and "%u".
    for (const Case& c :
         {Case{QStringLiteral("/usr/bin/nolvar"), false}, Case{QStringLiteral("/opt/100%/nolvar"), false},
          Case{QStringLiteral("/opt/My Apps/nolvar"), true},
          Case{QStringLiteral("/home/ana/bin~/nolvar"), true},
          Case{QStringLiteral("/tmp/a\"b$HOME`id`\\c/100%u/nolvar"), true}}) {
        const QString& path = c.path;
        const QByteArray entry = Autostart::entryText(path);
        EXPECT_EQ(execArgument(entry), path);
        // A plain path is the line's first word as it stands, which is how xdg-open runs it without a
        // desktop.
        EXPECT_EQ(entry.contains("Exec=\""), c.quoted) << entry.toStdString();
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
        // No field code survives: every "%" is doubled.
        const QString exec = QString::fromUtf8(entry).section("Exec=", 1).section('\n', 0, 0);
        // Looks for a "%" with no other beside it: "100%%/" has none, while "100%u" would match at
        // "0%u".
        EXPECT_FALSE(exec.contains(QRegularExpression("(^|[^%])%[^%]"))) << exec.toStdString();
    }
}
