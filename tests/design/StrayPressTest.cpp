// Quick clicks on drawn buttons, sent through the window system's path with its time stamps, so that Qt's own
// double-click detection turns a second press into a double click as it does for a real mouse.

#include "design/MButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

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

// The second press of a double click lands on a button that came under the pointer after the first click
// (a list reloaded between them): that button takes no part of the double click and stays unpressed,
// however it came there. A later click on it, no longer part of a double click, presses it.
TEST_F(StrayPressTest, ASecondPressOnAButtonThatCameUnderThePointerIsDropped) {
    const QRect place = first->geometry();
    const QPoint at = centreOf(first);
    struct Arrival {
        const char* how;
        // Before the first click: the button that will come under the pointer, where it waits.
        std::function<MButton*()> ready;
        // After the first click, which went to the first button: the other one comes under the pointer.
        std::function<void(MButton*)> arrive;
    };
    const Arrival arrivals[] = {
        {"moved there", [&] { return second; }, [&](MButton* other) { other->setGeometry(place); }},
        {"shown there",
         [&] {
             auto* hidden = new MButton(QStringLiteral("Hidden"));
             hidden->setParent(&window);
             hidden->setGeometry(place);
             hidden->hide();
             return hidden;
         },
         [](MButton* other) {
             other->show();
             other->raise();
         }},
        {"made there", [] { return nullptr; }, [](MButton*) {}},
        {"uncovered, still",
         [&] {
             auto* below = new MButton(QStringLiteral("Below"));
             below->setParent(&window);
             below->setGeometry(place);
             below->show();
             first->raise();
             return below;
         },
         [](MButton*) {}},
    };
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.how);
        first->show();
        first->setGeometry(place);
        second->setGeometry(150, 10, 120, 36);
        MButton* other = arrival.ready();
        QSignalSpy firstClicks(first, &QAbstractButton::clicked);
        click(at, clock);
        ASSERT_EQ(firstClicks.count(), 1);
        // The first button goes and the other takes its place under the pointer.
        first->hide();
        if (!other) {
            other = new MButton(QStringLiteral("New"));
            other->setParent(&window);
            other->setGeometry(place);
            other->show();
        }
        arrival.arrive(other);
        ASSERT_EQ(window.childAt(at), other);
        QSignalSpy otherClicks(other, &QAbstractButton::clicked);
        click(at, clock + 120);
        EXPECT_EQ(otherClicks.count(), 0);
        EXPECT_FALSE(other->isDown());
        click(at, clock + 5'000);
        EXPECT_EQ(otherClicks.count(), 1);
        if (other != second)
            delete other;
        clock += 10'000;
    }
}

// Two neighbours 2 px apart that stand still, clicked one after the other as quickly as a double click and
// as near (the next day of a month grid, an answer's icon buttons): each takes its own press.
TEST_F(StrayPressTest, AQuickClickOnANeighbourThatStoodStillPressesIt) {
    second->setGeometry(first->geometry().translated(first->width() + 2, 0));
    const QPoint onFirst(first->geometry().right(), first->geometry().center().y());
    const QPoint onSecond(second->geometry().left(), onFirst.y());
    ASSERT_LE((onSecond - onFirst).manhattanLength(),
              QGuiApplication::styleHints()->mouseDoubleClickDistance())
        << "the two clicks would not make a double click";
    ASSERT_EQ(window.childAt(onFirst), first);
    ASSERT_EQ(window.childAt(onSecond), second);
    QSignalSpy firstClicks(first, &QAbstractButton::clicked);
    QSignalSpy secondClicks(second, &QAbstractButton::clicked);
    for (int pair = 0; pair < 2; ++pair) {
        click(onFirst, clock);
        click(onSecond, clock + 120);
        clock += 5'000;
    }
    EXPECT_EQ(firstClicks.count(), 2);
    EXPECT_EQ(secondClicks.count(), 2);
}

// The first click rebuilds the row it came from (rating an answer makes its icon buttons again), so every
// button in it is a new one at the old place. A quick click on the neighbour, made again just as it stood,
// is still a click on it; another button where the pressed one stood, or one named otherwise where the
// neighbour stood, came under the pointer and takes no part in the double click.
TEST_F(StrayPressTest, AQuickClickOnANeighbourMadeAgainAsItStoodPressesIt) {
    const QRect leftPlace = first->geometry();
    const QRect rightPlace = leftPlace.translated(leftPlace.width() + 2, 0);
    const QPoint onLeft(leftPlace.right(), leftPlace.center().y());
    const QPoint onRight(rightPlace.left(), onLeft.y());
    ASSERT_LE((onRight - onLeft).manhattanLength(), QGuiApplication::styleHints()->mouseDoubleClickDistance())
        << "the two clicks would not make a double click";
    const auto make = [&](const QString& name, const QRect& place) {
        auto* button = new MButton(name);
        button->setParent(&window);
        button->setGeometry(place);
        button->show();
        return button;
    };
    struct Rebuild {
        const char* what;
        // The names the row is made again with, left and right.
        QString left;
        QString right;
        bool onNeighbour;
        int presses;
    };
    const Rebuild rebuilds[] = {
        {"the neighbour as it stood", QStringLiteral("Good answer"), QStringLiteral("Not right"), true, 1},
        {"the neighbour named otherwise", QStringLiteral("Good answer"), QStringLiteral("Undo"), true, 0},
        {"another where the pressed one stood", QStringLiteral("Next row"), QStringLiteral("Not right"),
         false, 0},
        {"the same name where the pressed one stood", QStringLiteral("Good answer"),
         QStringLiteral("Not right"), false, 0},
    };
    for (const Rebuild& rebuild : rebuilds) {
        SCOPED_TRACE(rebuild.what);
        delete std::exchange(first, make(QStringLiteral("Good answer"), leftPlace));
        delete std::exchange(second, make(QStringLiteral("Not right"), rightPlace));
        int firstPresses = 0;
        QObject::connect(first, &QAbstractButton::clicked, &window, [&] {
            ++firstPresses;
            // As a view rebuilds: the press may still be running inside the old buttons.
            for (MButton* old : {first, second}) {
                old->hide();
                old->deleteLater();
            }
            first = make(rebuild.left, leftPlace);
            second = make(rebuild.right, rightPlace);
        });
        click(onLeft, clock);
        ASSERT_EQ(firstPresses, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MButton* target = rebuild.onNeighbour ? second : first;
        const QPoint at = rebuild.onNeighbour ? onRight : onLeft;
        ASSERT_EQ(window.childAt(at), target);
        QSignalSpy presses(target, &QAbstractButton::clicked);
        click(at, clock + 120);
        EXPECT_EQ(presses.count(), rebuild.presses);
        EXPECT_FALSE(target->isDown());
        clock += 10'000;
    }
}

} // namespace
