// The usage dashboard as a person uses it in the app's real main window on a real X server, against the real
// nolvar-service (its routes and SQLite state, in process): the usage tab opened from the settings strip,
// measures switched, a day, a tile and a ring slice pointed at, a tile's card opened from the keyboard, the
// window narrowed to the compact layout, and months with a spike, with nothing used and over the allowance.
// Screenshots in light and dark go to <build>/screenshots/usage/.

#include "design/Appearance.h"
#include "design/Page.h"
#include "design/Rise.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "settings/SettingsScreen.h"
#include "settings/TabLink.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "usage/DaysChart.h"
#include "usage/FloatingCard.h"
#include "usage/LimitRing.h"
#include "usage/MeasurePicker.h"
#include "usage/ModelsRing.h"
#include "usage/TileConstellation.h"
#include "usage/UsageTab.h"
#include "usage/UsesMap.h"
#include "usage/UsesTile.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using namespace nolvar::usage;

namespace {

class UsageDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ownStudio());
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Every space of the service answers this kind of month ("" for the usual one).
    void useMonth(const std::string& kind) {
        auto& db = service->database();
        ASSERT_TRUE(db.exec("DELETE FROM usage_cases"));
        if (!kind.empty()) {
            ASSERT_TRUE(
                db.exec("INSERT INTO usage_cases (space, name) SELECT id, ? FROM workspaces", {kind}));
        }
    }

    SettingsScreen* screen() const { return shownScreen<SettingsScreen>(); }
    UsageTab* tab() const { return screen() ? qobject_cast<UsageTab*>(screen()->tabView()) : nullptr; }
    TabLink* link(const QString& label) const {
        return screen() && screen()->strip()
                   ? shownChild<TabLink>(screen()->strip(), [&](TabLink* l) { return l->text() == label; })
                   : nullptr;
    }

    // Opens the usage tab from the strip (by way of another tab, so it is a fresh tab that asks again).
    void openUsage() {
        if (!screen()) {
            ASSERT_TRUE(model().openLink("tesquaar://settings?tab=account"));
        }
        TabLink* account = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (account = link("Account")); }));
        click(account);
        ASSERT_TRUE(spinUntil([&] { return model().place() == Place::settings("account"); }));
        TabLink* usage = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (usage = link("Usage")); }));
        click(usage);
        ASSERT_TRUE(spinUntil([&] { return tab() && tab()->picker() && tab()->picker()->isVisible(); }));
        // The parts have risen into place and the bars have grown in.
        ASSERT_TRUE(spinUntil([&] {
            for (const Rise* rise : tab()->findChildren<Rise*>())
                if (rise->isRunning())
                    return false;
            return !tab()->daysChart() || tab()->daysChart()->grown() >= 1.0;
        }));
    }

    void scrollTo(QWidget* widget) {
        auto* page = window->findChild<Page*>();
        ASSERT_TRUE(page);
        page->ensureWidgetVisible(widget, 0, 120);
    }

    void scrollToTop() {
        if (auto* page = window->findChild<Page*>())
            page->verticalScrollBar()->setValue(0);
    }
};

} // namespace

TEST_F(UsageDisplay, TheMonthInMeasuresDaysTilesAndRings) {
    openUsage();
    UsageTab* usage = tab();
    EXPECT_EQ(usage->partTitles(), QStringList({"Last 30 days", "By model", "By use", "Free share"}));
    // The tab is made with money off: tokens first, no spend.
    EXPECT_EQ(usage->measure(), Measure::tokens);
    EXPECT_FALSE(usage->picker()->button(Measure::usd)->isVisible());
    EXPECT_TRUE(usage->daysChart()->accessibleName().startsWith("Usage by day, last 30 days: "));
    shootBoth("usage", "month-wide");

    // Requests, then tokens again.
    click(usage->picker()->button(Measure::calls));
    EXPECT_EQ(usage->measure(), Measure::calls);
    QTest::qWait(300);
    shootBoth("usage", "month-requests");
    click(usage->picker()->button(Measure::tokens));
    EXPECT_EQ(usage->measure(), Measure::tokens);

    // A day under the pointer opens its card above the chart.
    DaysChart* chart = usage->daysChart();
    ASSERT_TRUE(hoverOver(
        chart, [&] { return chart->columnRect(20).toRect(); }, [&] { return chart->hot() == 20; }));
    ASSERT_TRUE(chart->floatingCard()->isVisible());
    EXPECT_GE(chart->floatingCard()->card().lines.size(), 3);
    shootBoth("usage", "day-card");
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(spinUntil([&] { return !chart->hot(); }));

    // A tile of the map, by pointer and then by keyboard.
    UsesMap* map = usage->usesMap();
    ASSERT_TRUE(map);
    scrollTo(map);
    UsesTile* tile = map->tile("summary");
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->accessibleName().startsWith("Summaries: "));
    ASSERT_TRUE(hoverOver(tile, {}, [&] { return map->hot() == "summary"; }));
    ASSERT_TRUE(map->floatingCard()->isVisible());
    EXPECT_TRUE(tile->constellation()); // the summaries tile glows while hot
    QTest::qWait(300);
    shootBoth("usage", "tile-card");
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(spinUntil([&] { return !map->hot(); }));
    UsesTile* answer = map->tile("answer");
    answer->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(map->hot(), "answer");
    EXPECT_TRUE(map->floatingCard()->isVisible());
    answer->clearFocus();

    // A slice of the ring.
    ModelsRing* ring = usage->modelsRing();
    ASSERT_TRUE(ring);
    scrollTo(ring);
    // Near the top of the ring, on its first slice.
    RingFace* face = ring->face();
    ASSERT_TRUE(hoverOver(
        face, [&] { return QRect(face->width() / 2 - 1, 19, 3, 3); },
        [&] { return ring->hot().has_value(); }));
    QTest::qWait(250);
    shootBoth("usage", "ring-slice");
    QTest::mouseMove(window, QPoint(5, 5));

    // Narrowed to the compact layout.
    window->resize(600, 900);
    ASSERT_TRUE(spinUntil([&] { return tab() && tab()->compact(); }));
    scrollToTop();
    shootBoth("usage", "month-compact", 400);
    scrollTo(tab()->modelsRing());
    shootBoth("usage", "ring-compact", 200);
}

// With reduced motion the rings are whole at once and the dots stand still, while the bars still grow (over
// the shorter 0.3 s) and the hover fades and the dot cloud's coming and going still fade.
TEST_F(UsageDisplay, ReducedMotionKeepsTheGrowthAndTheFades) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(false));
    openUsage();
    UsageTab* usage = tab();
    EXPECT_EQ(usage->daysChart()->growMs(), 300);
    ASSERT_TRUE(spinUntil([&] { return usage->daysChart()->grown() == 1; }));
    ASSERT_TRUE(usage->modelsRing());
    EXPECT_EQ(usage->modelsRing()->face()->drawn(), 1);
    shootBoth("usage", "reduced-month");

    UsesMap* map = usage->usesMap();
    ASSERT_TRUE(map);
    scrollTo(map);
    UsesTile* tile = map->tile("summary");
    UsesTile* other = map->tile("answer");
    ASSERT_TRUE(tile && other);
    QTest::mouseMove(tile, tile->rect().center());
    ASSERT_TRUE(spinUntil([&] { return map->hot() == "summary" && tile->constellation(); }));
    TileConstellation* cloud = tile->constellation();
    EXPECT_FALSE(cloud->isRunning()) << "the dots stand still";
    ASSERT_TRUE(spinUntil([&] { return cloud->opacity() == 1 && std::abs(other->dim() - 0.6) < 1e-9; }));
    shootBoth("usage", "reduced-tile-card");
    QPointer<TileConstellation> leaving(cloud);
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(spinUntil([&] { return !map->hot(); }));
    EXPECT_FALSE(tile->constellation());
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return leaving.isNull();
    }));
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(true));
}

TEST_F(UsageDisplay, ASpikeAnEmptyMonthAndAnAccountOverItsAllowance) {
    useMonth("spike");
    openUsage();
    DaysChart* chart = tab()->daysChart();
    ASSERT_TRUE(hoverOver(
        chart, [&] { return chart->columnRect(20).toRect(); }, [&] { return chart->hot() == 20; }));
    shootBoth("usage", "spike");
    QTest::mouseMove(window, QPoint(5, 5));

    useMonth("empty");
    openUsage();
    EXPECT_EQ(tab()->partTitles(), QStringList({"Last 30 days", "Free share"}));
    EXPECT_TRUE(tab()->highlights().isEmpty());
    shootBoth("usage", "empty");

    useMonth("over");
    openUsage();
    ASSERT_EQ(tab()->limitRings().size(), 2);
    EXPECT_EQ(tab()->limitRings()[0]->accessibleName(), "Today, free share used: 100%");
    scrollTo(tab()->limitRings()[0]);
    shootBoth("usage", "over-allowance");

    useMonth("odd");
    openUsage();
    EXPECT_EQ(tab()->partTitles(), QStringList({"Last 30 days", "Where it went", "By use", "Free share"}));
    scrollTo(tab()->usesMap());
    shootBoth("usage", "odd-reply");
}
