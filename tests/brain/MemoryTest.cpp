/*
 * Builds Memory values from JSON texts and checks what the lenient reader keeps, converts or
 * drops. Memory::from accepts a wrong shape and falls back to defaults, so the cases look at the
 * resulting fields instead of an error. The later tests use such values to check the progress
 * percentage, the lookup of a quote by text, and equality with its hash. Dates and times are
 * passed in, so no percentage depends on when the test runs.
 */
#include "brain/Memory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;

namespace {

JSON parsed(const char* text) {
    return JSON::parse(QByteArray(text));
}

struct ParseCase {
    const char* name;
    const char* entry;
    // Receives the Memory read from entry, so each case can check just the fields its rule
    // touches.
    std::function<void(const Memory&)> check;
};

} // namespace

TEST(Memory, ReadsLenientlyByEachRule) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ParseCase cases[] = {
        {"empty object", "{}",
         [&](const Memory& m) {
             Memory blank;
             EXPECT_EQ(m, blank);
             EXPECT_EQ(m.kind, "seance");
             EXPECT_FALSE(m.mindMap);
             // Nothing done out of one step, with no start time. The total is 1 rather than 0, so
             // a share can be computed.
             EXPECT_EQ(m.summaryProgress, (SummaryProgress{0, 1, std::nullopt}));
             EXPECT_EQ(m.summaryProgress.percent(now), 0);
         }},
        {"not an object", "[1,2]", [](const Memory& m) { EXPECT_EQ(m, Memory{}); }},
        {"scalars become text", R"({"id":42,"title":true,"kind":"","project":1.5,"transcript":null})",
         [](const Memory& m) {
             // Numbers and booleans turn into text and null into an empty string, but an empty
             // kind takes the default.
             EXPECT_EQ(m.id, "42");
             EXPECT_EQ(m.title, "true");
             EXPECT_EQ(m.kind, "seance");
             EXPECT_EQ(m.project, "1.5");
             EXPECT_EQ(m.transcript, "");
         }},
        {"rule D pairs quotes by raw position",
         R"({"decisions":"[\"Ship it\",\"\",3]","decision_proofs":[{"said":"we ship","line":12},{"said":"x","line":1},{"said":"","line":4}]})",
         [](const Memory& m) {
             // The raw list is "Ship it", "", 3, and the empty entry is dropped. "3" keeps its raw
             // position 2 and so meets the proof with the empty "said", which gives no quote.
             // Pairing after the drop would wrongly give it "x" from position 1.
             EXPECT_EQ(m.decisions, (QStringList{"Ship it", "3"}));
             ASSERT_EQ(m.decisionQuotes.size(), 2);
             EXPECT_EQ(m.decisionQuotes[0], (Quote{"we ship", 12}));
             EXPECT_FALSE(m.decisionQuotes[1]);
         }},
        {"decisions not JSON", R"({"decisions":"Ship it","people":"{\"a\":1}"})",
         [](const Memory& m) {
             // A string is read as JSON first, so plain words give no list, and neither does an
             // object where a list is expected.
             EXPECT_TRUE(m.decisions.isEmpty());
             EXPECT_TRUE(m.decisionQuotes.isEmpty());
             EXPECT_TRUE(m.people.isEmpty());
         }},
        {"rule A",
         R"({"action_items":["Call Ana","",{"task":"Send deck","owner":"Ben","said":"I'll send it","line":"7"},{"owner":"Ana"},5]})",
         [](const Memory& m) {
             // The empty string, the object without a task and the bare 5 are dropped. Unlike in
             // decisions, a number does not become text here, though the line "7" is read as a
             // number.
             ASSERT_EQ(m.actionItems.size(), 2);
             EXPECT_EQ(m.actionItems[0], (ActionItem{"Call Ana", "", "", std::nullopt}));
             EXPECT_EQ(m.actionItems[1], (ActionItem{"Send deck", "Ben", "I'll send it", 7}));
         }},
        {"rule A lines",
         R"({"action_items":[{"task":"a","line":true},{"task":"b","line":3.9},{"task":"c","line":"abc"}]})",
         [](const Memory& m) {
             // True counts as 1 and 3.9 loses its fraction; text that is no number leaves the line
             // unset.
             ASSERT_EQ(m.actionItems.size(), 3);
             EXPECT_EQ(m.actionItems[0].line, 1);
             EXPECT_EQ(m.actionItems[1].line, 3);
             EXPECT_FALSE(m.actionItems[2].line);
         }},
        {"rule M reads a map held in a string",
         R"({"mind_map":"{\"section\":\"Ideas\",\"center\":\"Launch\",\"branches\":[{\"name\":\"\"},{\"name\":\"Press\",\"leaves\":[\"TV\",\"\",2]},7]}"})",
         [](const Memory& m) {
             ASSERT_TRUE(m.mindMap);
             EXPECT_EQ(m.mindMap->section, "Ideas");
             EXPECT_EQ(m.mindMap->center, "Launch");
             // The unnamed branch and the bare 7 are dropped, and so is the empty leaf. The whole
             // map may be held in a string, but a string for branches alone gives no map, as the
             // case below shows.
             ASSERT_EQ(m.mindMap->branches.size(), 1);
             EXPECT_EQ(m.mindMap->branches[0], (MindMap::Branch{"Press", {"TV", "2"}}));
         }},
        {"rule M: no centre", R"({"mind_map":{"center":"","branches":[{"name":"a"}]}})",
         [](const Memory& m) { EXPECT_FALSE(m.mindMap); }},
        {"rule M: branches as a string", R"({"mind_map":{"center":"c","branches":"[{\"name\":\"a\"}]"}})",
         [](const Memory& m) { EXPECT_FALSE(m.mindMap); }},
        {"rule M: no branch", R"({"mind_map":{"center":"c","branches":[]}})",
         [](const Memory& m) { EXPECT_FALSE(m.mindMap); }},
        {"rule M: only unnamed branches", R"({"mind_map":{"center":"c","branches":[{"leaves":["x"]}]}})",
         [](const Memory& m) { EXPECT_FALSE(m.mindMap); }},
        {"rule P from a string", R"({"summary_progress":"{\"done\":5,\"total\":2}"})",
         [&](const Memory& m) {
             // A done count above the total is kept as read; percent does the limiting.
             EXPECT_EQ(m.summaryProgress.done, 5);
             EXPECT_EQ(m.summaryProgress.total, 2);
             EXPECT_EQ(m.summaryProgress.percent(now), 99);
         }},
        {"rule P raised", R"({"summary_progress":{"done":-3,"total":0,"at":"nope"}})",
         [](const Memory& m) {
             EXPECT_EQ(m.summaryProgress, (SummaryProgress{0, 1, std::nullopt}));
         }},
        {"rule P date", R"({"summary_progress":{"done":1,"total":4,"at":"2026-03-01T10:00:00.250Z"}})",
         [](const Memory& m) {
             ASSERT_TRUE(m.summaryProgress.at);
             EXPECT_EQ(*m.summaryProgress.at, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 250), Qt::UTC));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Memory::from(parsed(c.entry)));
    }
}

// One of four done is 25, and the step under way is worth 25 more. The rows fit a gain of one
// thirtieth of that step per second, rounded: 6 seconds add 5, and 15 seconds add 12.5, giving 38.
// The gain stops at 48, short of the 50 that the finished step would bring. A time before the
// start adds nothing, and finished work shows 99.
TEST(Memory, PercentCreepsAndNeverReachesAHundred) {
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    struct Case {
        qint64 done, total;
        double seconds;
        int expected;
    } const cases[] = {
        {1, 4, 6, 30}, {1, 4, 15, 38}, {1, 4, 60, 48},  {1, 4, 600, 48}, {4, 4, 0, 99},
        {0, 1, 3, 10}, {5, 2, 0, 99},  {1, 4, -10, 25}, {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const SummaryProgress p{c.done, c.total, start};
        EXPECT_EQ(p.percent(start.addMSecs(qint64(c.seconds * 1000))), c.expected);
    }
    // Without `at` the fallback starts the clock; without either, no time has passed.
    const SummaryProgress bare{1, 4, std::nullopt};
    // The second argument stands in for the missing start time.
    EXPECT_EQ(bare.percent(start.addSecs(15), start), 38);
    EXPECT_EQ(bare.percent(start.addSecs(15)), 25);
}

TEST(Memory, QuoteMatchesNormalisedTextsActionsFirst) {
    // The transcript has to hold something, since quote finds nothing without one. The single
    // proof belongs to "ship it", so "Hire Ana" has no slot.
    Memory m = Memory::from(parsed(R"({
        "transcript":"…",
        "decisions":["ship it","Hire Ana"],
        "decision_proofs":[{"said":"we ship","line":12}],
        "action_items":[{"task":"Ship it","said":"","line":3},{"task":"Send deck","said":"I'll send it","line":7}]
    })"));
    struct Case {
        // Case, outer spaces and the length or kind of inner white space do not count in the
        // match.
        const char* text;
        std::optional<Quote> expected;
    } const cases[] = {
        {"  Ship \t IT  ", Quote{"we ship", 12}}, // action without a quote falls through to the decisions
        {"send   DECK", Quote{"I'll send it", 7}},
        {"hire ana", std::nullopt}, // beyond the slots
        {"nothing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m.quote(QString::fromUtf8(c.text)), c.expected);
    }
    // The same text found a quote above; with the transcript empty it finds none.
    m.transcript.clear();
    EXPECT_FALSE(m.quote("ship it"));
}

// A given name replaces the general wording for "mac" but changes nothing in the fourth check. A
// source without a label gives an empty optional, not an empty string.
TEST(Memory, SourceLabelIsExact) {
    EXPECT_EQ(sourceLabel("mac", ""), QString("your computer"));
    EXPECT_EQ(sourceLabel("mac", "Studio"), QString("Studio"));
    EXPECT_EQ(sourceLabel("imessage", ""), QString("iMessage"));
    EXPECT_EQ(sourceLabel("granola", "x"), QString("Granola"));
    EXPECT_FALSE(sourceLabel("Slack", ""));
    EXPECT_FALSE(sourceLabel("", ""));
}

TEST(Memory, EveryFieldCountsForEqualityAndHash) {
    const Memory a = Memory::from(parsed(R"({"id":"m1","title":"Plan","transcript":"one"})"));
    Memory b = a;
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes, or lookups in a QHash would miss them.
    EXPECT_EQ(qHash(a), qHash(b));
    b.transcript = "two";
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    ActionItem withLine{"t", "", "", 0};
    ActionItem without{"t", "", "", std::nullopt};
    EXPECT_NE(withLine, without);
    EXPECT_NE(qHash(withLine), qHash(without));
}
