// The calendar watcher against a real evolution-data-server on a private session bus: the store's
// calendars beside the folder's, their meetings read by the folder's rules (recurrences with exceptions,
// other time zones, all-day events left out), and the store's changes followed while the watcher runs.
#include "FakeNotificationSink.h"
#include "platform/NotificationCenter.h"
#include "seance/Calendrier.h"
#include "support/Await.h"
#include "support/EdsWriter.h"
#include "support/PrivateEds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The Z is quoted as a literal, so the text itself says that the time is in UTC and needs no TZID.
QByteArray utc(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Gives the bare clock time of the zone. The text doesn't say which zone that is, so the property
// using it has to name the same one in its TZID.
QByteArray wall(const QDateTime& t, const QTimeZone& zone) {
    return t.toTimeZone(zone).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

// Returns a component without the VCALENDAR around it: the store's writer takes it like this,
// while a file in the folder needs the wrapper added.
QByteArray storeEvent(const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// A zone no system knows by name: three hours seventeen east of UTC, all year.
const QByteArray ownZone = "BEGIN:VTIMEZONE\r\nTZID:Nolvar Test Zone\r\nBEGIN:STANDARD\r\n"
                           "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0317\r\nTZOFFSETTO:+0317\r\n"
                           "END:STANDARD\r\nEND:VTIMEZONE\r\n";

// Keeps the order of the list, so comparing titles also checks the sorting.
QStringList titles(const QList<Calendrier::Item>& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.title;
    return out;
}

// Returns a copy, which stays valid when the watcher reads its calendars again.
std::optional<Calendrier::Calendar> calendarNamed(const Calendrier& watcher, const QString& title) {
    for (const auto& calendar : watcher.calendars())
        if (calendar.title == title)
            return calendar;
    return std::nullopt;
}

// The server is started once for the whole suite, so what one test leaves in the store is there
// for the next. Folder, settings, sink and notification centre are new for each test.
class DesktopCalendars : public ::testing::Test {
protected:
    // Nothing is asserted here; the outcome is left in the statics for SetUp to judge. A null eds
    // means that the server isn't installed, and an eds without a writer means that starting it or
    // connecting to it failed, for the reason kept.
    static void SetUpTestSuite() {
        if (!test::PrivateEds::installed())
            return;
        eds = new test::PrivateEds;
        const QString failed = eds->start();
        if (!failed.isEmpty()) {
            reason = failed;
            return;
        }
        try {
            writer = new test::EdsWriter;
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
    }

    static void TearDownTestSuite() {
        // The writer goes first, as it works on the server that eds runs. Both may be null after a
        // skipped or failed start, and deleting null does nothing.
        delete writer;
        writer = nullptr;
        delete eds;
        eds = nullptr;
    }

    // What isn't built or installed skips the test, but a server that is installed and fails to
    // start is an error. The order matters: without a server there is no writer either, and the
    // assertion would fail where a skip is meant.
    void SetUp() override {
        if (!EdsCalendars::built())
            GTEST_SKIP() << "built without libecal";
        if (!eds)
            GTEST_SKIP() << "evolution-data-server is not installed";
        ASSERT_TRUE(writer) << reason.toStdString();
        QSettings().clear();
        // The server runs in real time, so the scheduler does too, and the tests wait with a limit
        // instead of advancing a clock.
        centre = std::make_unique<NotificationCenter>(Scheduler::system(), &sink);
    }

    // The folder needn't exist: a test that writes nothing below cals still gets a watcher that
    // starts.
    std::unique_ptr<Calendrier> make() {
        Calendrier::Dependencies dependencies{dir.filePath("cals"), Scheduler::system(), centre.get(),
                                              AppGroup(dir.filePath("group"))};
        dependencies.desktopCalendars = true;
        return std::make_unique<Calendrier>(std::move(dependencies));
    }

    void write(const QString& name, const QByteArray& bytes) {
        // Opening a file doesn't create its directory, so that is made first.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList pendingTitles() const {
        QStringList out;
        // Each entry reads like "5 Dentist" or "go Dentist". The part after the last dot is taken
        // by counting from the end, as the meeting's id in the middle may contain dots itself.
        for (const NotificationRequest& request : centre->pendingRequests())
            out << request.identifier.section(QLatin1Char('.'), -1) + QLatin1Char(' ') +
                       request.content.title;
        return out;
    }

    static inline test::PrivateEds* eds = nullptr;
    static inline test::EdsWriter* writer = nullptr;
    static inline QString reason;
    QTemporaryDir dir;
    test::FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
};

} // namespace

TEST_F(DesktopCalendars, MeetingsOfTheStoreFollowTheFolderRulesAndItsChanges) {
    // Whole minutes, far enough ahead that every meeting gets both reminders.
    QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(30 * 60);
    // Drops seconds and milliseconds. The calendar text carries no milliseconds, so a start read
    // back would otherwise not equal t0. At least 29 minutes remain, enough for the reminder five
    // minutes before.
    t0.setTime(QTime(t0.time().hour(), t0.time().minute()));
    const QTimeZone newYork("America/New_York");
    writer->addCalendar("nolvar-work", "Work", "#e01b24");
    writer->addZone("nolvar-work", ownZone);
    // Hourly, the second one skipped and the third moved by ten minutes under another title.
    writer->addEvent("nolvar-work",
                     storeEvent("standup", "DTSTART:" + utc(t0) + "\r\nDTEND:" + utc(t0.addSecs(900)) +
                                          "\r\nSUMMARY:Stand-up\r\n"
                                          "RRULE:FREQ=HOURLY;COUNT=4\r\nEXDATE:" +
                                          utc(t0.addSecs(3600)) + "\r\n"));
    // The occurrence is named by its original time, two hours after t0, and moved to 2 h 10 min.
    // With the one at 1 h excluded, the series leaves three meetings: at 0, 2 h 10 min and 3 h.
    writer->modifyEvent(
        "nolvar-work",
        storeEvent("standup", "RECURRENCE-ID:" + utc(t0.addSecs(7200)) + "\r\nDTSTART:" + utc(t0.addSecs(7800)) +
                             "\r\nDTEND:" + utc(t0.addSecs(8700)) + "\r\nSUMMARY:Stand-up moved\r\n"),
        true);
    writer->addEvent("nolvar-work", storeEvent("ny", "DTSTART;TZID=America/New_York:" +
                                                    wall(t0.addSecs(4 * 3600 + 600), newYork) +
                                                    "\r\nDURATION:PT30M\r\nSUMMARY:New York sync\r\n"
                                                    "ATTENDEE;CN=Ana:mailto:ana@example.org\r\n"
                                                    "LOCATION:https://meet.google.com/abc\r\n"));
    // The clock time is written with a fixed offset of 3 h 17 min, the same as in the zone's
    // definition. Read by any other offset, the meeting would miss its expected start of 5 h 20
    // min after t0.
    writer->addEvent("nolvar-work",
                     storeEvent("own-zone", "DTSTART;TZID=Nolvar Test Zone:" +
                                           wall(t0.addSecs(5 * 3600 + 1200), QTimeZone(3 * 3600 + 17 * 60)) +
                                           "\r\nDURATION:PT30M\r\nSUMMARY:Far away\r\n"));
    // Today's date puts this event within reach of the list, so its absence from the expected
    // titles shows that all-day events are left out.
    const QDate today = QDateTime::currentDateTime().date();
    writer->addEvent(
        "nolvar-work",
        storeEvent("holiday",
              "DTSTART;VALUE=DATE:" + today.toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                  "\r\nDTEND;VALUE=DATE:" + today.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                  "\r\nSUMMARY:Holiday\r\n"));
    // The folder's calendar, beside the store's.
    write("cals/paper/displayname", "Paper");
    write("cals/paper/a.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" +
                                  storeEvent("paper", "DTSTART:" + utc(t0.addSecs(6 * 3600)) +
                                                     "\r\nDURATION:PT30M\r\nSUMMARY:Folder meeting\r\n") +
                                  "END:VCALENDAR\r\n");
    // Calendars of the store are chosen by their id behind "eds:", those of the folder by the
    // plain folder name.
    QSettings().setValue("seance.calendars", QStringList{"eds:nolvar-work", "paper"});

    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // In order of start after t0: 0, 2 h 10 min, 3 h, 4 h 10 min, 5 h 20 min and 6 h. The folder's
    // meeting is sorted in with the store's.
    const QStringList expected = {"Stand-up",      "Stand-up moved", "Stand-up",
                                  "New York sync", "Far away",       "Folder meeting"};
    // The store's meetings may arrive after start has finished, hence the wait. On failure the
    // message shows both the list and the store's contents, which tells a wrong reading from a
    // wrong write.
    ASSERT_TRUE(test::spinUntil([&] { return titles(watcher->upcoming()) == expected; }, 30000))
        << titles(watcher->upcoming()).join(", ").toStdString() << "\nthe store holds:\n"
        << writer->contents("nolvar-work").toStdString();
    EXPECT_EQ(watcher->access(), Calendrier::Access::granted);

    const auto work = calendarNamed(*watcher, "Work");
    ASSERT_TRUE(work);
    EXPECT_EQ(work->id, "eds:nolvar-work");
    EXPECT_EQ(work->colour, QColor("#e01b24"));
    EXPECT_TRUE(work->desktop);
    const auto paper = calendarNamed(*watcher, "Paper");
    ASSERT_TRUE(paper);
    EXPECT_FALSE(paper->desktop);

    const auto items = watcher->upcoming();
    EXPECT_EQ(items[0].start, t0);
    EXPECT_EQ(items[1].start, t0.addSecs(7800)) << "the moved occurrence";
    EXPECT_EQ(items[2].start, t0.addSecs(3 * 3600));
    EXPECT_EQ(items[3].start, t0.addSecs(4 * 3600 + 600)) << "New York's wall clock";
    EXPECT_EQ(items[3].end, t0.addSecs(4 * 3600 + 2400));
    EXPECT_EQ(items[3].calendar, "Work");
    EXPECT_EQ(items[3].guests, QStringList{"Ana"});
    EXPECT_TRUE(items[3].looksLikeACall);
    EXPECT_EQ(items[4].start, t0.addSecs(5 * 3600 + 1200)) << "the calendar's own zone";
    EXPECT_EQ(items[0].uid, "standup");
    // Both belong to one series and share its uid; the id has to differ, as the reminders are
    // named after it.
    EXPECT_NE(items[0].id, items[2].id);

    // Changed in the store: on the list and in the reminders within a few seconds.
    QElapsedTimer clock;
    clock.start();
    writer->removeEvent("nolvar-work", "standup");
    // Without the last argument used above, the whole event is replaced. It moves from 4 h 10 min
    // to ten minutes after t0 and so becomes the first on the list.
    writer->modifyEvent("nolvar-work",
                        storeEvent("ny", "DTSTART;TZID=America/New_York:" + wall(t0.addSecs(600), newYork) +
                                        "\r\nDURATION:PT30M\r\nSUMMARY:New York sync, earlier\r\n"));
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return titles(watcher->upcoming()) ==
                   QStringList({"New York sync, earlier", "Far away", "Folder meeting"});
        },
        5000))
        << titles(watcher->upcoming()).join(", ").toStdString();
    // A separate wait, because the reminders may follow the list a little later.
    ASSERT_TRUE(test::spinUntil([&] { return pendingTitles().contains("5 New York sync, earlier"); }, 5000))
        << pendingTitles().join(", ").toStdString();
    EXPECT_TRUE(pendingTitles().contains("go New York sync, earlier"));
    // Each wait above allows five seconds by itself; this holds the two together to the same
    // limit.
    EXPECT_LT(clock.elapsed(), 5000);

    // A calendar added while the watcher runs appears, and its meetings once it is chosen.
    writer->addCalendar("nolvar-home", "Home", "#33d17a");
    ASSERT_TRUE(test::spinUntil([&] { return calendarNamed(*watcher, "Home").has_value(); }, 10000));
    watcher->insertSelected("eds:nolvar-home");
    // Added after the calendar was chosen, so the meeting can only arrive as a change noticed in
    // the store.
    writer->addEvent("nolvar-home", storeEvent("dentist", "DTSTART:" + utc(t0.addSecs(7 * 3600)) +
                                                         "\r\nDURATION:PT45M\r\nSUMMARY:Dentist\r\n"));
    ASSERT_TRUE(test::spinUntil([&] { return titles(watcher->upcoming()).contains("Dentist"); }, 10000));

    // A calendar removed while the watcher runs takes its meetings along.
    writer->removeCalendar("nolvar-work");
    // The Dentist meeting, at 7 h, stays behind the folder's at 6 h: losing one calendar must
    // leave the others as they were.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return titles(watcher->upcoming()) == QStringList({"Folder meeting", "Dentist"});
        },
        10000))
        << titles(watcher->upcoming()).join(", ").toStdString();
    EXPECT_FALSE(calendarNamed(*watcher, "Work"));
    EXPECT_TRUE(calendarNamed(*watcher, "Home"));
}

TEST_F(DesktopCalendars, TheFolderCanChangeWhileTheWatcherRuns) {
    write("other/trips/displayname", "Trips");
    write("other/trips/a.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" +
              storeEvent("train", "DTSTART:" + utc(QDateTime::currentDateTimeUtc().addSecs(3600)) +
                                 "\r\nDURATION:PT30M\r\nSUMMARY:Train\r\n") +
              "END:VCALENDAR\r\n");
    // Chosen before the watcher has a folder that contains it. The selection has to survive the
    // first reading, or the meeting wouldn't show up after the switch.
    QSettings().setValue("seance.calendars", QStringList{"trips"});
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    EXPECT_FALSE(calendarNamed(*watcher, "Trips"));
    ASSERT_TRUE(test::awaitVoid(watcher->setFolder(dir.filePath("other"))));
    // The new folder is also stored in the settings, not just used by this watcher.
    EXPECT_EQ(QSettings().value("calendar.folder").toString(), dir.filePath("other"));
    EXPECT_TRUE(calendarNamed(*watcher, "Trips"));
    ASSERT_TRUE(test::spinUntil([&] { return titles(watcher->upcoming()) == QStringList{"Train"}; }));
}
