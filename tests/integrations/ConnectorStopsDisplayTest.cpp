// The connector cards by keyboard with a screen reader, in the app's real main window against
// nolvar-service, read over the accessibility bus: walking the Integrations tab and the Calendars tab with
// Tab, every card that does not open has a stop that says its state (off, slow, not yet open) with the
// note that tells why, whatever buttons it has, disabled or none.

#include "integrations/CalendarsTab.h"
#include "integrations/ConnectorCard.h"
#include "integrations/IntegrationsTab.h"
#include "integrations/model/CalendarsModel.h"
#include "integrations/model/Connector.h"
#include "integrations/model/IntegrationsModel.h"
#include "service/ServiceApp.h"
#include "settings/SettingsRoute.h"
#include "settings/SettingsScreen.h"
#include "support/Await.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

ConnectorCard* cardOf(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* card = qobject_cast<ConnectorCard*>(up))
            return card;
    return nullptr;
}

} // namespace

class ConnectorStops : public ServiceWindowFixture {
protected:
    // The Studio space, where Veskan is connected (and slow today); the app signed in.
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ownStudio());
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO connections (kind, account, space) VALUES ('veskan', 'local', "
                            "'team-studio')"));
        startApp();
    }

    SettingsScreen* screen() const { return shownScreen<SettingsScreen>(); }

    // Walks the tab with Tab from its first card on, and gives what the stops inside each card read, by
    // the card's label: "name (description)".
    QHash<QString, QStringList> cardStops(QWidget* tab) {
        QList<ConnectorCard*> cards;
        EXPECT_TRUE(spinUntil([&] {
            cards = tab->findChildren<ConnectorCard*>();
            return !cards.isEmpty() && std::all_of(cards.begin(), cards.end(), readyToClick);
        }));
        QWidget* start = nullptr;
        for (QWidget* child : cards.constFirst()->findChildren<QWidget*>())
            if (!start && child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
                start = child;
        EXPECT_TRUE(start) << "the first card has no stop at all";
        if (!start)
            return {};
        QTest::keyClick(start, Qt::Key_Shift);
        WalkPlan plan;
        plan.root = tab;
        FocusWalk walk;
        // Tab leaves the tab for the sidebar at its end: what matters here is what it went through.
        walk.walk(plan, start);
        QHash<QString, QStringList> out;
        for (const FocusStop& stop : walk.forward)
            if (ConnectorCard* card = cardOf(stop.widget))
                out[card->connector().label].append(stop.name + QStringLiteral(" (") + stop.description +
                                                    QLatin1Char(')'));
        return out;
    }
};

TEST_F(ConnectorStops, EveryCardHasAStopThatSaysItsState) {
    ASSERT_TRUE(model().openLink("tesquaar://settings?tab=integrations"));
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->picker(); }));
    if (screen()->route().chosen.id != "team-studio")
        pick(openMenuOf(screen()->picker()), "Studio");
    IntegrationsTab* integrations = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        integrations = qobject_cast<IntegrationsTab*>(screen()->tabView());
        return integrations && screen()->route().chosen.id == "team-studio" &&
               integrations->model()->projectsLoaded() && !integrations->model()->connectors().isEmpty();
    }));
    QHash<QString, QStringList> read = cardStops(integrations);
    struct Case {
        const char* card;
        const char* stop;
    };
    const Case cases[] = {
        {"Notion", "Notion: Off ()"},
        {"Veskan", "Veskan: Slow (Replies take longer than usual today.)"},
        {"Tidwelt", "Tidwelt: Off (Tidwelt isn't taking new connections yet; it opens to Nolvar soon.)"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(read.value(c.card).contains(QString::fromUtf8(c.stop)))
            << c.card << "'s stops read: " << read.value(c.card).join(" / ").toStdString();
    shootBoth("integrations", "card-state-stops");

    // The Calendars tab's cards, each as the service has it.
    ASSERT_TRUE(model().openLink("tesquaar://settings?tab=calendars"));
    CalendarsTab* calendars = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        calendars = qobject_cast<CalendarsTab*>(screen() ? screen()->tabView() : nullptr);
        return calendars && calendars->model()->cals() && !calendars->model()->connectors().isEmpty();
    }));
    read = cardStops(calendars);
    // The account's Google calendars are connected; CalDAV is not.
    const Case calendarCases[] = {
        {"Google Calendar", "Google Calendar: On ()"},
        {"CalDAV", "CalDAV: Off ()"},
    };
    EXPECT_EQ(read.size(), qsizetype(std::size(calendarCases)))
        << "cards: " << read.keys().join(" / ").toStdString();
    for (const Case& c : calendarCases)
        EXPECT_TRUE(read.value(c.card).contains(QString::fromUtf8(c.stop)))
            << c.card << "'s stops read: " << read.value(c.card).join(" / ").toStdString();
}
