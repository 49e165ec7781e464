// The app's own look for Qt's controls, on a real X server: the workspace menu with a name that holds an
// ampersand, the keyboard focus ring in the sidebar, light and dark. Screenshots land in the build folder.

#include "client/TokenStore.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/NolvarStyle.h"
#include "design/Palette.h"
#include "design/RailRow.h"
#include "session/AppModel.h"
#include "shell/AccountRow.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "shell/WorkspaceSwitch.h"

#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

void picture(QWidget* widget, const QString& name) {
    saveShot(widget, "style", name);
}

class StyleDisplay : public StandInWindowFixture {};

TEST_F(StyleDisplay, MenusAndTheFocusRing) {
    std::string profile = shellProfile();
    profile.replace(profile.find("Studio Team"), 11, "R&D");
    service.on("GET", "/api/me", standin::Reply::json(200, profile));
    Start start;
    start.screens = false;
    start.activate = false;
    startApp(start);
    MainWindow& window = *this->window;
    Rail* rail = this->rail();
    ASSERT_TRUE(spinUntil([&] { return rail->recentList()->chats().size() == 2; }));
    EXPECT_TRUE(qobject_cast<NolvarStyle*>(QApplication::style()));

    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        storeTheme(theme);
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow(); }));

        // From the keyboard, the focus shows on the sidebar's rows, which draw no focus of their own.
        rail->newChatRow()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(spinUntil([&] { return FocusRing::shared().target() != nullptr; }));
        EXPECT_NE(FocusRing::shared().target(), rail->newChatRow());
        QTest::qWait(100);
        picture(&window, QStringLiteral("focus-%1.png").arg(QLatin1String(theme)));

        // The workspace menu: padded, rounded, and "R&D" as it is written.
        std::unique_ptr<QMenu> menu(rail->workspaceSwitch()->makeMenu(&window));
        menu->popup(rail->workspaceSwitch()->mapToGlobal(QPoint(0, rail->workspaceSwitch()->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), patientMs));
        menu->setActiveAction(menu->actions()[1]);
        EXPECT_EQ(menu->actions()[1]->iconText(), "R&D");
        EXPECT_FALSE(menu->mask().isEmpty());
        QTest::qWait(100);
        picture(menu.get(), QStringLiteral("workspace-menu-%1.png").arg(QLatin1String(theme)));
        menu->close();
    }
}

// What the screen shows at `at` in `widget`, read back from the X server.
QColor onScreen(QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    return widget->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

// Dark or light picked from the account menu reaches the File and Help menu bar on screen at once, without
// a pointer passing over it, and the menus it opens.
TEST_F(StyleDisplay, TheMenuBarAndItsMenusFollowTheAccountMenuTheme) {
    startApp();
    MainWindow& window = *this->window;
    QMenuBar* bar = window.menuBar();
    ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(&window); }));
    // Past the last title: the bar's own background.
    const QPoint empty(bar->width() - 8, bar->height() / 2);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        const QColor expected = Palette::qtPalette(QString(theme) == "Dark").color(QPalette::Window);
        click(rail()->accountRow());
        pick(QString::fromLatin1(theme));
        EXPECT_TRUE(spinUntil([&] { return near(onScreen(bar, empty), expected); }))
            << onScreen(bar, empty).name().toStdString() << " for " << expected.name().toStdString();
        EXPECT_TRUE(near(bar->grab().toImage().pixelColor(empty), expected));

        QMenu* file = bar->actions()[0]->menu();
        ASSERT_TRUE(file);
        file->popup(bar->mapToGlobal(QPoint(0, bar->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(file, patientMs));
        const QColor menuColour = file->grab().toImage().pixelColor(file->width() / 2, file->height() - 4);
        const QColor menuExpected = file->palette().color(QPalette::Window);
        EXPECT_TRUE(near(menuExpected, expected)) << menuExpected.name().toStdString();
        EXPECT_TRUE(near(menuColour, onScreen(file, QPoint(file->width() / 2, file->height() - 4))));
        saveShot(&window, "style", QStringLiteral("menubar-%1.png").arg(QString(theme).toLower()));
        file->close();
        ASSERT_TRUE(spinUntil([&] { return !file->isVisible(); }));
    }
}

} // namespace
