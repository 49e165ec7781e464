// The region picker's decisions: drags, clicks, the front-most window, the size label.

#include "keep/SelectionRules.h"

#include <gtest/gtest.h>

using namespace nolvar;

// Each case gives a dragged region, or none for a plain click, with the pointer's place at
// release. A region at least 12 wide and high is kept as drawn and takes its title, pid and window
// id from the window under its centre. With no window there it takes the fallback title "Front"
// and pid 0.
TEST(SelectionRulesTest, ReleasePicksARegionAWindowOrNothing) {
    // The order is front to back, and it decides: the first window lies wholly inside the second,
    // so (200, 200) is in both and must give the first.
    const QList<PickableWindow> windows = {
        {QRectF(100, 100, 300, 200), "Editor", 41, 0x1400007}, // in front
        {QRectF(50, 50, 800, 600), "Browser", 42, 0x2600003},
    };
    struct Case {
        const char* name;
        std::optional<QRectF> region;
        QPointF at;
        std::optional<Picked> picked;
    };
    // In the 11-wide case the region's centre, (125.5, 220), is over the front window, but the
    // pointer at (131, 320) is below its bottom edge at 300. The back window's whole frame is
    // therefore picked, which shows that a click goes by the pointer and not by the centre.
    const Case cases[] = {
        {"region centred on the front window",
         QRectF(150, 150, 100, 50),
         {250, 200},
         Picked{QRectF(150, 150, 100, 50), "Editor", 41, 0x1400007}},
        {"region centred on the back window",
         QRectF(500, 400, 100, 100),
         {600, 500},
         Picked{QRectF(500, 400, 100, 100), "Browser", 42, 0x2600003}},
        {"region over no window",
         QRectF(900, 700, 12, 12),
         {912, 712},
         Picked{QRectF(900, 700, 12, 12), "Front", 0}},
        {"11 wide is a click on the window under the pointer",
         QRectF(120, 120, 11, 200),
         {131, 320},
         Picked{QRectF(50, 50, 800, 600), "Browser", 42, 0x2600003}},
        {"click on the front window",
         std::nullopt,
         {200, 200},
         Picked{QRectF(100, 100, 300, 200), "Editor", 41, 0x1400007}},
        {"click on nothing", std::nullopt, {1000, 900}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionRules::release(c.region, c.at, windows, "Front"), c.picked) << c.name;
}

TEST(SelectionRulesTest, DragsNormaliseAndLabelsTruncate) {
    // Dragging up or left still gives a positive size: from x 300 to 100 the left edge is 100 and
    // the width 200.
    EXPECT_EQ(SelectionRules::dragged({300, 200}, {100, 250}), QRectF(100, 200, 200, 50));
    EXPECT_EQ(SelectionRules::dragged({10, 10}, {10, 10}), QRectF(10, 10, 0, 0));
    // Fractions are cut off, not rounded: 150.6 reads as 150.
    EXPECT_EQ(SelectionRules::sizeLabel(QRectF(0, 0, 150.6, 80.2)), QString::fromUtf8("150 × 80"));
    // The label's pill ends at the region's right edge, 4 points under it.
    EXPECT_EQ(SelectionRules::sizePill(QRectF(100, 100, 200, 50), QSizeF(60, 14)), QRectF(228, 154, 72, 20));
    EXPECT_EQ(SelectionRules::windowAt({5, 5}, {}), std::nullopt);
}
