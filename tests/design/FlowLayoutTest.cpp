/*
 * Checks a layout that wraps its children into rows. The first three tests use plain sizes without
 * widgets: how children split into rows, what overall size results, and which rectangle a child
 * gets. The last one runs real widgets through the usual QLayout calls. Expected numbers are
 * worked out by hand, so a change to the spacing, capping or rounding rules shows up as a
 * mismatch.
 */
#include "design/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

using namespace nolvar;

namespace {

using FlowRow = FlowLayout::Row;

// A child joins the row if the row's width, the spacing and the child's own width, capped at the
// line width, fit together. 45 + 10 + 45 = 100 stays, while 45 + 10 + 46 = 101 breaks. At width 0
// children are capped to 0, so a spacing of 4 alone forces a break and a spacing of 0 does not.
TEST(FlowLayout, breaksRowsAtTheLineWidth) {
    struct Case {
        const char* name;
        double maxWidth;
        double spacing;
        QList<QSizeF> sizes;
        // A row lists its child indexes, then its used width and the height of its tallest child.
        QList<FlowRow> rows;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"no children", 100, 8, {}, {}},
        {"no width: one row", inf, 8, {{50, 10}, {60, 20}, {70, 5}}, {{{0, 1, 2}, 196, 20}}},
        {"exact fill stays", 100, 10, {{45, 10}, {45, 10}}, {{{0, 1}, 100, 10}}},
        {"one point over breaks", 100, 10, {{45, 10}, {46, 10}}, {{{0}, 45, 10}, {{1}, 46, 10}}},
        {"wide child alone, capped",
         100,
         8,
         {{30, 10}, {300, 40}, {20, 10}},
         {{{0}, 30, 10}, {{1}, 100, 40}, {{2}, 20, 10}}},
        {"first child never breaks", 100, 8, {{300, 12}}, {{{0}, 100, 12}}},
        {"width 0 with spacing: a row each", 0, 4, {{10, 5}, {10, 5}}, {{{0}, 0, 5}, {{1}, 0, 5}}},
        {"width 0 without spacing: one row", 0, 0, {{10, 5}, {10, 7}}, {{{0, 1}, 0, 7}}},
        {"zero-wide children with spacing 0 share a row", 50, 0, {{0, 5}, {300, 9}}, {{{0, 1}, 50, 9}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowLayout::rows(c.maxWidth, c.sizes, c.spacing), c.rows) << c.name;
}

TEST(FlowLayout, sizeThatFits) {
    const QList<QSizeF> sizes = {{40, 10}, {40, 20}, {40, 30}};
    FlowLayout spaced(10);
    // 100 wide: [40 40] [40]; heights 20 + 10 + 30.
    EXPECT_EQ(spaced.sizeThatFits(100.0, sizes), QSizeF(100, 60));
    // Without a width: one row, as wide as it is.
    EXPECT_EQ(spaced.sizeThatFits(std::nullopt, sizes), QSizeF(140, 30));
    EXPECT_EQ(spaced.sizeThatFits(std::nullopt, {}), QSizeF(0, 0));
    EXPECT_EQ(spaced.sizeThatFits(320.0, {}), QSizeF(320, 0));
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite width is returned as given, unlike std::nullopt, which reports the 140 the row
    // really uses.
    EXPECT_EQ(spaced.sizeThatFits(inf, sizes).width(), inf);

    // The second argument is the gap between rows; left out, it equals the spacing. Children still
    // stand 10 apart, so the rows stay the same and the heights become 20 + 0 + 30 and, below, 20
    // + 4 + 30.
    FlowLayout touching(10, 0.0);
    EXPECT_EQ(touching.sizeThatFits(100.0, sizes), QSizeF(100, 50));
    FlowLayout wide(10, 4.0);
    EXPECT_EQ(wide.sizeThatFits(100.0, sizes), QSizeF(100, 54));
}

// Alignment shifts a row by its free width: row 1 leaves 200 - 100 = 100, so it starts at 10, 60
// or 110. Vertically, the child 10 high in a row 20 high moves down by 5, from y = 5 to 10.
TEST(FlowLayout, placesRowsByAlignmentAndCentresChildrenVertically) {
    const QList<QSizeF> sizes = {{60, 10}, {30, 20}, {150, 16}};
    const QRectF bounds(10, 5, 200, 400);
    struct Case {
        FlowAlignment alignment;
        QList<QRectF> frames;
    };
    // Row 1: 60 + 10 + 30 = 100 wide, 20 high; row 2: 150 wide, 16 high, 10 below row 1.
    const Case cases[] = {
        {FlowAlignment::leading, {{10, 10, 60, 10}, {80, 5, 30, 20}, {10, 35, 150, 16}}},
        {FlowAlignment::center, {{60, 10, 60, 10}, {130, 5, 30, 20}, {35, 35, 150, 16}}},
        {FlowAlignment::trailing, {{110, 10, 60, 10}, {180, 5, 30, 20}, {60, 35, 150, 16}}},
    };
    for (const Case& c : cases) {
        FlowLayout layout(10, std::nullopt, c.alignment);
        EXPECT_EQ(layout.place(bounds, sizes), c.frames) << int(c.alignment);
    }
    // A row 100 wide in bounds from x = 10 to 310.
    EXPECT_EQ(FlowLayout(8, std::nullopt, FlowAlignment::center).place(QRectF(10, 0, 300, 50), {{100, 10}}),
              QList<QRectF>{QRectF(110, 0, 100, 10)});
    EXPECT_EQ(FlowLayout(8, std::nullopt, FlowAlignment::trailing).place(QRectF(10, 0, 300, 50), {{100, 10}}),
              QList<QRectF>{QRectF(210, 0, 100, 10)});
    // A child wider than the bounds is given exactly the bounds' width.
    FlowLayout layout(8);
    EXPECT_EQ(layout.place(QRectF(0, 0, 100, 100), {{400, 30}}), QList<QRectF>{QRectF(0, 0, 100, 30)});
}

// Reports a chosen size hint, which makes the expected geometry exact; a plain QWidget has no
// valid hint of its own.
class Fixed : public QWidget {
public:
    explicit Fixed(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// The hidden child, 500 by 90, must add neither width, height nor spacing. At 120 wide, 50 + 8 +
// 50 = 108 fits and a third child would need 166, so `c` wraps. The size hint keeps all three in
// one row, hence 166 by 30.
TEST(FlowLayout, laysOutWidgetsAndSkipsHiddenOnes) {
    QWidget host;
    auto* flow = new FlowLayout(8, std::nullopt, FlowAlignment::leading, &host);
    auto* a = new Fixed({50, 20});
    auto* hidden = new Fixed({500, 90});
    auto* b = new Fixed({50, 30});
    auto* c = new Fixed({50, 20});
    flow->addWidget(a);
    flow->addWidget(hidden);
    flow->addWidget(b);
    flow->addWidget(c);
    hidden->hide();
    EXPECT_EQ(flow->heightForWidth(120), 30 + 8 + 20);
    EXPECT_EQ(flow->sizeHint(), QSize(166, 30));
    host.resize(120, flow->heightForWidth(120));
    host.show();
    flow->activate();
    // Set directly so the positions can be checked at once, without waiting for events. `a` is
    // centred in the row of height 30 at y = 5, and `c` starts at 30 + 8 = 38.
    flow->setGeometry(host.rect());
    EXPECT_EQ(a->geometry(), QRect(0, 5, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(58, 0, 50, 30));
    EXPECT_EQ(c->geometry(), QRect(0, 38, 50, 20));
}

} // namespace
