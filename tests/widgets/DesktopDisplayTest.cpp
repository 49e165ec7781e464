// Widgets on an X11 desktop (a private Xvfb): each is a window without a frame, below the others, on every
// desktop and off the task bar and pager, where its placement says; a drag moves it and the new place is
// kept, while a click without a drag opens its link; a later launch with --board gets the running host's
// board.

#include "client/WidgetKind.h"
#include "support/Await.h"
#include "widgets/WidgetPieces.h"
#include "widgets/host/PlacedWidget.h"
#include "widgets/host/WidgetHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The window's _NET_WM_STATE as xprop prints it; empty without xprop.
QString windowStates(const QWidget* window) {
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return {};
    QProcess process;
    process.start(xprop, {QStringLiteral("-id"), QString::number(window->winId()),
                          QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether a shown window of this title is on the screen.
bool shownWindowNamed(const QString& title) {
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QLatin1Char('^') + title + QLatin1Char('$')});
    process.waitForFinished(5000);
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

TEST(DesktopDisplay, WidgetsAreFramelessWindowsBelowTheOthersMovedByDragging) {
    QTemporaryDir dir;
    WidgetHost::Options options;
    options.mode = WidgetHost::Mode::desktop;
    options.store = PlacementStore(dir.filePath(QStringLiteral("widgets.json")));
    options.group = AppGroup(dir.filePath(QStringLiteral("group")));
    auto host = std::make_unique<WidgetHost>(options);
    host->start();
    PlacedWidget* widget = host->add(QString::fromLatin1(WidgetKind::tasks), WidgetFamily::medium);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, patientMs));
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnBottomHint);
    ASSERT_TRUE(widget->placement().position);

    const QString states = windowStates(widget);
    if (!states.isEmpty()) {
        for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_STATE_SKIP_PAGER", "4294967295"})
            EXPECT_TRUE(states.contains(QLatin1String(state))) << state << "\n" << states.toStdString();
    }

    QStringList opened;
    setWidgetLinkOpener([&](const QString& link, QWidget*) { opened.append(link); });
    const QPoint start = widget->pos();
    const QPoint grip(widget->width() / 2, widget->height() - 10);
    QTest::mousePress(widget, Qt::LeftButton, {}, grip);
    QTest::mouseMove(widget, grip + QPoint(60, 40));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, grip + QPoint(60, 40));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(widget->placement().position, start + QPoint(60, 40));
    QTest::mouseClick(widget, Qt::LeftButton, {}, grip);
    EXPECT_EQ(opened, QStringList({"tesquaar://tasks"}));
    setWidgetLinkOpener({});

    host.reset();
    const QList<Placement> kept = PlacementStore(dir.filePath(QStringLiteral("widgets.json"))).load();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].position, start + QPoint(60, 40));
}

// The host as scripts/run.sh starts it, on the desktop with a placed widget; a later launch with --board
// asks it for its board and ends, and the board shows with the widget on it.
TEST(DesktopDisplay, ALaterLaunchWithBoardShowsTheRunningHostsBoard) {
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/nolvar")) && QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Placement placed = PlacementStore::make(QString::fromLatin1(WidgetKind::tasks), WidgetFamily::medium);
    placed.position = QPoint(40, 40);
    PlacementStore(config + QStringLiteral("/nolvar/widgets.json")).save({placed});

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(NOLVAR_WIDGETS_PATH), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    const QString socket = QDir(runtime).filePath(QStringLiteral("nolvar-widgets.socket"));
    ASSERT_TRUE(
        spinUntil([&] { return QFile::exists(socket) && shownWindowNamed(QStringLiteral("Tasks")); }, 30000));
    EXPECT_FALSE(shownWindowNamed(QStringLiteral("Nolvar widgets")));

    QProcess later;
    later.setProcessEnvironment(env);
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(QStringLiteral(NOLVAR_WIDGETS_PATH), {QStringLiteral("--board")});
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(spinUntil([&] { return shownWindowNamed(QStringLiteral("Nolvar widgets")); }, 15000));
    // The widget moved onto the board: it is no window of its own any more.
    EXPECT_FALSE(shownWindowNamed(QStringLiteral("Tasks")));
    // Its place on the desktop is kept.
    EXPECT_EQ(PlacementStore(config + QStringLiteral("/nolvar/widgets.json")).load(),
              QList<Placement>{placed});

    host.terminate();
    if (!host.waitForFinished(10000))
        host.kill();
}
