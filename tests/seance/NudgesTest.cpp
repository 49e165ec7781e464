/*
 * Checks how the still-listening and not-sent nudges become pending requests in a real
 * notification centre, and how their switches in the settings suppress or withdraw them. No test
 * moves the manual clock, so a delay can be compared to the second. Scheduling needs turns of the
 * event loop: a test calls a nudge function, settles, then looks the request up by its identifier.
 */
#include "seance/Nudges.h"
#include "FakeNotificationSink.h"
#include "platform/NotificationCenter.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class NudgesTest : public ::testing::Test {
protected:
    // Settings outlast the process: clearing first drops what an interrupted run left, and
    // clearing afterwards keeps a switch from reaching the next test.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    std::optional<NotificationRequest> pending(const QString& identifier) const {
        for (const auto& request : centre.pendingRequests())
            if (request.identifier == identifier)
                return request;
        return std::nullopt;
    }
    // Lets the centre's authorisation and adds run.
    static void settle() {
        // A fixed number of rounds rather than a wait for a request, since some checks expect none
        // to appear.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<test::ManualScheduler> clock =
        std::make_shared<test::ManualScheduler>(QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
    test::FakeNotificationSink sink;
    NotificationCenter centre{clock, &sink};
};

} // namespace

// Each nudge: its title, its delay and its switch as the settings file holds it.
TEST_F(NudgesTest, EachNudgeTakesItsTitleDelayAndSwitch) {
    struct Case {
        const char* name;
        NotifyKind kind;
        QString title;
        // Seconds from now to the end of the current meeting; none without one (still listening only).
        std::optional<int> meetingEnd;
        // What the switch holds; nothing stored when invalid.
        QVariant stored;
        // The nudge's title and seconds to its time; no nudge when none.
        std::optional<QString> shownTitle;
        int delay = 0;
    };
    const QString listening = QStringLiteral("nudge.listening");
    // With a meeting, the still-listening delay is the seconds to its end plus 600, but at least
    // 60: 1800 gives 2400, -541 gives 59 and so 60, -7200 gives -6600 and so 60. Without one it is
    // 5400; the not-sent rows expect 1800 whatever the title.
    const Case cases[] = {
        {"no meeting: an hour and a half",
         NotifyKind::stillListening,
         "Stand-up",
         std::nullopt,
         {},
         "Stand-up",
         5400},
        {"ten minutes after the meeting", NotifyKind::stillListening, "Stand-up", 1800, {}, "Stand-up", 2400},
        {"due in 59 s: not sooner than 60 s",
         NotifyKind::stillListening,
         "Stand-up",
         -541,
         {},
         "Stand-up",
         60},
        {"a meeting long over: 60 s", NotifyKind::stillListening, "Stand-up", -7200, {}, "Stand-up", 60},
        {"a blank title reads Séance", NotifyKind::toSend, " \t\n ", std::nullopt, {}, "Séance", 1800},
        {"a title keeps its spaces", NotifyKind::toSend, "  Review ", std::nullopt, {}, "  Review ", 1800},
        {"a switch stored as a number reads as on", NotifyKind::toSend, "Review", std::nullopt, 0, "Review",
         1800},
        {"a switch stored as another text reads as on", NotifyKind::stillListening, "Review", std::nullopt,
         "off", "Review", 5400},
        {"switched off", NotifyKind::toSend, "Review", std::nullopt, false, std::nullopt, 0},
        {"switched off, as the file keeps it", NotifyKind::stillListening, "Review", std::nullopt, "false",
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        // One centre serves every row; without this, a switched-off row would find the request of
        // an earlier one.
        centre.removePending({listening, QStringLiteral("nudge.tosend")});
        const QString key = c.kind == NotifyKind::toSend ? QStringLiteral("notify.toSend")
                                                         : QStringLiteral("notify.stillListening");
        // An invalid variant leaves the key absent, so those rows also show that a missing switch
        // means on.
        if (c.stored.isValid())
            QSettings().setValue(key, c.stored);
        if (c.kind == NotifyKind::toSend) {
            nudgeNotSent(c.title, centre);
        } else {
            std::optional<QDateTime> end;
            if (c.meetingEnd)
                end = clock->now().addSecs(*c.meetingEnd);
            nudgeStillListening(end, c.title, centre);
        }
        settle();
        const auto request = pending(nudgeIdentifier(c.kind));
        ASSERT_EQ(request.has_value(), c.shownTitle.has_value());
        // The total also catches a nudge scheduled under some other identifier, which the lookup
        // would miss.
        EXPECT_EQ(centre.pendingRequests().size(), c.shownTitle ? 1 : 0);
        if (!request)
            continue;
        EXPECT_EQ(request->content.title, *c.shownTitle);
        EXPECT_EQ(request->content.body, c.kind == NotifyKind::toSend ? "Not sent yet." : "Still listening.");
        EXPECT_EQ(request->content.userInfo, (QVariantMap{{"nudge", true}}));
        EXPECT_EQ(clock->now().secsTo(request->fireAt), c.delay);
    }
}

// Switching a nudge off withdraws its pending request and schedules none while it stays off; the
// reminders' switch withdraws nothing here.
TEST_F(NudgesTest, SwitchingANudgeOffWithdrawsThePendingOne) {
    NotificationRequest reminder;
    reminder.identifier = QStringLiteral("seance.e1.go");
    reminder.fireAt = clock->now().addSecs(600);
    centre.add(reminder);
    nudgeStillListening(std::nullopt, "Stand-up", centre);
    nudgeNotSent("Stand-up", centre);
    settle();
    // Unless all three are present here, the absence checks below would prove nothing.
    ASSERT_EQ(centre.pendingRequests().size(), 3);

    setNotifyEnabled(false, NotifyKind::reminders, centre);
    EXPECT_TRUE(pending("seance.e1.go"));
    // Nothing settles before the next checks: the withdrawal must be done by the time
    // setNotifyEnabled returns.
    setNotifyEnabled(false, NotifyKind::stillListening, centre);
    EXPECT_FALSE(pending("nudge.listening"));
    EXPECT_TRUE(pending("nudge.tosend"));
    setNotifyEnabled(false, NotifyKind::toSend, centre);
    EXPECT_FALSE(pending("nudge.tosend"));
    // A missing key reads as on, so off has to be stored explicitly.
    EXPECT_EQ(QSettings().value("notify.toSend"), QVariant(false));

    nudgeNotSent("Stand-up", centre);
    // Absence counts only after the event loop has run; checked sooner, a nudge still on its way
    // would go unnoticed.
    settle();
    EXPECT_FALSE(pending("nudge.tosend"));
    // On again, the next stop nudges again; nothing withdrawn comes back by itself.
    setNotifyEnabled(true, NotifyKind::toSend, centre);
    EXPECT_FALSE(pending("nudge.tosend"));
    nudgeNotSent("Stand-up", centre);
    settle();
    EXPECT_TRUE(pending("nudge.tosend"));
    EXPECT_FALSE(pending("nudge.listening"));
}
