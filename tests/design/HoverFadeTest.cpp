#include "design/HoverFade.h"

#include "support/Await.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace nolvar;
using nolvar::test::spinUntil;

namespace {

// A message's actions row: transparent until the pointer is over the message or a control of the row has
// the keyboard focus, fading in and out, in its place all along; a row asked to show always stays.
TEST(HoverFade, showsTheRowWhileThePointerIsOverTheAreaOrTheFocusInTheRow) {
    QWidget area;
    auto* column = new QVBoxLayout(&area);
    auto* row = new QWidget;
    row->setMinimumSize(80, 24);
    column->addWidget(row);
    area.show();
    auto* fade = new HoverFade(&area, row);
    const auto send = [&](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(&area, &event);
    };

    EXPECT_EQ(fade->opacity(), 0.0);
    EXPECT_TRUE(row->isVisible());
    EXPECT_GE(row->height(), 24);
    send(QEvent::Enter);
    EXPECT_LT(fade->opacity(), 1.0); // it fades in, not at once
    EXPECT_TRUE(spinUntil([&] { return fade->opacity() == 1.0; }));
    send(QEvent::Leave);
    EXPECT_TRUE(spinUntil([&] { return fade->opacity() == 0.0; }));

    // A control of the row with the keyboard focus shows it.
    auto* button = new QPushButton(QStringLiteral("Copy"), row);
    button->show();
    area.activateWindow();
    button->setFocus();
    ASSERT_TRUE(spinUntil([&] { return button->hasFocus(); }));
    EXPECT_TRUE(spinUntil([&] { return fade->opacity() == 1.0; }));
    button->clearFocus();
    EXPECT_TRUE(spinUntil([&] { return fade->opacity() == 0.0; }));

    fade->setAlways(true);
    EXPECT_EQ(fade->opacity(), 1.0);
    send(QEvent::Enter);
    send(QEvent::Leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(fade->opacity(), 1.0);
    fade->setAlways(false);
    EXPECT_EQ(fade->opacity(), 0.0);
}

} // namespace
