// The region picker on a real X server: a window shows known text, a region dragged over it is captured
// from the frozen screen and read back exactly; a click on nothing keeps the shade up, Esc ends the pick,
// and a shade closed by anything else ends it too.

#include "keep/Reading.h"
#include "keep/Selection.h"
#include "keep/ShadeWindow.h"
#include "platform/reading/TextReader.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

struct PickRun {
    std::optional<std::optional<Picked>> result;
};

QCoro::Task<> run(Selection* selection, PickRun* out) {
    out->result = co_await selection->pick();
}

ShadeWindow* shownShade(Selection& selection) {
    ShadeWindow* shade = nullptr;
    spinUntil([&] {
        shade = selection.shades().isEmpty() ? nullptr : selection.shades().first().data();
        return shade && shade->isVisible();
    });
    return shade;
}

} // namespace

TEST(SelectionDisplay, DraggedRegionIsCapturedAndRead) {
    QLabel page(QStringLiteral("Keep this line for later\nThe second line of the note"));
    page.setWindowFlag(Qt::FramelessWindowHint);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    page.setFont(font);
    page.setMargin(30);
    page.setStyleSheet(QStringLiteral("background: white; color: black;"));
    page.setGeometry(200, 200, 520, 160);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, patientMs));
    // The picture of the screen is taken from what the screen shows: the page, drawn.
    ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(&page); }));

    Selection selection;
    PickRun picking;
    auto task = run(&selection, &picking);
    ShadeWindow* shade = shownShade(selection);
    ASSERT_TRUE(shade);
    // The app's own window is never offered.
    EXPECT_TRUE(Selection::listWindows().isEmpty() ||
                !SelectionRules::windowAt(QPointF(300, 250), Selection::listWindows()));

    // A click on nothing leaves the shade up.
    QTest::mouseClick(shade, Qt::LeftButton, {}, QPoint(1500, 900));
    QTest::qWait(100);
    EXPECT_FALSE(picking.result);
    EXPECT_TRUE(selection.isOpen());

    QTest::mousePress(shade, Qt::LeftButton, {}, QPoint(205, 205));
    QTest::mouseMove(shade, QPoint(500, 300));
    QTest::mouseMove(shade, QPoint(715, 355));
    EXPECT_EQ(shade->region(), QRectF(205, 205, 510, 150));
    saveShot(shade, "quick-ask", "picker.png");
    QTest::mouseRelease(shade, Qt::LeftButton, {}, QPoint(715, 355));
    ASSERT_TRUE(spinUntil([&] { return picking.result.has_value(); }));
    ASSERT_TRUE(*picking.result);
    EXPECT_EQ((*picking.result)->rect, QRectF(205, 205, 510, 150));
    EXPECT_EQ((*picking.result)->pid, 0);
    EXPECT_FALSE(selection.isOpen());

    const QImage picture = selection.capture((*picking.result)->rect);
    ASSERT_EQ(picture.size(), QSize(510, 150));
    if (!TextReader::isAvailable())
        GTEST_SKIP() << "no Tesseract English model";
    const auto read = await(Reading::read(picture), 60000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QStringLiteral("Keep this line for later\nThe second line of the note"));
}

TEST(SelectionDisplay, EscapeOrAClosedShadeEndsThePick) {
    {
        Selection selection;
        PickRun picking;
        auto task = run(&selection, &picking);
        ShadeWindow* shade = shownShade(selection);
        ASSERT_TRUE(shade);
        QTest::keyClick(shade, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return picking.result.has_value(); }));
        EXPECT_FALSE(*picking.result);
    }
    {
        Selection selection;
        PickRun picking;
        auto task = run(&selection, &picking);
        ShadeWindow* shade = shownShade(selection);
        ASSERT_TRUE(shade);
        shade->close();
        ASSERT_TRUE(spinUntil([&] { return picking.result.has_value(); }));
        EXPECT_FALSE(*picking.result);
        EXPECT_FALSE(selection.isOpen());
    }
}
