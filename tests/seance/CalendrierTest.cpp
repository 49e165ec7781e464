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

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

QByteArray calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

class CalendrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        QDir(dir.path()).mkpath("cals/work");
        QDir(dir.path()).mkpath("cals/home");
        write("cals/work/displayname", "Work");
        write("cals/work/a.ics",
              calendar(
                  event("under-way",
                        "DTSTART:20260301T090000Z\r\nDTEND:20260301T100000Z\r\nSUMMARY:Stand-up\r\n"
                        "LOCATION:https://ZOOM.us/j/123\r\n") +
                  event("soon", "DTSTART:20260301T094000Z\r\nDTEND:20260301T101000Z\r\nSUMMARY:Review\r\n"
                                "ATTENDEE;CN=Ana:mailto:ana@example.org\r\n"
                                "ATTENDEE;CN= Ana :mailto:ana2@example.org\r\n"
                                "ATTENDEE;CN=bob@example.org:mailto:BOB@Example.org\r\n"
                                "ATTENDEE;CN=Me Myself:mailto:me@example.org\r\n"
                                "ATTENDEE:mailto:Zed%40Example.org\r\n"
                                "ATTENDEE;CN=:https://example.org/x\r\n") +
                  event("all-day",
                        "DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260302\r\nSUMMARY:Holiday\r\n") +
                  event("ended", "DTSTART:20260301T083000Z\r\nDTEND:20260301T092959Z\r\nSUMMARY:Gone\r\n")));
        write("cals/work/b.ics",
              calendar(event("untitled", "DTSTART:20260301T110000Z\r\nDTEND:20260301T113000Z\r\n"
                                         "DESCRIPTION:Join at meet.google.com/abc\r\n") +
                       event("daily", "DTSTART;TZID=Europe/Paris:20260220T120000\r\nDURATION:PT30M\r\n"
                                      "RRULE:FREQ=DAILY\r\nSUMMARY:Zoom lunch\r\n")));
        write("cals/home/c.ics",
              calendar(event("home",
                             "DTSTART:20260301T093500Z\r\nDTEND:20260301T100000Z\r\nSUMMARY:Private\r\n")));
        QSettings().setValue("seance.calendars", QStringList{"work", "gone"});
        centre = std::make_unique<NotificationCenter>(clock, &sink);
    }

    void write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<Calendrier> make() {
        auto c = std::make_unique<Calendrier>(Calendrier::Dependencies{
            dir.filePath("cals"), clock, centre.get(), AppGroup(dir.filePath("group"))});
        c->store().setCurrentUserEmails({"ME@example.org"});
        return c;
    }

    QTemporaryDir dir;
    std::shared_ptr<test::ManualScheduler> clock =
        std::make_shared<test::ManualScheduler>(QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()));
    test::FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
};

} // namespace

TEST_F(CalendrierTest, UpcomingMeetingsOfTheChosenCalendars) {
    auto watcher = make();
    EXPECT_EQ(watcher->access(), Calendrier::Access::granted);
    EXPECT_EQ(watcher->selected(), QSet<QString>({"work", "gone"}));
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    EXPECT_EQ(watcher->calendars(), (QList<Calendrier::Calendar>{{"home", "home"}, {"work", "Work"}}));

    const auto items = watcher->upcoming();
    QStringList uids;
    for (const auto& item : items)
        uids << item.uid;
    EXPECT_EQ(uids, QStringList({"under-way", "soon", "untitled", "daily"}));
    EXPECT_TRUE(items[0].looksLikeACall);
    EXPECT_FALSE(items[1].looksLikeACall);
    EXPECT_TRUE(items[2].looksLikeACall);
    EXPECT_FALSE(items[3].looksLikeACall) << "the title is not searched";
    EXPECT_EQ(items[2].title, "Untitled");
    EXPECT_EQ(items[3].start, QDateTime(QDate(2026, 3, 1), QTime(11, 0), QTimeZone::utc()));
    EXPECT_EQ(items[3].end, QDateTime(QDate(2026, 3, 1), QTime(11, 30), QTimeZone::utc()));
    EXPECT_EQ(items[1].calendar, "Work");
    EXPECT_EQ(items[1].guests, QStringList({"Ana"}));
    EXPECT_EQ(items[1].invitees, (QList<Calendrier::Invitee>{{"Ana", "ana@example.org"},
                                                             {"Ana", "ana2@example.org"},
                                                             {"", "bob@example.org"},
                                                             {"", "zed@example.org"}}));

    EXPECT_EQ(watcher->currentMeeting()->uid, "under-way");
    clock->advance(31 * 60 * 1000);
    EXPECT_EQ(watcher->currentMeeting()->uid, "soon");

    const auto published = readUpcomingMeetings(AppGroup(dir.filePath("group")));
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
    pending.sort();
    const QString soon = watcher->upcoming()[1].id;
    const QString daily = watcher->upcoming()[3].id;
    const QString untitled = watcher->upcoming()[2].id;
    QStringList expected = {"seance." + soon + ".5 09:35:00",     "seance." + soon + ".go 09:40:00",
                            "seance." + untitled + ".5 10:55:00", "seance." + untitled + ".go 11:00:00",
                            "seance." + daily + ".5 10:55:00",    "seance." + daily + ".go 11:00:00"};
    expected.sort();
    EXPECT_EQ(pending, expected);
    EXPECT_EQ(centre->categories().constFirst().actions,
              (QList<NotificationAction>{{"seance.record", "Record"}}));

    QSignalSpy activated(centre.get(), &NotificationCenter::activated);
    clock->advance(5 * 60 * 1000);
    test::spinUntil([&] { return !sink.shown.isEmpty(); });
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].first.content.title, "Review");
    EXPECT_EQ(sink.shown[0].first.content.body, "Starts in five minutes.");
    EXPECT_EQ(sink.shown[0].second, (QList<NotificationAction>{{"seance.record", "Record"}}));
    sink.click(1, "seance.record");
    sink.click(99, "seance.record");
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), "seance.record");
    const QVariantMap info = activated[0][1].toMap();
    EXPECT_EQ(info.value("uid").toString(), "soon");
    EXPECT_EQ(info.value("title").toString(), "Review");
    EXPECT_EQ(info.value("call").toBool(), false);
    EXPECT_EQ(info.value("guests").toStringList(), QStringList({"Ana"}));

    // Switched off: the next refresh withdraws them; an empty selection does too.
    QSettings().setValue("notify.reminders", false);
    ASSERT_TRUE(test::awaitVoid(watcher->refresh()));
    EXPECT_TRUE(centre->pendingRequests().isEmpty());
}

TEST_F(CalendrierTest, NoSelectionMeansNothingUpcoming) {
    auto watcher = make();
    ASSERT_TRUE(test::awaitVoid(watcher->start()));
    ASSERT_FALSE(centre->pendingRequests().isEmpty());
    QSignalSpy selected(watcher.get(), &Calendrier::selectedChanged);
    watcher->setSelected({});
    test::spinUntil([&] { return watcher->upcoming().isEmpty(); });
    EXPECT_TRUE(watcher->upcoming().isEmpty());
    EXPECT_TRUE(centre->pendingRequests().isEmpty());
    EXPECT_EQ(selected.size(), 1);
    watcher->setSelected({});
    EXPECT_EQ(selected.size(), 1);
    EXPECT_TRUE(readUpcomingMeetings(AppGroup(dir.filePath("group"))).isEmpty());
}
