// The widget host on a board, with its own placements file and a private app group: placements persist,
// the menu offers the kind's sizes and Remove, a reload notice from the app redraws the named kinds within a
// second, a tap opens the link under it, and the gallery adds what it shows.

#include "WidgetsTestKit.h"
#include "client/GlanceStore.h"
#include "client/WidgetKind.h"
#include "design/Appearance.h"
#include "design/MButton.h"
#include "design/NolvarStyle.h"
#include "platform/AppLinkOpener.h"
#include "support/Await.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/host/HostIcon.h"
#include "widgets/host/HostTrayMenu.h"
#include "widgets/host/PlacedWidget.h"
#include "widgets/host/WidgetGallery.h"
#include "widgets/host/WidgetHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Runs a widget host against a temporary folder that holds its placements file and its app group,
// then drives it as a user would, through menu entries, buttons and clicks. Results are read back
// from the host's widgets, from the texts they draw or from the saved file. App data takes the
// other way in: a test writes a glance into the group, and the widgets draw from it when they are
// added or when a reload is requested. Link handlers are shared by the whole process, so tests
// that set one clear it at the end.
class HostTest : public ::testing::Test {
protected:
    // The app's look, as nolvar-widgets wears it.
    HostTest() { NolvarStyle::install(); }

    // Each call reads the same placements file, so calling it again after the first host is gone
    // stands for a restart. The host is already started when it is returned.
    std::unique_ptr<WidgetHost> makeHost(WidgetHost::Mode mode = WidgetHost::Mode::board) {
        WidgetHost::Options options;
        options.mode = mode;
        options.store = PlacementStore(dir.filePath(QStringLiteral("widgets.json")));
        options.group = group;
        auto host = std::make_unique<WidgetHost>(options);
        host->start();
        return host;
    }
    PlacedWidget* widgetOf(WidgetHost& host, const QString& kind) {
        for (PlacedWidget* widget : host.widgets()) {
            if (widget->placement().kind == kind)
                return widget;
        }
        return nullptr;
    }

    // Has to stay above the group, whose path is made from it: members are built in the order they
    // are declared, and destroyed in reverse, so the folder goes last.
    QTemporaryDir dir;
    AppGroup group{dir.filePath(QStringLiteral("group"))};
};

} // namespace

TEST_F(HostTest, PlacementsPersistWithTheirSizes) {
    {
        // The inner scope ends this host before the next one reads the file.
        auto host = makeHost();
        EXPECT_TRUE(host->widgets().isEmpty());
        host->add(tasks, WidgetFamily::large);
        PlacedWidget* removed = host->add(brain, WidgetFamily::small);
        host->add(comingUp, WidgetFamily::medium);
        // Index 2 is the Coming up widget while the Brain is still placed. Once the Brain is
        // removed it moves up to index 1, where the restarted host is checked below.
        host->setFamily(host->widgets()[2]->placement().id, WidgetFamily::small);
        host->remove(removed->placement().id);
    }
    auto again = makeHost();
    // Three were added and one removed. The count must hold before the widgets are indexed.
    ASSERT_EQ(again->widgets().size(), 2);
    EXPECT_EQ(again->widgets()[0]->placement().kind, tasks);
    EXPECT_EQ(again->widgets()[0]->placement().family, WidgetFamily::large);
    EXPECT_EQ(again->widgets()[0]->size(), familySize(WidgetFamily::large));
    EXPECT_EQ(again->widgets()[1]->placement().family, WidgetFamily::small);
}

// The four entries are an ask widget in a size it does not have, an unknown kind, a bare number,
// and a Brain without id or position. The second and third are dropped without taking the others
// with them.
TEST_F(HostTest, ADamagedPlacementsFileKeepsWhatItCanRead) {
    QFile file(dir.filePath(QStringLiteral("widgets.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"widgets": [{"id": "a", "kind": "com.tesquaar.app.ask", "family": "large", "x": 10, "y": 20},)"
        R"( {"id": "b", "kind": "other"}, 7, {"kind": "com.tesquaar.app.brain", "family": "medium"}]})");
    file.close();
    const QList<Placement> placements = PlacementStore(file.fileName()).load();
    ASSERT_EQ(placements.size(), 2);
    // The ask widget has no large size.
    EXPECT_EQ(placements[0].family, WidgetFamily::small);
    EXPECT_EQ(placements[0].position, QPoint(10, 20));
    EXPECT_EQ(placements[1].family, WidgetFamily::medium);
    // An entry without an id is given one, since the host finds a widget by its id to resize or
    // remove it.
    EXPECT_FALSE(placements[1].id.isEmpty());
    // No x and y in the file means no position at all, rather than the point 0, 0.
    EXPECT_FALSE(placements[1].position);
}

TEST_F(HostTest, TheMenuOffersTheKindsSizesAndRemove) {
    auto host = makeHost();
    PlacedWidget* widget = host->add(comingUp, WidgetFamily::small);
    // The caller owns the menu it gets, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(widget->makeMenu());
    QStringList items;
    for (QAction* action : menu->actions()) {
        // The current size is a checked entry. It gets a star here, so one list comparison covers
        // both the texts and the check mark.
        if (!action->isSeparator())
            items.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
    }
    // Large is missing because this kind comes in two sizes only.
    EXPECT_EQ(items, QStringList({"Small *", "Medium", "Remove"}));
    // Remove reads as the app's removals do: its icon and title in the danger tint.
    EXPECT_TRUE(menu->actions().last()->property("destructive").toBool());
    EXPECT_FALSE(menu->actions().last()->icon().isNull());
    EXPECT_FALSE(menu->accessibleName().isEmpty());
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::unique_ptr<QMenu> tray(makeHostTrayMenu(*host));
    // Both menus are saved as pictures in each scheme, so their look can be compared by eye. Only
    // the saving is checked, not the pixels.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString suffix =
            scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        for (const auto& [shown, name] : {std::pair{menu.get(), QStringLiteral("widget-menu")},
                                          std::pair{tray.get(), QStringLiteral("tray-menu")}}) {
            Appearance::force(shown, scheme);
            // popup returns at once, where exec would block the test until the menu is closed.
            shown->popup(QPoint(10, 10));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
            EXPECT_TRUE(shown->grab().save(QDir(folder).filePath(name + suffix)));
            shown->hide();
        }
    }
    // The second entry is Medium. The widget was placed as small, so both its placement and its
    // size on screen have to change.
    menu->actions()[1]->trigger();
    EXPECT_EQ(widget->placement().family, WidgetFamily::medium);
    EXPECT_EQ(widget->size(), familySize(WidgetFamily::medium));
    menu->actions().last()->trigger();
    EXPECT_TRUE(host->widgets().isEmpty());
}

namespace {

// The tray menu's visible entries.
QStringList shownItems(QMenu* menu) {
    // Sends the signal a QMenu gives just before it opens, so a menu that brings its entries up to
    // date at that point does so without appearing on the screen.
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            items.append(action->text());
    }
    return items;
}

// The text must match exactly, ellipsis included. Callers trigger the result directly, so they may
// only ask for an entry that is there.
QAction* itemNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Whether every widget is a window of its own on the desktop, shown.
bool onTheDesktop(const WidgetHost& host) {
    for (const PlacedWidget* widget : host.widgets()) {
        if (!widget->isWindow() || !widget->isVisible())
            return false;
    }
    // A host without widgets counts as false, otherwise a wait on this would succeed with nothing
    // on the desktop.
    return !host.widgets().isEmpty();
}

} // namespace

// A host on the desktop shows its board when asked (a later launch with --board); closing the board puts the
// widgets back where they stood, and "Show widgets" shows them there. A host that keeps its widgets on the
// board (Wayland, or started with --board) shows that board again.
TEST_F(HostTest, ClosingTheBoardLeavesTheWidgetsWhereTheHostKeepsThem) {
    struct Case {
        const char* name;
        WidgetHost::Mode mode;
        // The tray menu with no widget placed yet: a board is there to show, even empty.
        QStringList emptyMenu;
    };
    const QStringList withShow({"Add widget…", "Show widgets", "Quit widgets"});
    // With nothing placed, a desktop host has nothing to show and leaves out "Show widgets". A
    // board host offers it from the start.
    for (const Case& c : {Case{"on the desktop", WidgetHost::Mode::desktop, {"Add widget…", "Quit widgets"}},
                          Case{"on a board", WidgetHost::Mode::board, withShow}}) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same folder. Without this the second host would begin with the two
        // widgets of the first, and its empty menu could not be checked.
        QFile::remove(dir.filePath(QStringLiteral("widgets.json")));
        auto host = makeHost(c.mode);
        const std::unique_ptr<QMenu> tray(makeHostTrayMenu(*host));
        EXPECT_EQ(shownItems(tray.get()), c.emptyMenu);
        host->add(tasks, WidgetFamily::medium);
        host->add(brain, WidgetFamily::small);
        EXPECT_EQ(shownItems(tray.get()), withShow);
        // Taken before the board opens, to prove later that moving the widgets onto it and back
        // does not rewrite where they stood.
        const QList<Placement> placed = PlacementStore(dir.filePath(QStringLiteral("widgets.json"))).load();

        host->showBoard();
        ASSERT_TRUE(host->board());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->board()));
        // On the board the widgets are children of it and no longer windows of their own.
        for (const PlacedWidget* widget : host->widgets())
            EXPECT_FALSE(widget->isWindow());
        host->board()->close();

        if (c.mode == WidgetHost::Mode::desktop) {
            // In this mode the board is given up once closed, and the widgets become windows
            // again. Both are waited for together, as they need not be done when close returns.
            ASSERT_TRUE(spinUntil([&] { return !host->board() && onTheDesktop(*host); }));
            // Where they stood is kept.
            EXPECT_EQ(PlacementStore(dir.filePath(QStringLiteral("widgets.json"))).load(), placed);
            // One widget is hidden first. With all of them still visible, the check after "Show
            // widgets" would pass even if the entry did nothing.
            host->widgets()[0]->hide();
            itemNamed(tray.get(), QStringLiteral("Show widgets"))->trigger();
            EXPECT_TRUE(onTheDesktop(*host));
            EXPECT_FALSE(host->board());
        } else {
            // Here closing only hides the board. It stays the home of the widgets, and the menu
            // entry shows it again.
            ASSERT_TRUE(host->board());
            EXPECT_FALSE(host->board()->isVisible());
            itemNamed(tray.get(), QStringLiteral("Show widgets"))->trigger();
            EXPECT_TRUE(host->board()->isVisible());
            for (const PlacedWidget* widget : host->widgets())
                EXPECT_TRUE(!widget->isWindow() && widget->isVisible());
        }
    }
}

TEST_F(HostTest, AReloadNoticeRedrawsTheNamedKindsWithinASecond) {
    // Written before the host exists, so both widgets draw the old texts when they are added.
    writeGlance(Glance{{{"t1", "Old task", "", ""}},
                       {{"e1", "Old entry", "note", "2026-03-10", "", "", 0, 1, {}}},
                       {}},
                true, group);
    auto host = makeHost();
    PlacedWidget* tasksWidget = host->add(tasks, WidgetFamily::medium);
    PlacedWidget* brainWidget = host->add(brain, WidgetFamily::medium);
    ASSERT_TRUE(texts(tasksWidget).contains("Old task"));

    // The new glance changes the tasks and the entries alike, but the notice below names only the
    // tasks. That the Brain still shows "Old entry" is then due to the notice and not to unchanged
    // data.
    writeGlance(Glance{{{"t2", "New task", "", ""}},
                       {{"e2", "New entry", "note", "2026-03-10", "", "", 0, 1, {}}},
                       {}},
                true, group);
    // Started before the request, so the measured second covers the notice's whole way from the
    // group to the redrawn text.
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(group.requestReload({tasks}));
    ASSERT_TRUE(spinUntil([&] { return texts(tasksWidget).contains("New task"); }, 1000));
    EXPECT_LT(waited.elapsed(), 1000);
    // The Brain was not named: it keeps its timeline until its own time comes.
    EXPECT_TRUE(texts(brainWidget).contains("Old entry"));
}

TEST_F(HostTest, ATapThatIsNotADragOpensTheLinkUnderIt) {
    writeGlance(Glance{{{"t1", "Call Ana", "", ""}}, {}, {}}, true, group);
    QStringList opened;
    // Records the links instead of opening them. It refers to the local list, so it has to be
    // cleared before the test returns.
    setWidgetLinkOpener([&](const QString& link, QWidget*) { opened.append(link); });
    auto host = makeHost();
    PlacedWidget* widget = host->add(tasks, WidgetFamily::medium);
    host->showBoard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->board()));
    const QWidget* tick = widget->findChild<QWidget*>(QStringLiteral("tick"));
    ASSERT_TRUE(tick);
    // The click goes to the placed widget itself, at the point where the tick is drawn, hence the
    // mapping into the widget's coordinates. The second click lands near the bottom left corner,
    // away from the tick, and leads to the same link.
    QTest::mouseClick(widget, Qt::LeftButton, {}, tick->mapTo(widget, tick->rect().center()));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() - 5));
    EXPECT_EQ(opened, QStringList({"tesquaar://tasks", "tesquaar://tasks"}));
    setWidgetLinkOpener({});
}

// When no program takes the app's links, the tapped widget says so instead of doing nothing; the notice goes
// by itself.
TEST_F(HostTest, ATapThatNothingOpensSaysSoOnTheWidget) {
    writeGlance(Glance{{{"t1", "Call Ana", "", ""}}, {}, {}}, true, group);
    QStringList handed;
    // Returning false tells the opener that nothing took the link.
    AppLinkOpener::setHandler([&](const QString& link) {
        handed.append(link);
        return false;
    });
    // Takes the widget's own way through the desktop, which ends at the handler above, in place of
    // a recorder that would skip the notice.
    setWidgetLinkOpener(&PlacedWidget::openThroughDesktop);
    auto host = makeHost();
    PlacedWidget* widget = host->add(tasks, WidgetFamily::medium);
    host->showBoard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->board()));
    EXPECT_TRUE(widget->notice().isEmpty());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() - 5));
    ASSERT_TRUE(spinUntil([&] { return !widget->notice().isEmpty(); }));
    EXPECT_EQ(widget->notice(), "Nolvar couldn't be opened: no program on this computer takes its links.");
    // Exactly one link was handed over, so the failed tap was not tried again.
    EXPECT_EQ(handed, QStringList({"tesquaar://tasks"}));
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The pictures have to be taken now, while the notice is still up.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::force(widget, scheme);
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("not-opened-dark.png")
                                                         : QStringLiteral("not-opened-light.png");
        EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name)));
    }
    // The notice clears after its own time. The three extra seconds are slack for a slow machine.
    EXPECT_TRUE(spinUntil([&] { return widget->notice().isEmpty(); }, PlacedWidget::noticeMs + 3000));
    setWidgetLinkOpener({});
    AppLinkOpener::setHandler({});
}

TEST_F(HostTest, TheGalleryShowsEveryKindAndAddsWhatIsPicked) {
    auto host = makeHost();
    WidgetGallery* gallery = host->gallery();
    QStringList names;
    // The order found here matters: the names are compared as a list, and one button is picked by
    // its index further down.
    QList<MButton*> adds = gallery->findChildren<MButton*>();
    for (MButton* add : adds)
        names.append(add->accessibleName());
    // Each kind is followed by its sizes from small to large. Only Tasks and Brain have a large
    // one.
    EXPECT_EQ(names,
              QStringList({"Add Coming up, Small", "Add Coming up, Medium", "Add Ask Nolvar, Small",
                           "Add Ask Nolvar, Medium", "Add Tasks, Small", "Add Tasks, Medium",
                           "Add Tasks, Large", "Add Brain, Small", "Add Brain, Medium", "Add Brain, Large"}));
    // Nothing stored: the previews show the sample.
    EXPECT_TRUE(texts(gallery).contains("Send the Acme pitch deck"));
    EXPECT_TRUE(texts(gallery).contains("Weekly sync"));
    gallery->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery));
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(gallery->grab().save(QDir(folder).filePath(QStringLiteral("gallery.png"))));
    // Index 6 is "Add Tasks, Large" in the list above, so the new widget must have that kind and
    // that size.
    adds[6]->click();
    ASSERT_EQ(host->widgets().size(), 1);
    EXPECT_EQ(host->widgets()[0]->placement().kind, tasks);
    EXPECT_EQ(host->widgets()[0]->placement().family, WidgetFamily::large);
}

// "Add widget…" and "Show widgets" bring their window back even from where the user minimized it.
TEST_F(HostTest, AMinimizedGalleryOrBoardComesBackWhenAskedFor) {
    auto host = makeHost();
    host->add(tasks, WidgetFamily::medium);
    const std::unique_ptr<QMenu> tray(makeHostTrayMenu(*host));
    struct Case {
        const char* item;
        // A function and not a pointer, so that the window is looked up after the menu entry has
        // been triggered and may have created it.
        std::function<QWidget*()> window;
    };
    for (const Case& c : {Case{"Add widget…", [&]() -> QWidget* { return host->gallery(); }},
                          Case{"Show widgets", [&]() -> QWidget* { return host->board(); }}}) {
        SCOPED_TRACE(c.item);
        // The label holds an ellipsis, which is not ASCII, so it is read as UTF-8.
        itemNamed(tray.get(), QString::fromUtf8(c.item))->trigger();
        QWidget* window = c.window();
        ASSERT_TRUE(window && window->isVisible());
        window->showMinimized();
        // Must hold before going on: if the window had not really been minimized, coming back
        // would prove nothing.
        ASSERT_TRUE(window->isMinimized());
        itemNamed(tray.get(), QString::fromUtf8(c.item))->trigger();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
}

// Beside the app's tray icon, the host's is told apart at the panel's size: most of its pixels differ.
TEST(HostIcon, TheTrayIconIsToldApartFromTheAppsIcon) {
    for (const int side : {16, 22, 32}) {
        // Both images are brought to the same pixel format before they are compared point by
        // point.
        const QImage host = hostIconImage(side).convertToFormat(QImage::Format_ARGB32);
        const QImage app = markIcon(side).convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor a = host.pixelColor(x, y);
                const QColor b = app.pixelColor(x, y);
                // The comparison binds more loosely than the sums but more tightly than the
                // assignment, so each pixel adds 0 or 1. Differences of 50, 50 and 30 add up to
                // 130 and count, while 40 in each channel is exactly 120 and does not.
                // Transparency is left out of the sum.
                differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue()) >
                             120;
            }
        // More than four tenths of the square must differ. At 16 pixels a side that is at least
        // 103 of 256.
        EXPECT_GT(double(differing) / (side * side), 0.4) << side;
    }
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both icons are also saved at 64 pixels, for comparing by eye.
    EXPECT_TRUE(hostIconImage(64).save(QDir(folder).filePath(QStringLiteral("tray-icon.png"))));
    EXPECT_TRUE(markIcon(64).save(QDir(folder).filePath(QStringLiteral("app-icon.png"))));
}
