/*
 * Pins down how rows of an edited list of points become stored items, and how a point finds its
 * task. Rows go through commit together with the earlier items, and a point left unchanged must
 * come out with its quote. Results are compared with samePairs where task and owner matter, and as
 * whole items where the quote counts too.
 */
#include "brain/PointsCommit.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::points;

namespace {
QList<ActionItem> pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
    QList<ActionItem> items;
    for (const auto& [task, owner] : list)
        items.append(ActionItem{QString::fromUtf8(task), QString::fromUtf8(owner), {}, std::nullopt});
    return items;
}
} // namespace

TEST(PointsCommit, RowsBecomeItems) {
    // Where a row's flag is false, an owner, if there is one, is still part of the text, as in
    // "Send deck - Ben"; where it is true, the owner stands in its own field.
    struct Case {
        const char* name;
        QList<Row> rows;
        bool owned;
        QList<ActionItem> expected;
    } const cases[] = {
        {"hyphen owner", {{"Send deck - Ben", "", false}}, true, pairs({{"Send deck", "Ben"}})},
        {"en dash owner", {{"Send deck \u2013 Ben", "", false}}, true, pairs({{"Send deck", "Ben"}})},
        {"middle dot, wide spaces",
         {{"Send  deck   \u00b7   Ben", "", false}},
         true,
         pairs({{"Send deck", "Ben"}})},
        {"owner too long",
         {{"Send deck - Benjamin Alexander Worthington-Smythe the Third", "", false}},
         true,
         pairs({{"Send deck - Benjamin Alexander Worthington-Smythe the Third", ""}})},
        {"owner with a dash",
         {{"Update to v2 - final-ish", "", false}},
         true,
         pairs({{"Update to v2 - final-ish", ""}})},
        {"decisions keep the line whole",
         {{"Send deck - Ben", "", false}},
         false,
         pairs({{"Send deck - Ben", ""}})},
        {"two lines, owner to the last",
         {{"Book room\nSend deck", "Ben", true}},
         true,
         pairs({{"Book room", ""}, {"Send deck", "Ben"}})},
        {"empty rows vanish",
         {{"  ", "", false}, {"\n\n", "Ana", true}, {"Keep", " Ana ", true}},
         true,
         pairs({{"Keep", "Ana"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ActionItem> items = commit(c.rows, c.owned, {});
        EXPECT_TRUE(samePairs(items, c.expected)) << items.size();
    }
}

TEST(PointsCommit, AnEditKeepsTheQuotesOfUnchangedPoints) {
    const QList<ActionItem> before = {{"Send deck", "Ben", "I'll send it", 7},
                                      {"Book room", "Ana", "I can book", 9}};
    QList<Row> rows = rowsFrom(before);
    rows[1].text = "Book the big room";
    const QList<ActionItem> after = commit(rows, true, before);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], before[0]);
    // The new text matches no earlier task, so the quote and the number 9 are dropped while the
    // owner stays.
    EXPECT_EQ(after[1], (ActionItem{"Book the big room", "Ana", "", std::nullopt}));
    EXPECT_FALSE(samePairs(after, before));
    // Cleaning only white space is no change.
    rows = rowsFrom(before);
    rows[0].text = "  Send   deck ";
    EXPECT_TRUE(samePairs(commit(rows, true, before), before));
}

TEST(PointsCommit, LinksPointsToTasks) {
    // The empty title is there to tempt an empty row into a match, and the last entry is no
    // object, so it has to be passed over.
    const QList<JSON> tasks = {JSON::object({{"id", "t0"}, {"title", ""}}),
                               JSON::object({{"id", "t1"}, {"title", "Send  the DECK"}}),
                               JSON::object({{"id", "t2"}, {"title", "send the deck"}}), JSON("not a task")};
    // Case and runs of spaces don't count, so t1 and t2 both match. The first one wins, and the
    // result is its index in the whole list, t0 included.
    EXPECT_EQ(linkedTask("send the   deck", tasks, true), 1);
    EXPECT_FALSE(linkedTask("send the deck", tasks, false));
    EXPECT_FALSE(linkedTask("", tasks, true)); // an empty row ticks nothing
    EXPECT_FALSE(linkedTask("  \n", tasks, true));
    EXPECT_FALSE(linkedTask("other", tasks, true));
}
