/*
 * Calendar files written into a temporary folder are read by a Calendrier whose clock stands at
 * 09:30 UTC on 1 March 2026, and the tests check the meetings it lists, the reminders it schedules
 * and the copy it publishes to the app group. The fixture writes the files and the selection
 * first; a test then makes the watcher and waits for its start before reading anything. From there
 * on, changes reach the watcher through a refresh, a setter, an edited file or the advancing
 * clock. The CalendarStore tests at the end skip the watcher and parse calendar text directly, for
 * time zones and recurrences.
 */
#include "seance/Calendrier.h"
#include "FakeNotificationSink.h"
#include "client/UpcomingMeetingsStore.h"
#include "platform/NotificationCenter.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

QByteArray calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The property lines are pasted in as they are, so each has to end in its own CRLF, or END:VEVENT
// would run into the last of them.
QByteArray event(const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

class CalendrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings outlive a single test, so the selection and switches left by an earlier one
        // have to go first.
        QSettings().clear();
        QDir(dir.path()).mkpath("cals/work");
        QDir(dir.path()).mkpath("cals/home");
        // Only this folder gets a display name; the other, home, is listed under its folder name.
        write("cals/work/displayname", "Work");
        // Set around 09:30: one meeting is running, one starts in ten minutes, one lasts all day
        // and one ended a second ago. The attendees of "soon" cover the awkward forms: one name
        // with two addresses and stray spaces, a name that is itself an address, the account's own
        // address, a percent-encoded address without a name, and an attendee who has no mail
        // address at all.
        write("cals/work/a.ics",
              calendar(
                  event("under-way",
                        "DTSTART:20260301T090000Z\r\nDTEND:20260301T100000Z\r\nSUMMARY:Stand-up\r\n"
                        "LOCATION:https://ZOOM.us/j/123\r\n") +
                  event("soon", "DTSTART:20260301T094000Z\r\nDTEND:20260301T101000Z\r\nSUMMARY:Review\r\n"
                                "ATTENDEE;CN=Ana:mailto:ana@example.org\r\n"
                                "ATTENDEE;CN= Ana :mailto:ana2@example.org\r\n"
                                "ATTENDEE;CN=bob@example.org:mailto:BOB@Example.org\r\n"
                                "ORGANIZER;CN=Me Myself:mailto:me@example.org\r\n"
                                "ATTENDEE;CN=Me Myself:mailto:me@example.org\r\n"
                                "ATTENDEE:mailto:Zed%40Example.org\r\n"
                                "ATTENDEE;CN=:https://example.org/x\r\n") +
                  event("all-day",
                        "DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260302\r\nSUMMARY:Holiday\r\n") +
                  event("ended", "DTSTART:20260301T083000Z\r\nDTEND:20260301T092959Z\r\nSUMMARY:Gone\r\n")));
        // One event has no title and carries its link in the description. The other has recurred
        // daily since February at noon in Paris, so today's occurrence has to be worked out from
        // the rule.
        write("cals/work/b.ics",
              calendar(event("untitled", "DTSTART:20260301T110000Z\r\nDTEND:20260301T113000Z\r\n"
                                         "DESCRIPTION:Join at meet.google.com/abc\r\n") +
                       event("daily", "DTSTART;TZID=Europe/Paris:20260220T120000\r\nDURATION:PT30M\r\n"
                                      "RRULE:FREQ=DAILY\r\nSUMMARY:Zoom lunch\r\n")));
        // This meeting would fit the list by its time, so its absence shows that calendars outside
        // the selection are left out.
        write("cals/home/c.ics",
              calendar(event("home",
                             "DTSTART:20260301T093500Z\r\nDTEND:20260301T100000Z\r\nSUMMARY:Private\r\n")));
        // No folder is called "gone": a selected calendar that can't be found has to stay in the
        // selection without disturbing the rest.
        QSettings().setValue("seance.calendars", QStringList{"work", "gone"});
        centre = std::make_unique<NotificationCenter>(clock, &sink);
    }

    // Returns void because ASSERT_TRUE needs it; a failed open ends this function but not its
    // caller. Opening for writing truncates, so writing a name again replaces the file in place.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<Calendrier> make() {
        auto c = std::make_unique<Calendrier>(Calendrier::Dependencies{
            dir.filePath("cals"), clock, centre.get(), AppGroup(dir.filePath("group"))});
        // Written in another case than the attendee's address, so the account is recognised only
        // if case is ignored.
        c->store().setCurrentUserEmails({"ME@example.org"});
        return c;
    }

    QTemporaryDir dir;
    std::shared_ptr<test::ManualScheduler> clock =
        std::make_shared<test::ManualScheduler>(QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()));
    // Declared before the centre, which holds a pointer to it, so that the centre is destroyed
    // first.
    test::FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
};

} // namespace

TEST_F(CalendrierTest, UpcomingMeetingsOfTheChosenCalendars) {
    auto watcher = make();
    // Access and selection are known before start has read the folder.
    EXPECT_EQ(watcher->access(), Calendrier::Access::granted);
    EXPECT_EQ(watcher->selected(), QSet<QString>({"work", "gone"}));
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // Every calendar found is listed, chosen or not, while the missing "gone" doesn't appear.
    EXPECT_EQ(watcher->calendars(),
              (QList<Calendrier::Calendar>{{"home", "home", {}, false}, {"work", "Work", {}, false}}));

    const auto items = watcher->upcoming();
    QStringList uids;
    for (const auto& item : items)
        uids << item.uid;
    // Ordered by start: 09:00, 09:40, then two at 11:00. The all-day event, the one that ended at
    // 09:29:59 and the one of the unselected calendar are left out.
    EXPECT_EQ(uids, QStringList({"under-way", "soon", "untitled", "daily"}));
    // The host in the location matches in any case, and the one in the description of items[2]
    // counts as well.
    EXPECT_TRUE(items[0].looksLikeACall);
    EXPECT_FALSE(items[1].looksLikeACall);
    EXPECT_TRUE(items[2].looksLikeACall);
    EXPECT_FALSE(items[3].looksLikeACall) << "the title is not searched";
    EXPECT_EQ(items[2].title, "Untitled");
    // Paris is an hour ahead of UTC on this date, so noon there is 11:00 UTC.
    EXPECT_EQ(items[3].start, QDateTime(QDate(2026, 3, 1), QTime(11, 0), QTimeZone::utc()));
    EXPECT_EQ(items[3].end, QDateTime(QDate(2026, 3, 1), QTime(11, 30), QTimeZone::utc()));
    EXPECT_EQ(items[1].calendar, "Work");
    // Guests are names: the two Anas become one after trimming, and attendees without a real name
    // are left out.
    EXPECT_EQ(items[1].guests, QStringList({"Ana"}));
    // Invitees are told apart by address, so both Anas stay. Addresses come out decoded and in
    // lower case, a name that merely repeats the address is blank, and the account and the
    // attendee without a mail address are missing.
    EXPECT_EQ(items[1].invitees, (QList<Calendrier::Invitee>{{"Ana", "ana@example.org"},
                                                             {"Ana", "ana2@example.org"},
                                                             {"", "bob@example.org"},
                                                             {"", "zed@example.org"}}));

    EXPECT_EQ(watcher->currentMeeting()->uid, "under-way");
    // This brings the clock to 10:01, a minute after the first meeting ended and while the second,
    // 09:40 to 10:10, is running.
    clock->advance(31 * 60 * 1000);
    EXPECT_EQ(watcher->currentMeeting()->uid, "soon");

    const auto published = readUpcomingMeetings(AppGroup(dir.filePath("group")));
    // The published list still holds the meeting that has ended by now: four entries, with
    // "under-way" first.
    ASSERT_EQ(published.size(), 4);
    EXPECT_EQ(published[0].uid, "under-way");
    EXPECT_EQ(readUpcomingCalendars(AppGroup(dir.filePath("group"))), QStringList({"gone", "work"}));
}

TEST_F(CalendrierTest, RemindersFiveMinutesBeforeAndAtTheStart) {
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    QStringList pending;
    for (const auto& request : centre->pendingRequests())
        pending << request.identifier + " " + request.fireAt.toUTC().toString("HH:mm:ss");
    // Both lists are sorted, as the order in which requests are pending isn't the point here.
    pending.sort();
    const QString soon = watcher->upcoming()[1].id;
    const QString daily = watcher->upcoming()[3].id;
    const QString untitled = watcher->upcoming()[2].id;
    // Each meeting still to come has two reminders; for 09:40 they fire at 09:35 and 09:40. The
    // meeting under way has none, because both of its moments have passed.
    QStringList expected = {"seance." + soon + ".5 09:35:00",     "seance." + soon + ".go 09:40:00",
                            "seance." + untitled + ".5 10:55:00", "seance." + untitled + ".go 11:00:00",
                            "seance." + daily + ".5 10:55:00",    "seance." + daily + ".go 11:00:00"};
    expected.sort();
    EXPECT_EQ(pending, expected);
    EXPECT_EQ(centre->categories().constFirst().actions,
              (QList<NotificationAction>{{"seance.record", "Record"}}));

    QSignalSpy activated(centre.get(), &NotificationCenter::activated);
    // The clock now stands at 09:35 exactly, when the first reminder for "soon" is due and no
    // other.
    clock->advance(5 * 60 * 1000);
    test::spinUntil([&] { return !sink.shown.isEmpty(); });
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].first.content.title, "Review");
    EXPECT_EQ(sink.shown[0].first.content.body, "Starts in five minutes.");
    EXPECT_EQ(sink.shown[0].second, (QList<NotificationAction>{{"seance.record", "Record"}}));
    sink.click(1, "seance.record");
    // No notification has this number, so the click must not add a second activation.
    sink.click(99, "seance.record");
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), "seance.record");
    // The meeting's details travel with the notification, so whoever handles the click gets them
    // without a look at the list.
    const QVariantMap info = activated[0][1].toMap();
    EXPECT_EQ(info.value("uid").toString(), "soon");
    EXPECT_EQ(info.value("title").toString(), "Review");
    EXPECT_EQ(info.value("call").toBool(), false);
    EXPECT_EQ(info.value("guests").toStringList(), QStringList({"Ana"}));

    // Switched off: the next refresh withdraws them; an empty selection does too.
    QSettings().setValue("notify.reminders", false);
    ASSERT_TRUE(test::awaitVoid(watcher->refresh()));
    // Five reminders were still ahead at 09:35, the one at 09:40 and four for the meetings at
    // 11:00, so the list is empty because they were withdrawn.
    EXPECT_TRUE(centre->pendingRequests().isEmpty());
}

// With notifications refused, a refresh neither adds reminders nor withdraws those scheduled before.
TEST_F(CalendrierTest, RefusedNotificationsAddAndWithdrawNothing) {
    auto identifiers = [&] {
        QStringList ids;
        for (const auto& request : centre->pendingRequests())
            ids << request.identifier;
        ids.sort();
        return ids;
    };
    sink.authorised = false;
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // The refusal touches the reminders alone; the meetings are read and listed as usual.
    EXPECT_EQ(watcher->upcoming().size(), 4);
    EXPECT_TRUE(centre->pendingRequests().isEmpty());
    EXPECT_TRUE(centre->categories().isEmpty());

    sink.authorised = true;
    ASSERT_TRUE(test::awaitVoid(watcher->refresh()));
    const QStringList scheduled = identifiers();
    // Two reminders for each of the three meetings that haven't started.
    ASSERT_EQ(scheduled.size(), 6);

    // Two meetings go while notifications are refused again: their reminders stay, none is added.
    ASSERT_TRUE(QFile::remove(dir.filePath("cals/work/b.ics")));
    sink.authorised = false;
    ASSERT_TRUE(test::awaitVoid(watcher->refresh()));
    // The removed file held "untitled" and "daily", whose four reminders are still among those
    // compared next.
    EXPECT_EQ(watcher->upcoming().size(), 2);
    EXPECT_EQ(identifiers(), scheduled);
}

TEST_F(CalendrierTest, NoSelectionMeansNothingUpcoming) {
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // Makes sure there is something to withdraw, or the checks below would pass without proving
    // anything.
    ASSERT_FALSE(centre->pendingRequests().isEmpty());
    QSignalSpy selected(watcher.get(), &Calendrier::selectedChanged);
    watcher->setSelected({});
    // The setter returns before the list has been read again. The result of the wait isn't checked
    // here, because the next line reports a timeout.
    test::spinUntil([&] { return watcher->upcoming().isEmpty(); });
    EXPECT_TRUE(watcher->upcoming().isEmpty());
    EXPECT_TRUE(centre->pendingRequests().isEmpty());
    EXPECT_EQ(selected.size(), 1);
    // Setting the same selection again is no change and must not signal.
    watcher->setSelected({});
    EXPECT_EQ(selected.size(), 1);
    EXPECT_TRUE(readUpcomingMeetings(AppGroup(dir.filePath("group"))).isEmpty());
}

TEST_F(CalendrierTest, TheAccountIsNeverItsOwnGuest) {
    auto watcher = make();
    // Takes away the address set by the fixture, so that the account's address alone has to keep
    // the account out.
    watcher->store().setCurrentUserEmails({});
    // Known before the start, as the app state hands it over.
    watcher->setAccountEmail("Me@Example.ORG");
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // Looks the meeting up afresh on each call, since a new reading replaces the list. If it is
    // missing, the blank item has no guests and fails the check that follows.
    auto soon = [&] {
        for (const auto& item : watcher->upcoming())
            if (item.uid == "soon")
                return item;
        return Calendrier::Item{};
    };
    EXPECT_EQ(soon().guests, QStringList({"Ana"}));
    for (const auto& invitee : soon().invitees)
        EXPECT_NE(invitee.email, "me@example.org");

    // Signed out: the list is read again at once, and the attendee is a guest like any other.
    watcher->setAccountEmail("");
    ASSERT_TRUE(test::spinUntil([&] { return soon().guests.contains("Me Myself"); }));
    EXPECT_TRUE(soon().invitees.contains(Calendrier::Invitee{"Me Myself", "me@example.org"}));
}

TEST_F(CalendrierTest, ABurstOfFilesGivesFewChanges) {
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    // Attached after the start, so the first reading isn't counted.
    QSignalSpy changed(&watcher->store(), &CalendarStore::changed);
    const QDateTime first(QDate(2026, 3, 1), QTime(9, 45), QTimeZone::utc());
    for (int i = 0; i < 200; ++i) {
        // One meeting a minute from 09:45. The numbers begin at 1000 so that all have four digits
        // and their text order is also their order in time.
        const QDateTime start = first.addSecs(60 * i);
        const QByteArray uid = "burst-" + QByteArray::number(1000 + i);
        write("cals/work/" + uid + ".ics",
              calendar(event(uid, "DTSTART:" + start.toString("yyyyMMddTHHmmssZ").toLatin1() +
                                      "\r\nDURATION:PT10M\r\nSUMMARY:Sync\r\n")));
    }
    // The list stops at eight meetings: the two of the fixture and the first six of the burst.
    // Those at 11:00 are pushed out, as burst-1075 already starts then.
    const QStringList expected = {"under-way",  "soon",       "burst-1000", "burst-1001",
                                  "burst-1002", "burst-1003", "burst-1004", "burst-1005"};
    auto uids = [&] {
        QStringList list;
        for (const auto& item : watcher->upcoming())
            list << item.uid;
        return list;
    };
    // Waits for the final list, as a reading made during the burst may see only some of the files.
    ASSERT_TRUE(test::spinUntil([&] { return uids() == expected; })) << uids().join(' ').toStdString();
    // Late notices of the burst have settled.
    test::spinUntil([] { return false; }, 600);
    // Two hundred new files may cause three changes at most, so notices that come close together
    // have to be gathered into one reading.
    EXPECT_GE(changed.size(), 1);
    EXPECT_LE(changed.size(), 3);
    EXPECT_EQ(uids(), expected);

    // The new files are watched too: an edit in place is noticed.
    changed.clear();
    // The new start, 09:31, is earlier than that of "soon" at 09:40, so the meeting has to move up
    // to second place as well as change its title.
    write("cals/work/burst-1000.ics",
          calendar(event("burst-1000", "DTSTART:20260301T093100Z\r\nDURATION:PT10M\r\nSUMMARY:Moved\r\n")));
    ASSERT_TRUE(test::spinUntil([&] { return changed.size() == 1; }));
    // value(1) gives an empty string while the list is too short, and the comparison then stops
    // before upcoming()[1] is reached.
    ASSERT_TRUE(test::spinUntil(
        [&] { return uids().value(1) == "burst-1000" && watcher->upcoming()[1].title == "Moved"; }));
    test::spinUntil([] { return false; }, 400);
    // Checked again after a pause, so that a second signal for the same edit would be caught.
    EXPECT_EQ(changed.size(), 1);
}

namespace {

// Shown in UTC so that the machine's zone doesn't matter. The end has no date, so an event that
// runs past midnight can't be told from a shorter one.
QString span(const CalendarEvent& e) {
    return e.start.toUTC().toString("MM-dd HH:mm") + "/" + e.end.toUTC().toString("HH:mm");
}

const QDateTime windowFrom(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
const QDateTime windowTo(QDate(2026, 3, 10), QTime(0, 0), QTimeZone::utc());

} // namespace

TEST(CalendarStoreTest, TimeZonesOfTheFile) {
    const QByteArray ownZone = "BEGIN:VTIMEZONE\r\nTZID:%1\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                               "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // A zone nobody knows falls back to the system's, so that expectation is computed on the
    // machine instead of being written down.
    const QDateTime localTen(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::systemTimeZone());
    struct Case {
        const char* name;
        QByteArray zones;
        QByteArray tzid;
        QStringList spans;
    };
    // Ten o'clock is 04:30 UTC by the file's definition (+05:30) and 09:00 UTC by Paris or Berlin
    // time. The third case therefore shows that a definition in the file wins over the known
    // meaning of a Windows name. The template is copied each time because replace changes the
    // array it is called on.
    const Case cases[] = {
        {"the file's own zone",
         QByteArray(ownZone).replace("%1", "Nolvar Time"),
         "Nolvar Time",
         {"03-01 04:30/05:00", "03-02 04:30/05:00"}},
        {"a Windows name", "", "\"W. Europe Standard Time\"", {"03-01 09:00/09:30", "03-02 09:00/09:30"}},
        {"a Windows name the file defines",
         QByteArray(ownZone).replace("%1", "W. Europe Standard Time"),
         "\"W. Europe Standard Time\"",
         {"03-01 04:30/05:00", "03-02 04:30/05:00"}},
        {"a prefixed Olson name",
         "",
         "/freeassociation.sourceforge.net/Europe/Paris",
         {"03-01 09:00/09:30", "03-02 09:00/09:30"}},
        {"an unknown name",
         "",
         "Nowhere Standard Time",
         {localTen.toUTC().toString("MM-dd HH:mm") + "/" + localTen.addSecs(1800).toUTC().toString("HH:mm"),
          localTen.addDays(1).toUTC().toString("MM-dd HH:mm") + "/" +
              localTen.addDays(1).addSecs(1800).toUTC().toString("HH:mm")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zone name goes in exactly as given, quotes included. Two occurrences are asked for,
        // so that the zone is checked on a repeated date as well as on the start.
        const QByteArray lines = "DTSTART;TZID=" + c.tzid + ":20260301T100000\r\nDTEND;TZID=" + c.tzid +
                                 ":20260301T103000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n";
        const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + c.zones +
                               event("tz", lines) + "END:VCALENDAR\r\n";
        QStringList spans;
        for (const auto& e : CalendarStore::parseEvents(ics, "work", "Work", windowFrom, windowTo, {}))
            spans << span(e);
        EXPECT_EQ(spans, c.spans);
    }
}

TEST(CalendarStoreTest, RecurrenceRulesAndDates) {
    struct Case {
        const char* name;
        QByteArray lines;
        QStringList spans;
    };
    // Shared by all cases: an added date without a length of its own takes this hour.
    const QByteArray start = "DTSTART:20260302T100000Z\r\nDURATION:PT1H\r\n";
    // An excluded date still uses up one of COUNT: three days from 2 March less the 3rd leave the
    // 2nd and the 4th. Nine o'clock in Paris is 08:00 UTC. A weekly rule with BYMONTHDAY isn't
    // allowed by the iCalendar standard, which makes it the rule that can't be expanded.
    const Case cases[] = {
        {"a daily rule less one date",
         start + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:20260303T100000Z\r\n",
         {"03-02 10:00/11:00", "03-04 10:00/11:00"}},
        {"dates without a rule, listed with the start",
         start + "RDATE:20260305T080000Z,20260303T120000Z\r\n",
         {"03-02 10:00/11:00", "03-03 12:00/13:00", "03-05 08:00/09:00"}},
        {"a date in a zone",
         start + "RDATE;TZID=Europe/Paris:20260304T090000\r\n",
         {"03-02 10:00/11:00", "03-04 08:00/09:00"}},
        {"a period keeps its own length",
         start + "RDATE;VALUE=PERIOD:20260306T100000Z/20260306T103000Z,20260307T100000Z/PT2H\r\n",
         {"03-02 10:00/11:00", "03-06 10:00/10:30", "03-07 10:00/12:00"}},
        {"a date the rule also gives is listed once",
         start + "RRULE:FREQ=DAILY;COUNT=2\r\nRDATE:20260303T100000Z,20260309T100000Z\r\n",
         {"03-02 10:00/11:00", "03-03 10:00/11:00", "03-09 10:00/11:00"}},
        {"an excluded date",
         start + "RDATE:20260303T100000Z\r\nEXDATE:20260303T100000Z\r\n",
         {"03-02 10:00/11:00"}},
        {"a rule that cannot be expanded keeps the start and the dates",
         start + "RRULE:FREQ=WEEKLY;BYMONTHDAY=3\r\nRDATE:20260304T100000Z\r\n",
         {"03-02 10:00/11:00", "03-04 10:00/11:00"}},
        {"dates outside the window",
         start + "RDATE:20260220T100000Z,20260311T100000Z\r\n",
         {"03-02 10:00/11:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = CalendarStore::parseEvents(calendar(event("r", c.lines)), "work", "Work",
                                                       windowFrom, windowTo, {});
        QStringList spans;
        for (const auto& e : events) {
            spans << span(e);
            // Occurrences share a UID, so the start in UTC is what makes each identifier unique.
            EXPECT_EQ(e.identifier, "work/r/" + e.start.toUTC().toString(Qt::ISODate));
        }
        EXPECT_EQ(spans, c.spans);
    }

    // An occurrence of a date replaced by its own component is listed once, as replaced.
    const QByteArray moved = calendar(
        event("m", start + "RDATE:20260303T100000Z\r\n") +
        event("m", "RECURRENCE-ID:20260303T100000Z\r\nDTSTART:20260303T150000Z\r\nDURATION:PT1H\r\n"));
    QStringList spans;
    for (const auto& e : CalendarStore::parseEvents(moved, "work", "Work", windowFrom, windowTo, {}))
        spans << span(e);
    // RECURRENCE-ID names the original time, 10:00 on 3 March. That occurrence disappears and the
    // one at 15:00 takes its place.
    EXPECT_EQ(spans, QStringList({"03-02 10:00/11:00", "03-03 15:00/16:00"}));
}
