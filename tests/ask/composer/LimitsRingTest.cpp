#include "ask/composer/LimitsRing.h"
#include "ask/composer/Hints.h"
#include "ask/composer/RowHover.h"
#include "support/ServiceFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Each part stays raw JSON rather than a double, so a case can hand in a string or a boolean and
// test how the ring reads it.
JSON rowsOf(std::initializer_list<JSON> parts) {
    JSON rows = JSON::array({});
    for (const JSON& p : parts)
        rows.append(JSON::object({{"label", "Asks"}, {"part", p}}));
    return JSON::object({{"rows", rows}});
}

TEST(LimitsRing, peakColourArcAndBar) {
    struct Case {
        JSON limits;
        double peak;
        const Token* color;
        double arc;
    };
    // A tiny part still gets a visible arc: 0.01 is raised to 0.035, while zero stays 0. A part of
    // 1.5 keeps its peak but its arc is held at 1.0. The colour is warning by 0.8 and danger by
    // 1.0. The text "0.5" counts as 0.5, true as 1 and "x" as 0, and rows given as a JSON string
    // are parsed like an array.
    const Case cases[] = {
        {rowsOf({0.01}), 0.01, &Palette::accent, 0.035},
        {rowsOf({0.8}), 0.8, &Palette::warning, 0.8},
        {rowsOf({1.0}), 1.0, &Palette::danger, 1.0},
        {rowsOf({1.5}), 1.5, &Palette::danger, 1.0},
        {rowsOf({0.3, 0.9}), 0.9, &Palette::warning, 0.9},
        {rowsOf({0.9, 0.3}), 0.9, &Palette::warning, 0.9},
        {rowsOf({0}), 0, &Palette::accent, 0},
        {rowsOf({"0.5"}), 0.5, &Palette::accent, 0.5},
        {rowsOf({true}), 1, &Palette::danger, 1},
        {rowsOf({false, "x"}), 0, &Palette::accent, 0},
        {JSON::object({{"rows", R"([{"part":0.85}])"}}), 0.85, &Palette::warning, 0.85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.limits.encoded()).toStdString());
        EXPECT_DOUBLE_EQ(LimitsRing::peak(c.limits), c.peak);
        // Compared by address: levelColor() has to return a reference to the Palette member
        // itself, as a copy with equal values would fail.
        EXPECT_EQ(&LimitsRing::levelColor(c.peak), c.color);
        EXPECT_DOUBLE_EQ(LimitsRing::arcFraction(c.peak), c.arc);
    }
    // An empty list, rows of the wrong type and a reply that is not an object each give no rows.
    EXPECT_TRUE(LimitsRing::rows(JSON::object({{"rows", JSON::array({})}})).empty());
    EXPECT_TRUE(LimitsRing::rows(JSON::object({{"rows", JSON::object({})}})).empty());
    EXPECT_TRUE(LimitsRing::rows(JSON::array({})).empty());
    // The bar has a floor of its own, 0.02 where the arc has 0.035.
    EXPECT_DOUBLE_EQ(LimitsRing::barFraction(0.01), 0.02);
    EXPECT_DOUBLE_EQ(LimitsRing::barFraction(1.2), 1.0);
    EXPECT_DOUBLE_EQ(LimitsRing::barFraction(0), 0.0);
}

TEST(LimitsRing, percentages) {
    struct Case {
        double part;
        const char* text;
    };
    // Halves round away from zero, so 0.005 gives 1% and -0.005 gives -1%. Infinity is held at the
    // largest signed 64-bit value and NaN reads as 0, since casting either to an integer is
    // undefined in C++.
    const Case cases[] = {
        {0.456, "46%"},
        {0.005, "1%"},
        {1.2, "120%"},
        {0.01, "1%"},
        {0, "0%"},
        {-0.005, "-1%"},
        {std::numeric_limits<double>::infinity(), "9223372036854775807%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitsRing::percentText(c.part), QString::fromUtf8(c.text)) << c.part;
    // A numeric text that spells infinity reads as a number and never reaches an undefined cast.
    EXPECT_EQ(LimitsRing::percentText(LimitsRing::part(JSON::object({{"part", "inf"}}))).right(1), "%");
}

TEST(LimitsRing, resetLines) {
    const QDateTime now = QDateTime::fromString("2026-03-02T08:00:00Z", Qt::ISODate);
    const auto row = [](const QString& at) { return JSON::object({{"resets_at", at}}); };
    // Milliseconds are kept in the text so that a fraction of a second, as in 7199.5, reaches
    // resetText().
    const auto after = [&](double seconds) {
        return row(now.addMSecs(qint64(seconds * 1000)).toString(Qt::ISODateWithMs));
    };
    struct Case {
        JSON row;
        QString text;
    };
    // Without a zone suffix this is local time. The row carries it in UTC and the expected text is
    // local again, so the case holds in whatever zone the test runs.
    const QDateTime monday9 = QDateTime::fromString("2026-03-09T09:00:00", Qt::ISODate);
    // Past an hour, the minutes round up but stop at 59: 7199.5 s is 1 hr and 59.99 min and shows
    // 59, not 2 hr 0 min, while 7200.25 s is 2 hr and a quarter second and shows 1 min.
    const Case cases[] = {
        {JSON::object({}), ""},
        {row("soon"), ""},
        {after(-5), "Resets now"},
        {after(0), "Resets now"},
        {after(30), "Resets in 1 min"},
        {after(90), "Resets in 2 min"},
        {after(3600), "Resets in 1 hr 0 min"},
        {after(7199.5), "Resets in 1 hr 59 min"},
        {after(23 * 3600 + 59 * 60 + 30), "Resets in 23 hr 59 min"},
        {row(monday9.toUTC().toString(Qt::ISODate)), "Resets Mon 09:00"},
        {row("2026-03-02T10:00:00.250Z"), "Resets in 2 hr 1 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitsRing::resetText(c.row, now), c.text) << c.row.encoded().toStdString();
}

class LimitsRingService : public ServiceFixture {};

TEST_F(LimitsRingService, loadsWhenShownAndAfterEachAnswer) {
    service.on("GET", "/api/limits",
               standin::Reply::json(200, R"({"label":"Pro","rows":[{"label":"Asks","part":0.5}]})"));
    QWidget window;
    auto* ring = new LimitsRing(&window);
    window.show();
    // The width turns 30 once a reply with rows is in, so the count below is taken after the first
    // read is complete.
    ASSERT_TRUE(spinUntil([&] { return ring->width() == 30; }));
    EXPECT_EQ(service.count("GET", "/api/limits"), 1);

    // Busy asks nothing; each return to idle asks once.
    ring->setBusy(true);
    QTest::qWait(100);
    EXPECT_EQ(service.count("GET", "/api/limits"), 1);
    ring->setBusy(false);
    ASSERT_TRUE(service.waitForRequests(2, 5000));
    EXPECT_EQ(service.count("GET", "/api/limits"), 2);

    // A failure keeps the last reply; a reply without rows hides the ring.
    service.on("GET", "/api/limits", standin::Reply::json(500, R"({"error":"x"})"));
    ring->setBusy(true);
    ring->setBusy(false);
    ASSERT_TRUE(service.waitForRequests(3, 5000));
    // The wait above ends when the request arrives, not when its reply is handled. Without this
    // pause the width could be checked before the 500 had any chance to change it.
    QTest::qWait(100);
    EXPECT_EQ(ring->width(), 30);
    service.on("GET", "/api/limits", standin::Reply::json(200, R"({"rows":[]})"));
    ring->setBusy(true);
    ring->setBusy(false);
    ASSERT_TRUE(spinUntil([&] { return ring->width() == 0; }));

    // The popover lists the rows with their percentages.
    ring->setLimits(JSON::parse(QByteArray(R"({"rows":[{"label":"Asks","part":0.456}]})")));
    QTest::mouseClick(ring, Qt::LeftButton);
    ASSERT_TRUE(ring->isOpen());
}

TEST_F(LimitsRingService, aRingOutOfSightReadsOnceItShows) {
    service.on("GET", "/api/limits",
               standin::Reply::json(200, R"({"label":"Pro","rows":[{"label":"Asks","part":0.5}]})"));
    // The chat's two composers: the one in sight and the home's, hidden behind the thread.
    QWidget window;
    auto* shown = new LimitsRing(&window);
    auto* hiddenBox = new QWidget(&window);
    auto* hidden = new LimitsRing(hiddenBox);
    // Qt shows children along with their window unless they were hidden explicitly, so this has to
    // come before window.show() to keep the second ring out of sight.
    hiddenBox->hide();
    window.show();
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/limits") >= 1; }));
    // Leaves time for a stray read by the hidden ring to arrive before the exact count is checked.
    QTest::qWait(100);
    ASSERT_EQ(service.count("GET", "/api/limits"), 1);

    // One answer: one read, by the ring in sight.
    for (LimitsRing* ring : {shown, hidden})
        ring->setBusy(true);
    for (LimitsRing* ring : {shown, hidden})
        ring->setBusy(false);
    ASSERT_TRUE(service.waitForRequests(2, 5000));
    QTest::qWait(200);
    EXPECT_EQ(service.count("GET", "/api/limits"), 2);

    // The hidden one catches up once as it shows.
    hiddenBox->show();
    ASSERT_TRUE(service.waitForRequests(3, 5000));
    ASSERT_TRUE(spinUntil([&] { return hidden->width() == 30; }));
    QTest::qWait(100);
    // The hidden ring missed both the first showing and the return to idle, yet makes a single
    // read for the two.
    EXPECT_EQ(service.count("GET", "/api/limits"), 3);
}

TEST(Hints, turnEveryFourSeconds) {
    QWidget window;
    auto* hints = new Hints({"Ask anything", "Type @ to ask about a séance or note"}, &window);
    window.show();
    EXPECT_EQ(hints->current(), "Ask anything");
    // Turns are made by hand, so the test does not depend on the timer.
    hints->advance();
    EXPECT_EQ(hints->current(), "Type @ to ask about a séance or note");
    hints->advance();
    EXPECT_EQ(hints->current(), "Ask anything");
    hints->setHints({"Ask anything", "b", "c"});
    // New hints do not reset the turn: after two advances it is 2, which picks the third of the
    // three new hints.
    EXPECT_EQ(hints->turn(), 2);
    EXPECT_EQ(hints->current(), "c");
    EXPECT_TRUE(hints->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A single hint never turns.
    auto* one = new Hints({"Reply to Nolvar"}, &window);
    one->show();
    QTest::qWait(50);
    EXPECT_EQ(one->turn(), 0);
}

TEST(RowHover, litWhileHoveredOrPressed) {
    QWidget window;
    auto* row = new RowHoverButton(RowHover{10}, &window);
    row->setGeometry(0, 0, 100, 30);
    window.show();
    EXPECT_FALSE(row->isLit());
    // Enter and leave events are sent directly, so the result does not hang on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isLit());
    row->setDown(true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    // The pointer has left, so only the press keeps the row lit; releasing it then puts the light
    // out.
    EXPECT_TRUE(row->isLit());
    row->setDown(false);
    EXPECT_FALSE(row->isLit());
}

} // namespace
