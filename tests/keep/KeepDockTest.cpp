// The keep card's space menu picked with the mouse and with the keys: each pick moves the keep and the
// picker to that space, and the menu and its action outlive their own signal.

#include "keep/KeepDock.h"
#include "keep/PanelPort.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "shell/ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Only remembers whether it was shown, so the keep can run without a real panel window.
class DockPanel : public PanelPort {
public:
    bool isVisible() const override { return visible; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool visible = false;
};

// Builds a keep on top of a quick ask, with a signed-in member who has the spaces the menu offers.
class KeepDockMenu : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs(shellProfile("member", R"(["context"])"));
        quick = std::make_unique<QuickAsk>();
        // The panel is set before the start, so the quick ask has it from the beginning.
        quick->setPanel(&panel);
        quick->start(*model, [] {});
        keep = std::make_unique<ScreenKeep>(*quick);
        // Returns a blank picture at once, so no screen is grabbed and nobody has to drag a
        // region.
        keep->setGrabber([]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
            QImage image(320, 120, QImage::Format_RGB32);
            image.fill(Qt::white);
            co_return ScreenKeep::Grab{Picked{QRectF(0, 0, 320, 120), QStringLiteral("Notes"), 0}, image};
        });
    }
    void TearDown() override {
        // The keep is built on the quick ask, so it has to go first.
        keep.reset();
        quick.reset();
        ShellFixture::TearDown();
    }

    // Opens the picker's menu as a click on the picker does.
    static QMenu* openMenu(KeepDock& dock) {
        QWidget* picker = dock.spacePicker();
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        QMenu* menu = nullptr;
        // Assigns and tests in one step: the wait ends when the active popup is a menu. If none
        // opens in time the result is null, so callers check it before use.
        spinUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); });
        return menu;
    }

    static QAction* actionNamed(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    DockPanel panel;
    std::unique_ptr<QuickAsk> quick;
    std::unique_ptr<ScreenKeep> keep;
};

} // namespace

TEST_F(KeepDockMenu, PickingASpaceMovesTheKeepThereAndTheMenuOutlivesItsPick) {
    KeepDock dock(*keep);
    dock.resize(600, 240);
    dock.show();
    keep->keep();
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }, 30000));
    ASSERT_EQ(dock.spaceText(), "Personal");

    // The keep starts in Personal and each pick names the other space, so every round has to
    // change something. A pick that did nothing would leave the old space and fail.
    const struct {
        const char* pick;
        bool keys;
        const char* dest;
    } cases[] = {
        {"Studio Team", false, "w2"},
        {"Personal", false, "personal"},
        {"Studio Team", true, "w2"},
        {"Personal", true, "personal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pick << (c.keys ? " by keys" : " by mouse"));
        QMenu* menu = openMenu(dock);
        ASSERT_TRUE(menu);
        QAction* action = actionNamed(menu, QString::fromUtf8(c.pick));
        ASSERT_TRUE(action);
        // Whoever else listens to the pick hears it, with the action still there.
        QPointer<QAction> picked(action);
        bool heard = false;
        // The flag turns true only if this handler runs and the action still exists. Qt calls
        // handlers in the order they were connected, so this one comes after those the menu
        // already had and would notice an action deleted by them.
        QObject::connect(action, &QAction::triggered, &dock, [&] { heard = bool(picked); });
        if (c.keys) {
            // Return triggers the highlighted entry, so the wanted one is made active first.
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // The events go to the menu's window and not to the widget, so they pass through Qt's
            // own popup handling. The move comes first to put the pointer on the entry.
            const QPoint at = menu->actionGeometry(action).center();
            QTest::mouseMove(menu->windowHandle(), at);
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
        }
        EXPECT_TRUE(heard);
        // Lets queued work finish, so a popup that closes a moment later is not taken for one left
        // open.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QApplication::activePopupWidget());
        // The keep, the visible label and the name given to screen readers must all agree on the
        // new space.
        EXPECT_EQ(keep->dest(), QString::fromUtf8(c.dest));
        EXPECT_EQ(dock.spaceText(), QString::fromUtf8(c.pick));
        EXPECT_EQ(dock.spacePicker()->accessibleName(),
                  QStringLiteral("Keep in ") + QString::fromUtf8(c.pick));
    }
    // The menu still offers every space.
    QMenu* menu = openMenu(dock);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(actionNamed(menu, QStringLiteral("Personal")));
    EXPECT_TRUE(actionNamed(menu, QStringLiteral("Studio Team")));
    // Closes the popup before the dock it belongs to is destroyed.
    menu->hide();
}
