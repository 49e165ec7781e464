// The desktop widgets as a screen reader meets them, over the accessibility bus: Tab walks a Tasks and a
// Coming up widget, every control a push button named by its label, and a reader's press opens its link; the
// board and the gallery are windows a reader hears by their titles, whose every stop is a named control.

#include "WidgetsTestKit.h"
#include "client/WidgetKind.h"
#include "client/WidgetLinks.h"
#include "design/NolvarStyle.h"
#include "support/FocusWalk.h"
#include "support/ReaderThread.h"
#include "widgets/WidgetPieces.h"
#include "widgets/WidgetViews.h"
#include "widgets/host/WidgetGallery.h"
#include "widgets/host/WidgetHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;

TEST(WidgetsReader, EveryControlIsAPushButtonNamedByItsLabel) {
    const QDateTime now = QDateTime::currentDateTime();
    Glance glance;
    glance.tasks = {{QStringLiteral("t1"), QStringLiteral("Send the deck"), QString(), QString()},
                    {QStringLiteral("t2"), QStringLiteral("Book the room"), QString(), QString()}};
    const UpcomingMeeting review{QStringLiteral("e1"), QStringLiteral("review-1"),
                                 QStringLiteral("Design review"), now.addSecs(1800), now.addSecs(5400)};
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(makeWidgetFace(tasks, WidgetFamily::medium, GlanceEntryPoint{now, glance, true}, &window));
    row->addWidget(
        makeWidgetFace(comingUp, WidgetFamily::medium, ComingUpEntry{now, {review}, true}, &window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patientMs));
    QStringList opened;
    setWidgetLinkOpener([&](const QString& link, QWidget*) { opened.append(link); });

    // Tab from the first task's tick round the window: each stop as the reader hears it.
    Go* first = window.findChild<Go*>(QStringLiteral("tick"));
    ASSERT_TRUE(first);
    WalkPlan plan;
    plan.root = &window;
    FocusWalk walk;
    const QStringList wrong = walk.walk(plan, first);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    QStringList heard;
    QHash<QString, QString> paths;
    for (const FocusStop& stop : walk.forward) {
        heard.append(stop.role + QStringLiteral(": ") + stop.name);
        paths.insert(stop.name, stop.path);
    }
    EXPECT_EQ(heard.join(QLatin1Char('\n')).toStdString(),
              "push button: Tick off Send the deck\npush button: Send the deck\n"
              "push button: Tick off Book the room\npush button: Book the room\npush button: Record");

    // A reader presses a control through its action, as a click would.
    struct Case {
        const char* control;
        QString opens;
    };
    const Case cases[] = {{"Record", seanceLink(review, true)}, {"Tick off Book the room", tasksLink()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const QString path = paths.value(QString::fromUtf8(c.control));
        ASSERT_FALSE(path.isEmpty()) << "never reached by Tab";
        opened.clear();
        bool pressed = false;
        const QString failure = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            pressed = bus.doAction({app.service, path}, 0);
            return QString();
        });
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_TRUE(pressed) << "no press action";
        EXPECT_TRUE(spinUntil([&] { return !opened.isEmpty(); }, 5000));
        EXPECT_EQ(opened.join(QLatin1Char(' ')).toStdString(), c.opens.toStdString());
    }
    setWidgetLinkOpener({});
}

// The board with a small Ask widget, and the gallery: each reads as a window named by its title, and Tab goes
// round named controls only, the small widget's "Ask" among them.
TEST(WidgetsReader, TheBoardAndTheGalleryAreWindowsOfNamedControls) {
    NolvarStyle::install();
    QTemporaryDir dir;
    WidgetHost::Options options;
    options.mode = WidgetHost::Mode::board;
    options.store = PlacementStore(dir.filePath(QStringLiteral("widgets.json")));
    options.group = AppGroup(dir.filePath(QStringLiteral("group")));
    WidgetHost host(options);
    host.start();
    host.add(QString::fromLatin1(WidgetKind::ask), WidgetFamily::small);
    struct Case {
        const char* heard;
        std::function<QWidget*()> show;
    };
    const Case cases[] = {{"frame: Nolvar widgets",
                           [&] {
                               host.showBoard();
                               return host.board();
                           }},
                          {"frame: Add widget", [&]() -> QWidget* {
                               host.showGallery();
                               return host.gallery();
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        QWidget* window = c.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patientMs));
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window, 2000))
            QApplication::setActiveWindow(window);
        const QString path =
            QStringLiteral("/org/a11y/atspi/accessible/") +
            QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(window)));
        const QString heard = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            const AtspiNode node{app.service, path};
            return bus.roleName(node) + QStringLiteral(": ") + bus.name(node);
        });
        EXPECT_EQ(heard.toStdString(), c.heard);
        QWidget* first = nullptr;
        for (QWidget* control : window->findChildren<QWidget*>())
            if (!first && control->isVisible() && (control->focusPolicy() & Qt::TabFocus))
                first = control;
        ASSERT_TRUE(first);
        WalkPlan plan;
        plan.root = window;
        FocusWalk walk;
        const QStringList wrong = walk.walk(plan, first);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString()
                                     << "\nTab went: " << walk.forwardNames().toStdString();
        if (window == host.board()) {
            EXPECT_TRUE(walk.forwardNames().contains(QStringLiteral("Ask → ")) ||
                        walk.forwardNames().endsWith(QStringLiteral("Ask")))
                << "Tab never reaches Ask: " << walk.forwardNames().toStdString();
        }
    }
}
