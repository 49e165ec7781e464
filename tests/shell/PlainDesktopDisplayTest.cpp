// The main window on an X server where no compositing manager runs, as under a plain window manager: the
// menus' rounded corners are cut out of their windows, not drawn on black. The pictures are taken from the
// screen itself, as a person sees it.

#include "ask/composer/Composer.h"
#include "ask/screens/ChatScreen.h"
#include "design/WindowShape.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class PlainDesktopDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/home", standin::Reply::json(200, R"({"chips":[]})"));
        startApp();
    }
};

TEST_F(PlainDesktopDisplay, AMenuIsCutToItsRoundedCard) {
    ASSERT_FALSE(WindowShape::compositing()) << "this X server runs no compositing manager";
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = shownScreen<ChatScreen>()->composer()) && box->isVisible(); }));
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        storeTheme(theme);
        QTest::qWait(100);
        click(box->addButton());
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, patientMs));
        QTest::qWait(300);
        const QRegion cut = menu->mask();
        EXPECT_FALSE(cut.isEmpty());
        EXPECT_FALSE(cut.contains(QPoint(0, 0))) << "the rounded corner";
        EXPECT_FALSE(cut.contains(QPoint(menu->width() - 1, menu->height() - 1)));
        EXPECT_TRUE(cut.contains(menu->rect().center()));
        const QRect frame = menu->frameGeometry().adjusted(-12, -12, 12, 12);
        EXPECT_TRUE(menu->screen()
                        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                        .save(QDir(shotFolder("chat"))
                                  .filePath(QStringLiteral("no-compositor-menu-%1.png").arg(theme))));
        menu->close();
        ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
    }
    storeTheme("light");
}

} // namespace
