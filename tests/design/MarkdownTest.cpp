#include "design/Markdown.h"
#include "design/MarkdownView.h"
#include "design/RunLabel.h"
#include "design/TableBlock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QWheelEvent>

#include <random>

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

// A table wider than its block slides sideways under a horizontal wheel, no further than its edges; a
// vertical wheel is left to the thread around it.
TEST(TableBlock, aWideTableSlidesSideways) {
    const QString cell(80, QLatin1Char('w'));
    TableBlock table({cell, cell, cell}, {{cell, cell, cell}});
    table.resize(300, table.sizeHint().height());
    table.show();
    const int gridWidth = table.gridSize().width();
    ASSERT_GT(gridWidth, 300);
    RunLabel* first = table.cellLabels()[0][0];
    const auto left = [&] { return first->mapTo(&table, QPoint()).x(); };
    const int start = left();
    const auto wheel = [&](QPoint angle) {
        QWheelEvent event(QPointF(10, 10), table.mapToGlobal(QPointF(10, 10)), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The cells' grid's holder takes the wheel: the cells let it through to it.
        QCoreApplication::sendEvent(first->parentWidget()->parentWidget(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(QPoint(-120, 0)));
    EXPECT_EQ(left(), start - 60);
    for (int i = 0; i < 40; ++i)
        wheel(QPoint(-120, 0));
    EXPECT_EQ(left(), start - (gridWidth - 300));
    for (int i = 0; i < 40; ++i)
        wheel(QPoint(120, 0));
    EXPECT_EQ(left(), start);
    EXPECT_FALSE(wheel(QPoint(0, -120)));
    EXPECT_EQ(left(), start);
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

namespace {

// What a view shows, block by block: its kind, the text of each label in it, and where it stands.
QStringList shown(const MarkdownView& view) {
    QStringList lines;
    for (const QWidget* block : view.blockWidgets()) {
        QString line = QString::fromLatin1(block->metaObject()->className()) + QLatin1Char(' ');
        const QPoint at = block->mapTo(&view, QPoint());
        line +=
            QStringLiteral("%1,%2 %3x%4:").arg(at.x()).arg(at.y()).arg(block->width()).arg(block->height());
        QList<const RunLabel*> labels;
        if (const auto* label = qobject_cast<const RunLabel*>(block))
            labels << label;
        else if (const auto* table = block->findChild<TableBlock*>())
            for (const auto& row : table->cellLabels())
                for (const RunLabel* cell : row)
                    labels << cell;
        else
            for (const RunLabel* label : block->findChildren<RunLabel*>())
                labels << label;
        for (const RunLabel* label : labels)
            line += QStringLiteral(" [%1 %2]").arg(label->text()).arg(label->height());
        lines << line;
    }
    return lines;
}

const QString streamed = QStringLiteral(
    "## Plan\r\n\r\nThe team **agreed** on the plan\nand its risks.\n\n"
    "- one **bold** item\n- two\n* three\n\n"
    "1. first\n2) second\n3. third\n4. fourth\n5. fifth\n6. sixth\n7. seventh\n8. eighth\n9. ninth\n10. "
    "tenth\n"
    "| Who | What |\n|---|:--:|\n| Ana | Pricing |\n| Ben | Email | extra |\n| Cy |\n"
    "After the table, no blank line.\n \t \n"
    "| not | a table |\ntext under it\n\n"
    "Last paragraph with a long line that wraps when the view is narrow enough to need it, and more.");

// A view fed a streamed answer piece by piece, at random cuts, shows what a view given the whole text at
// once shows, and after each piece holds the blocks of the text so far.
TEST(MarkdownView, textGrownPieceByPieceShowsAsTextSetAtOnce) {
    // Once as it is, then long enough that its blocks fill several of the view's pages.
    const QString longer = QStringList(12, streamed).join(QStringLiteral("\n\n"));
    for (const auto& [text, seeds] : {std::pair(streamed, 12u), std::pair(longer, 3u)}) {
        MarkdownView whole(text);
        whole.resize(420, whole.heightForWidth(420));
        whole.show();
        ASSERT_GT(whole.blockWidgets().size(), text == longer ? 64 : 0);
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            std::mt19937 random(seed);
            MarkdownView grown;
            grown.resize(420, 10);
            grown.show();
            qsizetype at = 0;
            while (at < text.size()) {
                at = std::min(text.size(), at + qsizetype(random() % 40) + 1);
                grown.setText(text.left(at));
                ASSERT_EQ(grown.blocks(), Markdown::parse(text.left(at))) << "seed " << seed << " at " << at;
                if (random() % 4 == 0)
                    QCoreApplication::processEvents();
            }
            grown.resize(420, grown.heightForWidth(420));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(grown.heightForWidth(420), whole.heightForWidth(420)) << "seed " << seed;
            EXPECT_EQ(grown.heightForWidth(200), whole.heightForWidth(200)) << "seed " << seed;
            EXPECT_EQ(grown.sizeHint(), whole.sizeHint()) << "seed " << seed;
            EXPECT_EQ(shown(grown), shown(whole)) << "seed " << seed;
        }
    }
}

// Text that does not extend the last one (an edit, a shorter text, another answer) is shown as if new.
TEST(MarkdownView, changedTextShowsAsTextSetAtOnce) {
    const QStringList texts{
        streamed,
        streamed.left(200),
        QStringLiteral("- one\n- two\n\n| A | B |\n|--|--|\n| x | y |\n\nend"),
        QStringLiteral("- one\n\n| A | C |\n|--|--|\n| x |\n\nend"),
        QStringLiteral("1. one\n\nend"),
        QString(),
        streamed,
    };
    MarkdownView view;
    view.resize(420, 10);
    view.show();
    for (const QString& text : texts) {
        view.setText(text);
        MarkdownView fresh(text);
        for (MarkdownView* v : {&view, &fresh})
            v->resize(420, v->heightForWidth(420));
        fresh.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.blocks(), Markdown::parse(text));
        EXPECT_EQ(view.heightForWidth(420), fresh.heightForWidth(420)) << text.left(30).toStdString();
        EXPECT_EQ(shown(view), shown(fresh)) << text.left(30).toStdString();
    }
}

} // namespace

namespace {

// Layouts ask a label for its size hint and its height at several widths, in any order; each answer is
// the one a label asked only that shows.
// Assistive technologies read a label as static text named by its text, as it is now.
TEST(RunLabel, readsAsItsTextToAssistiveTechnologies) {
    RunLabel label({{QStringLiteral("Ship the "), false}, {QStringLiteral("beta"), true}}, BrandText{},
                   Palette::text);
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->role(), QAccessible::StaticText);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Ship the beta"));
    label.setRuns({{QStringLiteral("Ship the beta on Friday"), false}});
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Ship the beta on Friday"));
}

TEST(RunLabel, measuresTheSameInAnyOrder) {
    const QList<Markdown::Run> runs{
        {QStringLiteral("A line long enough to wrap at narrow widths, with "), false},
        {QStringLiteral("a bold end"), true},
        {QStringLiteral("\nand a second line"), false}};
    const auto alone = [&](int width) {
        return RunLabel(runs, BrandText{}, Palette::text).heightForWidth(width);
    };
    const QSize hint = RunLabel(runs, BrandText{}, Palette::text).sizeHint();
    // Around the one-line width too, where the text only just fits or only just wraps.
    const QList<int> widths{1000, 80, hint.width() - 5, 300, hint.width(), 1000, 150, 80, 2000};
    RunLabel asked(runs, BrandText{}, Palette::text);
    for (int i = 0; i < 2; ++i) {
        for (int width : widths)
            EXPECT_EQ(asked.heightForWidth(width), alone(width)) << width;
        EXPECT_EQ(asked.sizeHint(), hint);
    }
    EXPECT_GT(alone(80), alone(1000));
}

} // namespace
