/*
 * Feeds sample texts to the analysis functions and compares each result with a written-out value.
 * A text passes through two stages: parse cuts it into blocks of heading, paragraphs and items,
 * then item picks the form of one item string. flowLabel and linkLabel turn the drawn forms into a
 * sentence, and sectionIndex finds a mind map's place among the parsed blocks.
 */
#include "brain/AnalysisText.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::analysis;

// One line starting with a dash and a space changes how the whole text is read. Without it, blank
// lines part paragraphs that have no heading; with it, a block's first plain line is its heading.
TEST(AnalysisText, ReadsBlocks) {
    struct Case {
        const char* text;
        // Heading, paragraphs, items. Just one space after the dash is removed, so "-  two" gives
        // " two", and a bare "- " is kept as an empty item.
        QList<Block> expected;
    } const cases[] = {
        {"", {}},
        {"\n  \n\n", {}},
        // Paragraph mode: no item line; inner line breaks stay.
        {"First line\nstill first\n\n\n  Second  ",
         {{"", {"First line\nstill first"}, {}}, {"", {"Second"}, {}}}},
        {"-dash without space\n* star\n1. one", {{"", {"-dash without space\n* star\n1. one"}, {}}}},
        // Heading, intro, items.
        {"Plan\nWhat we do\n- one\n-  two\n- ", {{"Plan", {"What we do"}, {"one", " two", ""}}}},
        // A blank line makes the plain line a heading of its own.
        {"Plan\n\nWhat we do\n- one", {{"Plan", {}, {}}, {"What we do", {}, {"one"}}}},
        // Items before any heading; a plain line after an item starts a block.
        {"  - early\nLater\n- x\n•bullet", {{"", {}, {"early"}}, {"Later", {}, {"x"}}, {"•bullet", {}, {}}}},
        {"Head\n\t- tabbed\n\n\n", {{"Head", {}, {"tabbed"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(AnalysisText, ChoosesTheFormOfAnItem) {
    struct Case {
        const char* text;
        // With false, arrows stay ordinary text. With true, an arrow before the first colon gives
        // a Link, cut at the first arrow, while arrows after it give a Flow. Two steps without a
        // title stay plain; three make a Flow.
        bool drawn;
        Item expected;
    } const cases[] = {
        {"Owner : Ben", false, TermLine{"Owner", " : ", "Ben"}},
        {"Owner: Ben", true, TermLine{"Owner", ": ", "Ben"}},
        {"Start at 10:30", true, PlainLine{"Start at 10:30"}},
        {"Done. Next: x", true, PlainLine{"Done. Next: x"}},
        {"Why? Because: x", false, PlainLine{"Why? Because: x"}},
        {"A: too short", false, PlainLine{"A: too short"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: forty", false,
         TermLine{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ": ", "forty"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: forty-one", false,
         PlainLine{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: forty-one"}},
        // Forty user-perceived characters made of eighty code points still count as forty.
        {"e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81: x",
         false, TermLine{QString::fromUtf8("e\xcc\x81").repeated(40), ": ", "x"}},
        {"A \xe2\x86\x92 B: moves data", true, Link{"A", "B", "moves data"}},
        {"A \xe2\x86\x92 B: moves data", false, TermLine{"A \xe2\x86\x92 B", ": ", "moves data"}},
        {"A \xe2\x86\x92 B \xe2\x86\x92 C: all of it", true, Link{"A", "B \xe2\x86\x92 C", "all of it"}},
        {"draft \xe2\x86\x92 review \xe2\x86\x92 ship", true,
         Flow{"", {{"", "draft"}, {"", "review"}, {"", "ship"}}}},
        {"draft \xe2\x86\x92 review \xe2\x86\x92 ship", false,
         PlainLine{"draft \xe2\x86\x92 review \xe2\x86\x92 ship"}},
        {"draft \xe2\x86\x92 ship", true, PlainLine{"draft \xe2\x86\x92 ship"}},
        {"Plan: draft \xe2\x86\x92 review\xe2\x86\x92ship", true,
         Flow{"Plan", {{"", "draft"}, {"", "review"}, {"", "ship"}}}},
        // The first colon splits the whole item, so the first step's own label goes to the chain.
        {"Mon: draft \xe2\x86\x92 Tue: review \xe2\x86\x92 Wed : ship", true,
         Flow{"Mon", {{"", "draft"}, {"Tue", "review"}, {"Wed", "ship"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(item(QString::fromUtf8(c.text), c.drawn), c.expected);
    }
}

// Like item, step needs a space after the colon, so "12:30" is not split. Its length limit is
// lower: the third label is shorter than forty letters and still refused, which leaves the whole
// text as the step.
TEST(AnalysisText, StepsAndSpokenLabels) {
    EXPECT_EQ(step("Day 1: kick-off"), (Step{"Day 1", "kick-off"}));
    EXPECT_EQ(step("12:30 lunch"), (Step{"", "12:30 lunch"}));
    EXPECT_EQ(step("aaaaaaaaaaaaaaaaaaaaaaaaa: x"), (Step{"", "aaaaaaaaaaaaaaaaaaaaaaaaa: x"}));
    EXPECT_FALSE(flowSteps("a, b, c"));
    // An empty title is spoken as "Steps", and "then" goes before the last step.
    EXPECT_EQ(flowLabel(Flow{"", {{"", "a"}, {"", "b"}}}), "Steps: a, then b");
    EXPECT_EQ(flowLabel(Flow{"Plan", {{"Mon", "draft"}, {"", "ship"}}}), "Plan: Mon, draft, then ship");
    EXPECT_EQ(linkLabel(Link{"API", "Store", "writes rows"}), "API to Store: writes rows");
}

TEST(AnalysisText, PlacesTheMapByItsSection) {
    const QList<Block> blocks = parse("Summary\n- a\nIdeas\n- b");
    // Case and outer spaces do not count when the section is matched.
    MindMap map{"  IDEAS ", "c", {{"b", {}}}};
    EXPECT_EQ(sectionIndex(map, blocks), 1);
    map.section = "Elsewhere";
    // An unknown section falls back to the first block. That differs from no index at all, the
    // result for an absent map or an empty block list.
    EXPECT_EQ(sectionIndex(map, blocks), 0);
    EXPECT_FALSE(sectionIndex(std::nullopt, blocks));
    EXPECT_FALSE(sectionIndex(map, {}));
}
