// The app's own look for Qt's controls, on a real X server: the workspace menu with a name that holds an
// ampersand, the keyboard focus ring in the sidebar, light and dark. Screenshots land in the build folder.

#include "client/TokenStore.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/NolvarStyle.h"
#include "design/RailRow.h"
#include "session/AppModel.h"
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
#include <QTest>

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

} // namespace
