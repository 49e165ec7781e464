// The app and the widget host together on a real X server, against the stand-in service: the signed-in app
// writes the glance, the host's widgets show it, a task added in the app reaches the Tasks widget within a
// second of the app's reload notice, taps open the app's places, and signing out empties the widgets.
// Pictures of each widget from the real glance, light and dark, land in <build>/screenshots/widgets/.

#include "WidgetsTestKit.h"
#include "client/AppGroup.h"
#include "client/GlanceStore.h"
#include "client/WidgetKind.h"
#include "design/Appearance.h"
#include "people/FakeDirectory.h"
#include "people/WidgetFeed.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "session/AppModel.h"
#include "shell/NolvarApp.h"
#include "support/MainWindowFixture.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/host/PlacedWidget.h"
#include "widgets/host/WidgetHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

QString dayOffset(int days) {
    return QDate::currentDate().addDays(days).toString("yyyy-MM-dd");
}

} // namespace

class WidgetsDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        writeGlance({}, {}, {}, false);
        fake.addTask({{"id", "late"}, {"title", "Send the revised budget"}, {"due", dayOffset(-2)}});
        fake.addTask({{"id", "today"}, {"title", "Book the room for the review"}, {"due", dayOffset(0)}});
        fake.addTask({{"id", "nodate"}, {"title", "Read the research summary"}});
        service.on("GET", "/api/brain",
                   standin::Reply::json(200, R"({"memories":[{"id":"m1","title":"Kickoff","summary":)"
                                             R"("Dates agreed and the budget holds.","meeting_date":")" +
                                                 dayOffset(0).toStdString() + R"("}]})"));
        Start start;
        start.configure = [this](NolvarApp& app) { app.model().setWidgetFeedPort(&feed); };
        startApp(start);

        WidgetHost::Options options;
        options.mode = WidgetHost::Mode::board;
        options.store = PlacementStore(dir.filePath(QStringLiteral("widgets.json")));
        host = std::make_unique<WidgetHost>(options);
        host->start();
        // A tap reaches the running app as the scheme handler hands it over.
        setWidgetLinkOpener([this](const QString& link, QWidget*) { model().openLink(link); });
    }

    void TearDown() override {
        setWidgetLinkOpener({});
        host.reset();
        feed.stopWidgetFeed();
        StandInWindowFixture::TearDown();
    }

    PlacedWidget* placed(const QString& kind, WidgetFamily family) {
        for (PlacedWidget* widget : host->widgets()) {
            if (widget->placement().kind == kind && widget->placement().family == family)
                return widget;
        }
        return host->add(kind, family);
    }

    // Taps the widget's piece named `name`, once it shows: a new glance rebuilds the widget's pieces.
    void tap(PlacedWidget* widget, const QString& name) {
        QWidget* piece = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            piece = widget->findChild<QWidget*>(name);
            return piece && piece->isVisible();
        })) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, piece->mapTo(widget, piece->rect().center()));
    }

    QTemporaryDir dir;
    FakeDirectory fake{service};
    std::unique_ptr<WidgetHost> host;
    // The app's feed, as main() hands it to the app model.
    WidgetFeed feed;
};

TEST_F(WidgetsDisplay, TheWidgetsFollowTheAppFromSignInToSignOut) {
    PlacedWidget* tasksWidget = placed(tasks, WidgetFamily::large);
    PlacedWidget* brainWidget = placed(brain, WidgetFamily::medium);
    placed(ask, WidgetFamily::medium);
    placed(comingUp, WidgetFamily::medium);
    host->showBoard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->board(), patientMs));

    // The signed-in app writes the glance; the widgets show the open tasks and the newest entries.
    ASSERT_TRUE(spinUntil([&] { return texts(tasksWidget).contains("Send the revised budget"); }, 10000));
    EXPECT_TRUE(texts(tasksWidget).contains("Read the research summary"));
    EXPECT_TRUE(texts(tasksWidget).contains("Late"));
    ASSERT_TRUE(spinUntil([&] { return texts(brainWidget).contains("Kickoff"); }, 10000));

    // Every widget in every size from this real glance, light and dark.
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const WidgetKindInfo& info : widgetCatalog()) {
        for (WidgetFamily family : info.families) {
            PlacedWidget* widget = placed(info.kind, family);
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                Appearance::force(widget, scheme);
                widget->update();
                const QString name =
                    QStringLiteral("real-%1-%2-%3.png")
                        .arg(info.kind.section(QLatin1Char('.'), -1), familyName(family),
                             scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
                EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name))) << name.toStdString();
            }
            Appearance::force(widget, std::nullopt);
        }
    }

    // A task added in the app reaches the Tasks widget within a second of the app's reload notice.
    model().setPlace(Place::tasks());
    TasksScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = shownScreen<TasksScreen>();
        return screen && screen->isLoaded();
    }));
    const AppGroup group;
    const qint64 before = group.reloadCounters().value(tasks);
    TaskAddRow* add = screen->addRow();
    typeInto(add->titleEdit(), "Order the badges");
    QTest::keyClick(add->titleEdit(), Qt::Key_Return);
    QElapsedTimer sinceNotice;
    ASSERT_TRUE(spinUntil(
        [&] {
            if (!sinceNotice.isValid() && group.reloadCounters().value(tasks) != before)
                sinceNotice.start();
            return texts(tasksWidget).contains("Order the badges");
        },
        10000));
    ASSERT_TRUE(sinceNotice.isValid());
    EXPECT_LT(sinceNotice.elapsed(), 1000);
    EXPECT_TRUE(texts(tasksWidget).contains("4"));

    // A tap on a task opens the app's tasks; on an entry, that entry.
    model().setPlace(Place::chat());
    tap(tasksWidget, QStringLiteral("tick"));
    EXPECT_EQ(model().place(), Place::tasks());
    tap(brainWidget, QStringLiteral("entryRow"));
    EXPECT_EQ(model().place(), Place::entry(QStringLiteral("m1")));

    // Signing out empties the widgets.
    ASSERT_TRUE(awaitVoid(model().signOut()));
    ASSERT_TRUE(spinUntil([&] { return texts(tasksWidget).contains("Sign in to Nolvar"); }));
    EXPECT_FALSE(texts(tasksWidget).contains("Send the revised budget"));
    ASSERT_TRUE(spinUntil([&] { return texts(brainWidget).contains("Sign in to Nolvar"); }));
}
