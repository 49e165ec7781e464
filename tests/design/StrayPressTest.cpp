// Quick clicks on drawn buttons, sent through the window system's path with its time stamps, so that Qt's own
// double-click detection turns a second press into a double click as it does for a real mouse.

#include "design/MButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class StrayPressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Placed by hand: a layout would put a moved button back.
        window.resize(300, 100);
        first = new MButton(QStringLiteral("Next month"));
        second = new MButton(QStringLiteral("Other"));
        first->setParent(&window);
        second->setParent(&window);
        first->setGeometry(10, 10, 120, 36);
        second->setGeometry(150, 10, 120, 36);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QPoint centreOf(QWidget* button) const { return button->mapTo(&window, button->rect().center()); }

    // One click of the left button at the point, pressed and released at the given times.
    void click(QPoint at, quint64 pressedAt) {
        QWindow* handle = window.windowHandle();
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, int(pressedAt));
        QCoreApplication::processEvents();
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, int(pressedAt + 40));
        QCoreApplication::processEvents();
    }

    QWidget window;
    MButton* first = nullptr;
    MButton* second = nullptr;
    // Far from any earlier test's clicks, and far enough apart for two pairs to stay two pairs.
    quint64 clock = 7'000'000;
};

// A button's own double click presses it twice, as two clicks would: two double clicks on "Next month" move
// four months.
TEST_F(StrayPressTest, AButtonsOwnDoubleClickPressesItTwice) {
    QSignalSpy clicks(first, &QAbstractButton::clicked);
    const QPoint at = centreOf(first);
    for (int pair = 0; pair < 2; ++pair) {
        click(at, clock);
        click(at, clock + 120);
        clock += 5'000;
    }
    EXPECT_EQ(clicks.count(), 4);
}

// The second press of a double click lands on a button that came under the pointer after the first click (a
// list reloaded between them): that button takes no part of the double click and stays unpressed.
TEST_F(StrayPressTest, ASecondPressOnAButtonThatMovedUnderThePointerIsDropped) {
    QSignalSpy firstClicks(first, &QAbstractButton::clicked);
    QSignalSpy secondClicks(second, &QAbstractButton::clicked);
    const QPoint at = centreOf(first);
    click(at, clock);
    ASSERT_EQ(firstClicks.count(), 1);
    // The first button goes and the second takes its place under the pointer.
    first->hide();
    second->setGeometry(first->geometry());
    ASSERT_EQ(window.childAt(at), second);
    click(at, clock + 120);
    EXPECT_EQ(secondClicks.count(), 0);
    EXPECT_FALSE(second->isDown());
    // A later click on it, no longer part of a double click, presses it.
    click(at, clock + 5'000);
    EXPECT_EQ(secondClicks.count(), 1);
}

} // namespace
