/*
 * Checks how Markdown text becomes blocks and bold runs, and how painted widgets show, select and
 * grow them. The first tests call the parser directly and compare whole results. The view tests
 * read back the place and text of what is shown, send mouse and wheel events, or compare images.
 * Where an exact pixel size would depend on the font, the expected value comes from a second view
 * or label given the same text. The tests share only one constant sample answer, so they can run
 * in any order, but those with widgets need a running QApplication.
 */
#include "design/Markdown.h"
#include "design/MarkdownList.h"
#include "design/MarkdownTable.h"
#include "design/MarkdownView.h"
#include "design/RunLabel.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <random>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

using Block = Markdown::Block;
using MRun = Markdown::Run;

// Wraps the factory so that the case tables stay short; the lines are taken by value and moved on
// into the block.
Block para(QStringList lines) {
    return Block::paragraph(std::move(lines));
}

TEST(Markdown, parsesTextIntoBlocks) {
    struct Case {
        const char* name;
        QString text;
        QList<Block> blocks;
    };
    // Each expected list is the full result, so an extra or missing block fails too. Table rows
    // keep the number of cells they were written with: under a header of two, the rows here have
    // one, three and two. A numbered list keeps no numbers: items written 3. and 7. are simply its
    // first and second. A line holding only a no-break space counts as blank.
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
    // EXPECT rather than ASSERT, so one wrong case is named and the rest still run.
    for (const Case& c : cases)
        EXPECT_EQ(Markdown::parse(c.text), c.blocks) << c.name;
}

TEST(Markdown, cellsSplitAtEveryPipe) {
    // The blanks outside the outer pipes go first, then the outer pipes, then the blanks around
    // each cell.
    EXPECT_EQ(Markdown::cells(" | a | b |c| "), QStringList({"a", "b", "c"}));
    // Only the outer pipes are dropped; two pipes side by side further in still enclose an empty
    // cell.
    EXPECT_EQ(Markdown::cells("|a||b|"), QStringList({"a", "", "b"}));
    EXPECT_EQ(Markdown::cells("a | b"), QStringList({"a", "b"}));
    // Both pipes are outer ones here, which leaves one empty cell and not an empty list.
    EXPECT_EQ(Markdown::cells("||"), QStringList({""}));
}

TEST(Markdown, boldRuns) {
    struct Case {
        QString text;
        QList<MRun> runs;
    };
    // A bold run needs text between its double stars and no star within that text. So "**a*b**"
    // and "****" stay as written, and in "***a***" the match starts at the second star, leaving
    // one plain star on each side. A line feed may stand inside a bold run, and an empty text
    // gives no runs at all, not one empty run.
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

TEST(MarkdownView, paintsItsBlocksWithoutRichTextOrWidgets) {
    MarkdownView view(QStringLiteral("**Hi** <b>there</b>\n\n1. one\n2. two\n\n| A | B |\n|--|--|\n| x |"));
    view.resize(420, view.heightForWidth(420));
    ASSERT_EQ(view.blocks().size(), 3);
    // The blocks are painted by the view itself, so a child widget for any of them would fail
    // here.
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
    const auto texts = [&](qsizetype block) {
        QStringList out;
        for (const auto& shown : view.shownTexts(block))
            out << shown.text;
        return out;
    };
    // The bold stars are gone from the shown text while the tags remain as plain characters, which
    // shows that nothing reads them as HTML.
    EXPECT_EQ(texts(0), QStringList{QStringLiteral("Hi <b>there</b>")});
    EXPECT_EQ(texts(1), QStringList({"one", "two"}));
    EXPECT_EQ(texts(2), QStringList({"A", "B", "x", ""})); // a missing cell shows empty
    // The index counts from 0, so index 1 gets the number 2; an unnumbered list has the same dot
    // at each place.
    EXPECT_EQ(MarkdownList::marker(1, true), QStringLiteral("2."));
    EXPECT_EQ(MarkdownList::marker(5, false), QStringLiteral("•"));

    // The header's cells stand in one row, the body's under them; every text inside its block.
    const auto cells = view.shownTexts(2);
    // Cells are numbered row by row: with two columns, 0 and 1 are the header, 2 and 3 the first
    // body row.
    EXPECT_EQ(cells[0].rect.top(), cells[1].rect.top());
    EXPECT_GT(cells[2].rect.top(), cells[0].rect.bottom());
    EXPECT_EQ(cells[2].rect.left(), cells[0].rect.left());
    for (qsizetype b = 0; b < 3; ++b)
        for (const auto& shown : view.shownTexts(b))
            EXPECT_TRUE(view.blockRect(b).contains(shown.rect)) << shown.text.toStdString();
    // QRect::bottom() is the last row of pixels inside the rectangle, so the 1 steps out of the
    // block and the 8 is the gap between blocks.
    EXPECT_EQ(view.blockRect(1).top(), view.blockRect(0).bottom() + 1 + 8);

    // The new text changes the first block, shortens the list and drops the table, so the view
    // must let go of what it laid out for the old blocks.
    view.setText(QStringLiteral("**Hi** <b>there</b> and more\n\n- one"));
    EXPECT_EQ(texts(0), QStringList{QStringLiteral("Hi <b>there</b> and more")});
    EXPECT_EQ(texts(1), QStringList{QStringLiteral("one")});
}

TEST(MarkdownTable, cellsAreCappedAt260) {
    const QString longText(400, QLatin1Char('w'));
    MarkdownTable table({QStringLiteral("Head"), QStringLiteral("x")}, {{longText, QStringLiteral("y")}});
    // The cap of 260 holds for the whole cell; 24 of it is padding, so the text gets at most 236.
    // The width of 1000 offered leaves room to spare, so it is the cap that limits the cell.
    EXPECT_LE(table.textRect(2, 1000).width(), 260 - 24);
    EXPECT_GT(table.textRect(2, 1000).height(), table.textRect(0, 1000).height()); // it wraps
    // A copy puts this character before a cell: cell 1 follows in the same row, cell 2 begins the
    // next one.
    EXPECT_EQ(table.separatorBefore(1), QLatin1Char('\t'));
    EXPECT_EQ(table.separatorBefore(2), QLatin1Char('\n'));
}

// A table wider than the view slides sideways under a horizontal wheel, no further than its edges; a
// vertical wheel, or one over a paragraph, is left to the thread around it.
TEST(MarkdownView, aWideTableSlidesSideways) {
    // One unbroken word, wide enough that three such columns cannot fit in 300.
    const QString cell(80, QLatin1Char('w'));
    MarkdownView view(QStringLiteral("Above\n\n| %1 | %1 | %1 |\n|--|--|--|\n| %1 | %1 | %1 |").arg(cell));
    view.resize(300, view.heightForWidth(300));
    view.show();
    const auto left = [&] { return view.shownTexts(1)[0].rect.left(); };
    const int start = left();
    // The text stands 12 inside its cell on both sides, and right() is the last pixel inside,
    // hence the 1. For example, columns of 260 from x = 0 put the first text at 12 and the end of
    // the third at 767: 767 + 12 - 12 + 12 + 1 = 780.
    const int gridWidth = view.shownTexts(1)[2].rect.right() + 12 - start + 12 + 1;
    // If the table fitted, there would be nothing to slide and the checks below would mean
    // nothing.
    ASSERT_GT(gridWidth, 300);
    // Sends one wheel step with an angle only and no pixel distance. The result tells whether the
    // view took the event or left it for a widget around it.
    const auto wheel = [&](QPoint angle, int y) {
        QWheelEvent event(QPointF(10, y), view.mapToGlobal(QPointF(10, y)), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };
    const int overTable = view.blockRect(1).center().y();
    EXPECT_TRUE(wheel(QPoint(-120, 0), overTable));
    // An angle of 120 moves the table by 60.
    EXPECT_EQ(left(), start - 60);
    // 40 steps ask for 2400, far more than the table has hidden, so the slide must stop where the
    // right edge of the grid meets that of the view.
    for (int i = 0; i < 40; ++i)
        wheel(QPoint(-120, 0), overTable);
    EXPECT_EQ(left(), start - (gridWidth - 300));
    for (int i = 0; i < 40; ++i)
        wheel(QPoint(120, 0), overTable);
    EXPECT_EQ(left(), start);
    // A refused wheel must also leave the table where it was, which the last check of this test
    // confirms.
    EXPECT_FALSE(wheel(QPoint(0, -120), overTable));
    EXPECT_FALSE(wheel(QPoint(-120, 0), view.blockRect(0).center().y()));
    EXPECT_EQ(left(), start);
}

// A drag selects across blocks; the copy is plain text, table cells apart by tabs, rows and blocks by
// line feeds. A double click takes a word; a new text that changes the selected blocks drops it.
TEST(MarkdownView, selectsAcrossBlocksAsPlainText) {
    MarkdownView view(
        QStringLiteral("First **bold** words\n\n- one\n- two\n\n| A | B |\n|--|--|\n| x | y |"));
    view.resize(420, view.heightForWidth(420));
    view.show();
    // The events go straight to the view. `buttons` is what is held once the event has happened:
    // the left button during press and move, none at the release.
    const auto press = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    const QRect first = view.shownTexts(0)[0].rect;
    // Index 2 is the first body cell, after the two header cells.
    const QRect cellX = view.shownTexts(2)[2].rect;
    press(QEvent::MouseButtonPress, first.topLeft() + QPoint(1, 2), Qt::LeftButton);
    press(QEvent::MouseMove, cellX.topLeft() + QPoint(200, 2), Qt::LeftButton); // past y, in its row
    press(QEvent::MouseButtonRelease, cellX.topLeft() + QPoint(200, 2), Qt::NoButton);
    // The stars, the list markers and the table's separator line are not part of the copy.
    EXPECT_EQ(view.selectedText(), QStringLiteral("First bold words\none\ntwo\nA\tB\nx\ty"));

    // The point lies just inside the second item, so the word taken is "two", in place of the
    // selection made by the drag.
    press(QEvent::MouseButtonDblClick, view.shownTexts(1)[1].rect.topLeft() + QPoint(2, 4), Qt::LeftButton);
    EXPECT_EQ(view.selectedText(), QStringLiteral("two"));

    view.selectAll();
    EXPECT_EQ(view.selectedText(), view.plainText());
    EXPECT_TRUE(view.plainText().startsWith(QStringLiteral("First bold words\none\ntwo\nA\tB")));
    // The added line becomes a second body row of the last table. That block was selected, so the
    // selection goes, although the text before it is unchanged.
    view.setText(view.text() + QStringLiteral("\n| z | w |"));
    EXPECT_EQ(view.selectedText(), QString());

    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->role(), QAccessible::StaticText);
    // The name is the plain text and not the Markdown source, and it already holds the row added
    // above.
    EXPECT_EQ(readable->text(QAccessible::Name), view.plainText());
}

TEST(MarkdownView, paragraphLineBreaksAndWrappedItemsKeepTheirHeight) {
    MarkdownView view(
        QStringLiteral("one\ntwo\n\n- a long item that wraps onto more than one line when narrow\n- b"));
    view.resize(400, 600);
    // A label with the same words on one line gives the height to beat: at 400 the paragraph can
    // only be taller because its line break was kept.
    const RunLabel single({{QStringLiteral("one two"), false}}, BrandText{}, Palette::text);
    EXPECT_GT(view.blockRect(0).height(), single.heightForWidth(400));
    view.resize(160, view.heightForWidth(160));
    const auto items = view.shownTexts(1);
    ASSERT_EQ(items.size(), 2);
    // The reference label has the item's text and the default style, so both should wrap alike at
    // the same width.
    const RunLabel wrapped({{items[0].text, false}}, BrandText{}, Palette::text);
    EXPECT_EQ(items[0].rect.height(), wrapped.heightForWidth(items[0].rect.width()));
    // At 1000 the label needs one line; being taller than that proves the item really wrapped at
    // 160.
    EXPECT_GT(items[0].rect.height(), wrapped.heightForWidth(1000));
    // Items stand 4 apart; the 1 steps past the last pixel row of the item above.
    EXPECT_EQ(items[1].rect.top(), items[0].rect.bottom() + 1 + 4);
    // No gap follows the last item: the block ends with it.
    EXPECT_EQ(view.blockRect(1).bottom(), items[1].rect.bottom());
}

} // namespace

namespace {

// What a view shows, block by block: where it stands, and the text and place of each text in it.
QStringList shown(const MarkdownView& view) {
    // One line for each block, such as "0,0 420x20: [one 0,0 30x20]", so that comparing two lists
    // compares all places and texts at once.
    QStringList lines;
    for (qsizetype b = 0; b < view.blocks().size(); ++b) {
        const QRect at = view.blockRect(b);
        QString line =
            QStringLiteral("%1,%2 %3x%4:").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
        for (const auto& text : view.shownTexts(b))
            line += QStringLiteral(" [%1 %2,%3 %4x%5]")
                        .arg(text.text)
                        .arg(text.rect.x())
                        .arg(text.rect.y())
                        .arg(text.rect.width())
                        .arg(text.rect.height());
        lines << line;
    }
    return lines;
}

// The sample mixes what is hard to cut: CR LF pairs, bold marks, a numbered list that runs
// straight into a table, ragged rows, text right under a table and a pipe row that is no table.
// The list has ten items, so its last marker is wider than the others.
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
    // Twelve copies make a text with many finished blocks before the growing end; it gets fewer
    // seeds than the short one.
    const QString longer = QStringList(12, streamed).join(QStringLiteral("\n\n"));
    for (const auto& [text, seeds] : {std::pair(streamed, 12u), std::pair(longer, 3u)}) {
        MarkdownView whole(text);
        whole.resize(420, whole.heightForWidth(420));
        whole.show();
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            // The standard fixes the sequence of mt19937 for a given seed, so the seed and
            // position in a failure message are enough to get the same cuts again.
            std::mt19937 random(seed);
            MarkdownView grown;
            grown.resize(420, 10);
            grown.show();
            qsizetype at = 0;
            while (at < text.size()) {
                // Each piece has 1 to 40 characters, so the loop always moves on, and the last
                // piece is held to the end of the text.
                at = std::min(text.size(), at + qsizetype(random() % 40) + 1);
                grown.setText(text.left(at));
                // A cut may change what earlier lines mean: "| Who | What |" is a paragraph until
                // its separator has two dashes, then it is a table header. ASSERT stops at the
                // first piece that goes wrong.
                ASSERT_EQ(grown.blocks(), Markdown::parse(text.left(at))) << "seed " << seed << " at " << at;
                // About one piece in four is laid out and painted; in between, several texts
                // follow each other without that, so both ways of catching up are covered.
                if (random() % 4 == 0) {
                    grown.resize(420, grown.heightForWidth(420));
                    QCoreApplication::processEvents();
                }
            }
            // Both views need the same final size before their places and images can be compared.
            grown.resize(420, grown.heightForWidth(420));
            QCoreApplication::processEvents();
            EXPECT_EQ(grown.heightForWidth(420), whole.heightForWidth(420)) << "seed " << seed;
            // The grown view was never resized to 200, so this height must not come from what it
            // kept for 420.
            EXPECT_EQ(grown.heightForWidth(200), whole.heightForWidth(200)) << "seed " << seed;
            EXPECT_EQ(grown.sizeHint(), whole.sizeHint()) << "seed " << seed;
            EXPECT_EQ(grown.minimumSizeHint(), whole.minimumSizeHint()) << "seed " << seed;
            EXPECT_EQ(shown(grown), shown(whole)) << "seed " << seed;
            EXPECT_EQ(grown.grab().toImage(), whole.grab().toImage()) << "seed " << seed;
        }
    }
}

// A shown view fed a streamed answer repaints only what changed, and what it shows is what a fresh paint
// would show: nothing stale is left where a list or table grew.
TEST(MarkdownView, aViewCatchingUpStopsAFramesWorthOnWithoutSplittingAPair) {
    // Each case gives the characters shown so far and where to stop next: one step further, but
    // not past the end. From 2 * step + 5 only step - 5 characters remain, so the stop is 3 *
    // step; a view already at the end stays there.
    const qsizetype step = MarkdownView::frameChars;
    const QString plain(3 * step, QLatin1Char('a'));
    // The halves sit at step - 1 and step, so a stop at step would part them. The stop moves back
    // to step - 1, and the next one counts a full step from there, to 2 * step - 1.
    QString paired = plain;
    paired[step - 1] = QChar(0xD83D); // a pair across the frame's end
    paired[step] = QChar(0xDE00);
    struct Case {
        QString text;
        qsizetype shown;
        qsizetype stop;
    };
    for (const Case& c :
         {Case{plain, 0, step}, Case{plain, step, 2 * step}, Case{plain, 2 * step + 5, 3 * step},
          Case{plain, 3 * step, 3 * step}, Case{QString(), 0, 0}, Case{paired, 0, step - 1},
          Case{paired, step - 1, 2 * step - 1}})
        EXPECT_EQ(MarkdownView::nextStop(c.text, c.shown), c.stop) << c.shown;
}

TEST(MarkdownView, repaintsWhatGrewAndLeavesNothingStale) {
    // As in a thread: a view that grows keeps what it painted, inside a window that stays.
    QWidget window;
    window.resize(420, 1600);
    auto* view = new MarkdownView(QString(), TextStep::base, Palette::text, &window);
    // With this attribute Qt repaints only the newly uncovered part on a resize. Whatever else
    // changed, the view has to mark for repainting itself.
    view->setAttribute(Qt::WA_StaticContents);
    view->resize(420, 10);
    window.show();
    QCoreApplication::processEvents();
    // A fixed seed, so the cuts are the same on every run.
    std::mt19937 random(7);
    qsizetype at = 0;
    while (at < streamed.size()) {
        at = std::min(streamed.size(), at + qsizetype(random() % 30) + 1);
        view->setText(streamed.left(at));
        view->resize(420, view->heightForWidth(420));
        QCoreApplication::processEvents();
        // This is the window's own buffer, with everything painted since it was shown. The cast
        // gives null where the platform does not paint into a QImage, and the test then fails
        // instead of reading it.
        auto* shown = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
        ASSERT_NE(shown, nullptr);
        // A view taller than the window would be cut off in the buffer, and the comparison would
        // fail for that reason alone.
        ASSERT_LT(view->height(), window.height());
        // grab() paints the whole view anew, so a pixel left over from an earlier piece shows as a
        // difference. Both sides are brought to one format, since images in different formats do
        // not compare by colour alone.
        ASSERT_EQ(shown->copy(view->geometry()).convertToFormat(QImage::Format_RGB32),
                  view->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "at " << at;
    }
}

// Text that does not extend the last one (an edit, a shorter text, another answer) is shown as if new.
TEST(MarkdownView, changedTextShowsAsTextSetAtOnce) {
    // The order matters, as each text replaces the one before: a cut to 200 characters, another
    // answer, changes inside its list and table, a list that turns numbered, nothing at all, and
    // the full answer again.
    const QStringList texts{
        streamed,
        streamed.left(200),
        QStringLiteral("- one\n- two\n\n| A | B |\n|--|--|\n| x | y |\n\nend"),
        QStringLiteral("- one\n\n| A | C |\n|--|--|\n| x |\n\nend"),
        QStringLiteral("1. one\n\nend"),
        QString(),
        streamed,
    };
    // One view goes through all the texts, so anything it wrongly keeps from an earlier one shows
    // against the fresh view.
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
        EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage()) << text.left(30).toStdString();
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
    // The runs are joined as they are, without marks for the bold part.
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Ship the beta"));
    label.setRuns({{QStringLiteral("Ship the beta on Friday"), false}});
    // The interface obtained before the change is asked again: it must read the label's present
    // text and not a copy.
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Ship the beta on Friday"));
}

// A label measures the same whatever it was asked before: its size on one line is the same whether it
// was measured on a line of its own or worked out from the text wrapped at another width.
TEST(RunLabel, measuresTheSameInAnyOrder) {
    const QList<QList<Markdown::Run>> texts{
        {{QStringLiteral("A line long enough to wrap at narrow widths, with "), false},
         {QStringLiteral("a bold end"), true},
         {QStringLiteral("\nand a second line"), false}},
        {{QStringLiteral("Plain words that wrap before "), false}, {QStringLiteral("BOLD"), true}},
        {{QStringLiteral("Tabs\tkeep\ttheir stops across a wrap, tab\tafter tab"), false}},
        {{QStringLiteral("Ünïcödé, emoji 😀 and a long word: "), false},
         {QString(60, QLatin1Char('w')), true},
         {QStringLiteral("  trailing  "), false}},
    };
    for (const auto& runs : texts) {
        // Makes a new label for each question, so the answer cannot depend on an earlier one.
        const auto alone = [&](int width) {
            return RunLabel(runs, BrandText{}, Palette::text).heightForWidth(width);
        };
        const QSize hint = RunLabel(runs, BrandText{}, Palette::text).sizeHint();
        // Around the one-line width too, where the text only just fits or only just wraps.
        for (const QList<int>& widths : {QList<int>{1000, 80, hint.width() - 5, 300, hint.width(), 150, 2000},
                                         QList<int>{80, hint.width() - 1, 150, hint.width(), 1000}}) {
            // One label takes all the questions of an order, one order starting wide and the other
            // narrow. The second pass repeats them when each width has been asked before.
            RunLabel asked(runs, BrandText{}, Palette::text);
            for (int i = 0; i < 2; ++i) {
                for (int width : widths)
                    EXPECT_EQ(asked.heightForWidth(width), alone(width)) << width;
                // The hint is asked only after the heights, while the expected one came from a
                // label asked nothing else.
                EXPECT_EQ(asked.sizeHint(), hint) << asked.text().toStdString();
            }
        }
        // Makes sure that each text does wrap at 80; otherwise equal heights would prove little.
        EXPECT_GT(alone(80), alone(2000));
    }
}

} // namespace
