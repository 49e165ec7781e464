/*
 * Builds the kit's widgets and checks which pieces they create, where these lie and how they move.
 * The layout tests size and show a widget, let the event loop run so that pending layout work is
 * done, and then read the geometry. The motion tests first switch the shared Appearance through
 * setReducedMotion and wait with spinUntil for an animation to end. OutsetPage is the common page
 * for the Outset tests, with sizes chosen so that positions can be worked out by hand.
 */
#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Empty.h"
#include "design/FadeIn.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MCard.h"
#include "design/Outset.h"
#include "design/Page.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/Rise.h"
#include "design/Row.h"
#include "design/TokenLabel.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The desktop setting says whether animations are enabled, the opposite of reduced, hence the
// negation. Appearance is shared by the whole process, so a change lasts into later tests until it
// is set back.
void setReducedMotion(bool reduced) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(!reduced));
}

TEST(Part, headerOnlyWithTitleOrAction) {
    struct Case {
        std::optional<QString> title;
        std::optional<int> count;
        bool action;
        bool header;
        QString countText;
    };
    // A count of 0 or below gives no text, the same as no count. The row without a title but with
    // an action still has a header, though not a count label, even with a count of 5.
    const Case cases[] = {
        {QStringLiteral("People"), 3, false, true, QStringLiteral("3")},
        {QStringLiteral("People"), 0, false, true, QString()},
        {QStringLiteral("People"), -2, false, true, QString()},
        {QStringLiteral("People"), std::nullopt, true, true, QString()},
        {std::nullopt, 5, true, true, QStringLiteral("5")},
        {std::nullopt, std::nullopt, false, false, QString()},
    };
    for (const Case& c : cases) {
        Part part(c.title, c.count, c.action ? new QWidget : nullptr, new QWidget);
        EXPECT_EQ(part.header() != nullptr, c.header);
        EXPECT_EQ(Part::countText(c.count), c.countText);
        // The label needs both a title and a count text, while countText looks at the number
        // alone.
        EXPECT_EQ(part.countLabel() != nullptr, c.title && !c.countText.isEmpty());
        if (part.header()) {
            EXPECT_GE(part.header()->minimumHeight(), 30);
        }
    }
}

// An empty sub text must count as none; otherwise the row would keep a blank second line.
TEST(Row, emptySubShowsOneLine) {
    Row none(QStringLiteral("Title"));
    Row empty(QStringLiteral("Title"), QString());
    Row sub(QStringLiteral("Title"), QStringLiteral("Sub"));
    EXPECT_EQ(none.subLabel(), nullptr);
    EXPECT_EQ(empty.subLabel(), nullptr);
    // ASSERT ends the test on null, since the next line reads through the pointer.
    ASSERT_NE(sub.subLabel(), nullptr);
    EXPECT_EQ(sub.subLabel()->text(), QStringLiteral("Sub"));
}

// The disc and the text label are not created at all when their content is missing, so null is the
// thing to test for, not a hidden widget.
TEST(Empty, showsOnlyWhatIsGiven) {
    Empty bare(nullptr, QStringLiteral("Nothing here"));
    EXPECT_EQ(bare.iconDisc(), nullptr);
    EXPECT_EQ(bare.textLabel(), nullptr);
    Empty full(&Lucide::named(u"users"), QStringLiteral("No people yet"), QStringLiteral("Add someone."),
               new MButton(QStringLiteral("Add")));
    ASSERT_NE(full.iconDisc(), nullptr);
    EXPECT_EQ(full.iconDisc()->size(), QSize(48, 48));
    EXPECT_EQ(full.textLabel()->maximumWidth(), 448);
}

TEST(Page, headerWrapsAndTitleStopsAtTwoLines) {
    auto* action = new MButton(QStringLiteral("New entry"));
    Page page(QStringLiteral("Brain"), {action}, new QWidget);
    page.resize(900, 600);
    page.show();
    // Layout changes are carried out by posted events, so the geometry is not final until these
    // have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.headerIsOneRow());
    // Actions at the trailing edge of the column, 24 in from the side.
    EXPECT_EQ(action->mapTo(page.column(), QPoint(action->width(), 0)).x(), page.column()->width() - 24);

    // At a width of 200 the title and the action no longer fit side by side; the action moves to a
    // row of its own and starts at the header's left edge.
    page.resize(200, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.headerIsOneRow());
    EXPECT_EQ(action->mapTo(page.header(), QPoint(0, 0)).x(), 0);

    page.setTitle(QStringLiteral("A title long enough to need three lines of its own at this width"));
    QCoreApplication::processEvents();
    const QStringList lines = page.titleLines();
    // Exactly two lines are required before lines[1] is read. The last one ends in the ellipsis
    // character U+2026, a single character and not three dots.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST(Page, columnIsCappedAndCentred) {
    Page page(QStringLiteral("Calendar"), {}, new QWidget);
    page.resize(1600, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.column()->width(), 1248);
    // Centring is measured in the viewport, which a scroll bar could make narrower than the page.
    // With a viewport of the full 1600 the column starts at (1600 - 1248) / 2 = 176.
    EXPECT_EQ(page.column()->x(), (page.viewport()->width() - 1248) / 2);
    page.resize(700, 600);
    QCoreApplication::processEvents();
    // Below the cap the column takes the full width of the viewport.
    EXPECT_EQ(page.column()->width(), page.viewport()->width());
    EXPECT_EQ(page.column()->layout()->contentsMargins().top(), 48);

    QWidget host;
    // Compact is set on the host, not on the page, and the page created inside it must pick it up:
    // its top margin is 16 instead of 48.
    setCompact(&host, true);
    auto* compact = new Page(QStringLiteral("Tight"), {}, nullptr, &host);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(isCompact(compact));
    EXPECT_EQ(compact->column()->layout()->contentsMargins().top(), 16);
}

TEST(Rise, playsOnceAndOnlyFadesWithReducedMotion) {
    for (bool reduced : {false, true}) {
        // The setting has to be in place before the widget is shown, since the start offset
        // checked below depends on it.
        setReducedMotion(reduced);
        QWidget widget;
        Rise* rise = Rise::apply(&widget);
        // A second apply hands back the Rise already there, so a widget does not end up with two
        // of them.
        EXPECT_EQ(Rise::apply(&widget), rise);
        ASSERT_NE(rise->effect(), nullptr);
        EXPECT_EQ(rise->effect()->opacity(), 0);
        widget.show();
        EXPECT_TRUE(rise->shown());
        // Read straight after show, before the event loop has moved the animation on, so the
        // offset still has its starting value: 8 normally, 0 when the widget may only fade.
        EXPECT_EQ(rise->effect()->offset(), reduced ? 0.0 : 8.0);
        ASSERT_TRUE(test::spinUntil([&] { return !rise->isRunning(); }, 2000));
        // The effect is taken off the widget when the animation ends; a finished widget is painted
        // directly again.
        EXPECT_EQ(widget.graphicsEffect(), nullptr);
        // Shown again: already in place.
        widget.hide();
        widget.show();
        EXPECT_FALSE(rise->isRunning());
    }
    setReducedMotion(false);
}

// A fade is motion too: with reduced motion what comes is there at once and what goes is gone, with no
// fading picture left behind (the chat's thinking row, the quick-ask panel's rows).
TEST(Fade, followsReducedMotion) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        setReducedMotion(reduced);
        QWidget holder;
        holder.resize(200, 100);
        auto* row = new QLabel(QStringLiteral("Nolvar is thinking"), &holder);
        row->setGeometry(0, 0, 200, 40);
        holder.show();
        // fadeOut follows while the fade-in is still under way, so the two must work back to back
        // on one widget.
        fadeIn(row);
        EXPECT_EQ(row->graphicsEffect() != nullptr, !reduced) << "fading in";
        fadeOut(row);
        EXPECT_TRUE(row->isHidden());
        // The row itself is hidden at once in both modes. With full motion a separate child of the
        // holder, found by its object name, does the fading in its place.
        EXPECT_EQ(holder.findChild<QWidget*>(QStringLiteral("fadingOut")) != nullptr, !reduced)
            << "fading out";
    }
    setReducedMotion(false);
}

// Unlike Rise::apply, this variant starts over on a later show: the effect removed after the first
// run is installed again and the opacity is back at 0.
TEST(Rise, eachShowPlaysAgainWhenShownAnew) {
    QWidget widget;
    Rise* rise = Rise::applyEachShow(&widget);
    widget.show();
    ASSERT_TRUE(rise->isRunning());
    ASSERT_TRUE(test::spinUntil([&] { return !rise->isRunning(); }, 2000));
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
    widget.hide();
    widget.show();
    EXPECT_TRUE(rise->isRunning());
    ASSERT_NE(rise->effect(), nullptr);
    EXPECT_EQ(widget.graphicsEffect(), rise->effect());
    EXPECT_EQ(rise->effect()->opacity(), 0);
}

TEST(MCard, keepsItsPadding) {
    MCard card(20, new QWidget);
    const QMargins m = card.layout()->contentsMargins();
    EXPECT_EQ(m.left(), 20);
    EXPECT_EQ(m.top(), 20);
    // The bottom margin also holds the room for the shadow, so the padding seen by the eye remains
    // 20 there.
    EXPECT_EQ(m.bottom(), 20 + MCard::shadowRoom);
}

// A page with room on every side, a flush part in it, and in the part an outset holding content of a known
// size.
struct OutsetPage {
    // The window owns the rest: adding widgets to the nested layouts gives them parents beneath
    // it, so the plain pointers need no deleting. They dangle once a test deletes their parent.
    QWidget window;
    QWidget* above = new QWidget;
    QWidget* part = new QWidget;
    QWidget* content = new QWidget;
    Outset* outset;

    explicit OutsetPage(QMargins outsets) {
        auto* page = new QVBoxLayout(&window);
        page->setContentsMargins(40, 40, 40, 40);
        page->setSpacing(0);
        above->setFixedHeight(10);
        page->addWidget(above);
        page->addWidget(part);
        // The stretch takes the spare height, which keeps the part at the height it asks for.
        page->addStretch(1);
        auto* flush = new QVBoxLayout(part);
        // With no margins here the holder fills the part exactly, so anything reaching out must
        // leave the part's own rectangle.
        flush->setContentsMargins(0, 0, 0, 0);
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* block = new QWidget;
        block->setFixedSize(100, 40);
        inner->addWidget(block);
        outset = new Outset(content, outsets);
        flush->addWidget(outset);
        // The window's width of 400 less the two margins of 40 leaves the holder 320, the width
        // the tests wait for.
        window.resize(400, 300);
    }
    // Where the content is and where the holder is, in the window's coordinates.
    QRect contentRect() const { return QRect(content->mapTo(&window, QPoint(0, 0)), content->size()); }
    QRect holderRect() const { return QRect(outset->mapTo(&window, QPoint(0, 0)), outset->size()); }
};

TEST(Outset, contentReachesTheGivenPointsBeyondEachSide) {
    // QMargins takes left, top, right, bottom. The cases cover reaching up and down only, reaching
    // out on all sides, and four unequal sides that would show a swapped pair.
    const QMargins cases[] = {{0, 12, 0, 12}, {12, 12, 12, 12}, {6, 0, 10, 4}};
    for (const QMargins& outsets : cases) {
        SCOPED_TRACE(testing::Message() << outsets.left() << "," << outsets.top() << "," << outsets.right()
                                        << "," << outsets.bottom());
        OutsetPage page(outsets);
        page.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
        ASSERT_TRUE(test::spinUntil([&] { return page.outset->width() == 320; }));
        // The layout is asked for the content's size less the outsets.
        EXPECT_EQ(page.outset->sizeHint(),
                  QSize(100 - outsets.left() - outsets.right(), 40 - outsets.top() - outsets.bottom()));
        // The left is the page margin of 40; the top adds the 10 of the widget above.
        EXPECT_EQ(page.holderRect().topLeft(), QPoint(40, 50));
        // With 12 on each side the holder at (40, 50) puts the content at (28, 38), 344 wide.
        EXPECT_EQ(page.contentRect(), page.holderRect().marginsAdded(outsets));
        if (outsets.left() > 0 || outsets.right() > 0) {
            // What reaches sideways shows whole, though the part it stands in is no wider than the holder.
            EXPECT_EQ(page.content->visibleRegion().boundingRect(), page.content->rect());
            // Qt clips a child to its parent's rectangle, so content reaching sideways must live
            // outside the part to show whole.
            EXPECT_FALSE(page.part->isAncestorOf(page.content));
        }
    }
}

// Content that is no descendant of the part gets nothing from it by itself. Its place, enabled
// state, visibility and lifetime must be passed on by the Outset, and each is checked in turn.
TEST(Outset, contentReachingSidewaysFollowsTheParts) {
    OutsetPage page({12, 12, 12, 12});
    page.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    ASSERT_TRUE(test::spinUntil([&] { return page.content->isVisible() && page.outset->width() == 320; }));

    page.above->setFixedHeight(30);
    // The new top is the margin of 40 plus the 30 above. Once the holder is there, the content
    // must already have moved with it.
    ASSERT_TRUE(test::spinUntil([&] { return page.holderRect().top() == 70; }));
    EXPECT_EQ(page.contentRect(), page.holderRect().marginsAdded({12, 12, 12, 12}));

    page.part->setEnabled(false);
    EXPECT_FALSE(page.content->isEnabled());
    page.part->setEnabled(true);
    EXPECT_TRUE(page.content->isEnabled());

    page.part->hide();
    EXPECT_FALSE(page.content->isVisible());
    page.part->show();
    EXPECT_TRUE(page.content->isVisible());

    // The content goes with its holder.
    QPointer<QWidget> content(page.content);
    // Deleting the part destroys the holder as its child. The content is not beneath the part, so
    // the QPointer turning null shows that the holder took it along.
    delete page.part;
    EXPECT_TRUE(content.isNull());
}

} // namespace
