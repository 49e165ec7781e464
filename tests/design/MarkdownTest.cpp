#include "design/Markdown.h"
#include "design/MarkdownView.h"
#include "design/RunLabel.h"
#include "design/TableBlock.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

using Block = Markdown::Block;
using MRun = Markdown::Run;

Block para(QStringList lines) {
    return Block::paragraph(std::move(lines));
}

TEST(Markdown, parsesTextIntoBlocks) {
    struct Case {
        const char* name;
        QString text;
        QList<Block> blocks;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blank lines only", "  \n\t\n\u00A0\n", {}},
        {"paragraphs keep line breaks and leading spaces",
         "one\n  two\n\nthree",
         {para({"one", "  two"}), para({"three"})}},
        {"CR LF reads as LF", "one\r\ntwo\r\n\r\n- a\r\n", {para({"one", "two"}), Block::list({"a"}, false)}},
        {"table with ragged rows",
         "| A | B |\n|---|:--:|\n| 1 |\n| 1 | 2 | 3 |\n|  | x|",
         {Block::table({"A", "B"}, {{"1"}, {"1", "2", "3"}, {"", "x"}})}},
        {"separator as last line: no rows", "| A | B |\n| -- | -- |", {Block::table({"A", "B"}, {})}},
        {"table ends at a blank line or text",
         "|a|b|\n|--|--|\ntext after",
         {Block::table({"a", "b"}, {}), para({"text after"})}},
        {"table row without separator is a paragraph",
         "| a | b |\n| c | d |",
         {para({"| a | b |"}), para({"| c | d |"})}},
        {"single-dash separator is not a table",
         "| a | b |\n| - | - |",
         {para({"| a | b |"}), para({"| - | - |"})}},
        {"separator without outer pipes",
         "| a | b |\n--- | ---\n| 1 | 2 |",
         {Block::table({"a", "b"}, {{"1", "2"}})}},
        {"mixed markers: bulleted when the first is a dash",
         "- one\n2. two",
         {Block::list({"one", "two"}, false)}},
        {"mixed markers: numbered when the first is a number",
         "1) one\n* two",
         {Block::list({"one", "two"}, true)}},
        {"nested items join the list unindented, text not trimmed at its end",
         "- top\n  - inner \n    3. deeper\n• dot",
         {Block::list({"top", "inner ", "deeper", "dot"}, false)}},
        {"blank line splits numbered lists",
         "3. a\n7. b\n\n1. c",
         {Block::list({"a", "b"}, true), Block::list({"c"}, true)}},
        {"dash before a letter and decimals are text", "-x\n1.5 apples", {para({"-x", "1.5 apples"})}},
        {"paragraph ends at an item line",
         "Intro:\n- a\n- b",
         {para({"Intro:"}), Block::list({"a", "b"}, false)}},
        {"paragraph ends at a table line",
         "text\n| h |\n|--|\n| v |",
         {para({"text"}), Block::table({"h"}, {{"v"}})}},
        {"list ends at a table line",
         "- a\n| h |\n|--|",
         {Block::list({"a"}, false), Block::table({"h"}, {})}},
        {"html-looking text stays text",
         "<b>hi</b> <img src=x>\n<script>alert(1)</script>",
         {para({"<b>hi</b> <img src=x>", "<script>alert(1)</script>"})}},
        {"headings, links and code as written",
         "# Title\n[a](b) `c` _d_",
         {para({"# Title", "[a](b) `c` _d_"})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Markdown::parse(c.text), c.blocks) << c.name;
}

TEST(Markdown, cellsSplitAtEveryPipe) {
    EXPECT_EQ(Markdown::cells(" | a | b |c| "), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Markdown::cells("|a||b|"), QStringList({"a", "", "b"}));
    EXPECT_EQ(Markdown::cells("a | b"), QStringList({"a", "b"}));
    EXPECT_EQ(Markdown::cells("||"), QStringList({""}));
}

TEST(Markdown, boldRuns) {
    struct Case {
        QString text;
        QList<MRun> runs;
    };
    const Case cases[] = {
        {"plain", {{"plain", false}}},
        {"a **b** c **d**", {{"a ", false}, {"b", true}, {" c ", false}, {"d", true}}},
        {"**unclosed bold", {{"**unclosed bold", false}}},
        {"**a*b**", {{"**a*b**", false}}},
        {"****", {{"****", false}}},
        {"***a***", {{"*", false}, {"a", true}, {"*", false}}},
        {"**across\nlines**", {{"across\nlines", true}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Markdown::attributed(c.text), c.runs) << c.text.toStdString();
}

TEST(MarkdownView, buildsBlockWidgetsWithoutRichText) {
    MarkdownView view(QStringLiteral("**Hi** <b>there</b>\n\n1. one\n2. two\n\n| A | B |\n|--|--|\n| x |"));
    ASSERT_EQ(view.blockWidgets().size(), 3);
    auto* paragraph = qobject_cast<RunLabel*>(view.blockWidgets()[0]);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->text(), QStringLiteral("Hi <b>there</b>"));
    EXPECT_EQ(paragraph->runs().first(), (MRun{"Hi", true}));
    EXPECT_TRUE(view.findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(MarkdownList::marker(1, true), QStringLiteral("2."));
    EXPECT_EQ(MarkdownList::marker(5, false), QStringLiteral("•"));

    auto* table = view.findChild<TableBlock*>();
    ASSERT_NE(table, nullptr);
    const auto cells = table->cellLabels();
    ASSERT_EQ(cells.size(), 2);
    ASSERT_EQ(cells[1].size(), 2);
    EXPECT_EQ(cells[1][0]->text(), QStringLiteral("x"));
    EXPECT_EQ(cells[1][1]->text(), QString());

    // A growing paragraph keeps its widget; a changed block kind gets a new one.
    QWidget* first = view.blockWidgets()[0];
    view.setText(QStringLiteral("**Hi** <b>there</b> and more\n\n- one"));
    ASSERT_EQ(view.blockWidgets().size(), 2);
    EXPECT_EQ(view.blockWidgets()[0], first);
    EXPECT_EQ(qobject_cast<RunLabel*>(first)->text(), QStringLiteral("Hi <b>there</b> and more"));
}

TEST(TableBlock, cellsAreCappedAt260) {
    const QString longText(400, QLatin1Char('w'));
    TableBlock table({QStringLiteral("Head"), QStringLiteral("x")}, {{longText, QStringLiteral("y")}});
    const auto cells = table.cellLabels();
    EXPECT_LE(cells[1][0]->width(), 260 - 24);
    EXPECT_GT(cells[1][0]->height(), cells[0][0]->height()); // it wraps
}

} // namespace
namespace {

TEST(MarkdownView, paragraphLineBreaksAndWrappedItemsKeepTheirHeight) {
    MarkdownView view(
        QStringLiteral("one\ntwo\n\n- a long item that wraps onto more than one line when narrow\n- b"));
    const auto* paragraph = qobject_cast<RunLabel*>(view.blockWidgets()[0]);
    const auto* single =
        new RunLabel({{QStringLiteral("one two"), false}}, BrandText{}, Palette::text, &view);
    EXPECT_GT(paragraph->heightForWidth(400), single->heightForWidth(400));
    view.resize(160, view.heightForWidth(160));
    view.show();
    QCoreApplication::processEvents();
    const auto labels = view.blockWidgets()[1]->findChildren<RunLabel*>();
    for (const RunLabel* label : labels)
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
}

} // namespace
