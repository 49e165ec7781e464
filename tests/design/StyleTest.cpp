#include "design/FocusRing.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/NolvarStyle.h"

#include "support/Await.h"

#include <QApplication>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class Style : public testing::Test {
protected:
    void SetUp() override { NolvarStyle::install(); }
};

TEST_F(Style, ScrollBarsAreThinOverlaysWithoutArrows) {
    QScrollArea area;
    auto* content = new QLabel(QStringLiteral("Tall"));
    content->setMinimumSize(200, 2000);
    area.setWidget(content);
    area.resize(300, 400);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_TRUE(test::spinUntil([&] { return bar->isVisible(); }));
    // The bar lies over the content: the viewport keeps the whole width.
    EXPECT_EQ(area.viewport()->width(), area.width() - 2 * area.frameWidth());
    EXPECT_LE(bar->width(), NolvarStyle::scrollBarExtent);

    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 1000;
    option.pageStep = 500;
    option.sliderPosition = 1000;
    option.rect = QRect(0, 0, 10, 300);
    QStyle* style = bar->style();
    EXPECT_TRUE(
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
    EXPECT_TRUE(
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
    // The handle runs the whole length: a third of it for a third of the content, down at the end.
    const QRect handle =
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_EQ(handle, QRect(0, 200, 10, 100));
}

TEST_F(Style, MenusArePaddedAndRounded) {
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    menu.addAction(QStringLiteral("Delete"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(test::spinUntil([&] { return menu.isVisible(); }));
    const QRect first = menu.actionGeometry(menu.actions()[0]);
    EXPECT_GE(first.top(), NolvarStyle::menuPadding);
    EXPECT_GE(first.left(), NolvarStyle::menuPadding);
    EXPECT_GE(first.height(), 30);
    // The corners are cut; the middle of each edge is not.
    const QRegion mask = menu.mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(menu.width() - 1, menu.height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(menu.width() / 2, 0)));
    menu.close();
}

TEST_F(Style, TheKeyboardFocusIsRingedWhateverTheControl) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* first = new MButton(QStringLiteral("First"));
    auto* second = new MButton(QStringLiteral("Second"));
    auto* label = new QLabel(QStringLiteral("Not focusable"));
    layout->addWidget(field);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(label);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }));
    FocusRing& ring = FocusRing::shared();

    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return ring.target() == first; }));
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(test::spinUntil([&] { return ring.target() == second; }));
    auto* frame = window.findChild<QFocusFrame*>();
    ASSERT_TRUE(frame);
    // Around the control, a few points outside it.
    EXPECT_TRUE(frame->geometry().contains(second->geometry()));
    EXPECT_GT(frame->width(), second->width());

    // A click gives no ring, and a text field shows its caret instead.
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ring.target(), nullptr);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ring.target(), nullptr);
    EXPECT_FALSE(FocusRing::wantsRing(field));
    EXPECT_FALSE(FocusRing::wantsRing(label));
    EXPECT_TRUE(FocusRing::wantsRing(second));
}

// A button pressed with the pointer that then goes away (hidden) hands the focus on as if by Tab: no ring
// follows it. Pressed from the keyboard, the ring does. Disabled for the press, it keeps the keys in its
// place, and the ring stays around it when they came from the keyboard.
TEST_F(Style, NoRingFollowsTheFocusAfterAClickedButtonGoesAway) {
    enum class Away { disabled, hidden };
    for (const Away away : {Away::disabled, Away::hidden}) {
        for (const bool byKeys : {false, true}) {
            SCOPED_TRACE(int(away) * 2 + byKeys);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* add = new MButton(QStringLiteral("Add it"));
            auto* next = new MButton(QStringLiteral("Next"));
            layout->addWidget(add);
            layout->addWidget(next);
            QObject::connect(
                add, &QAbstractButton::clicked, add,
                [add, away] {
                    if (away == Away::disabled)
                        add->setEnabled(false);
                    else
                        add->hide();
                },
                Qt::QueuedConnection);
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }));
            add->setFocus(Qt::OtherFocusReason);
            if (byKeys)
                QTest::keyClick(add, Qt::Key_Space);
            else
                QTest::mouseClick(add, Qt::LeftButton);
            if (away == Away::disabled) {
                // On the stop in its place.
                ASSERT_TRUE(test::spinUntil(
                    [&] { return KeysLanding::standsFor(QApplication::focusWidget()) == add; }, 2000));
                EXPECT_FALSE(next->hasFocus());
                EXPECT_EQ(QApplication::focusWidget()->geometry(), add->geometry());
                EXPECT_EQ(FocusRing::shared().target(), byKeys ? QApplication::focusWidget() : nullptr);
                continue;
            }
            ASSERT_TRUE(test::spinUntil([&] { return next->hasFocus(); }, 2000));
            if (byKeys)
                EXPECT_EQ(FocusRing::shared().target(), next);
            else {
                EXPECT_EQ(FocusRing::shared().target(), nullptr);
                EXPECT_FALSE(FocusRing::showsKeyboardFocus(next));
            }
        }
    }
}

} // namespace
