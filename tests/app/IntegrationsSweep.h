/*
 * Seeds a team space at the service, starts the app on it and gives the sweeps readers for both
 * sides of a check. The open helpers follow a link and wait until the tab has what the cases need.
 * The shown functions gather names from visible widgets and the held ones query the database, so a
 * case can compare the two as text. The setup keeps an order: the space, its first request, the
 * extra rows, then the app.
 */
#pragma once

// The team space the sweeps of the integrations and calendars tabs work in, and what their cases share.

#include "app/SettingsTabs.h"
#include "app/Sweep.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/SelectField.h"
#include "integrations/CalendarsTab.h"
#include "integrations/ConnectForm.h"
#include "integrations/ConnectorCard.h"
#include "integrations/IntegrationsTab.h"
#include "integrations/ProjectViews.h"
#include "integrations/SecretLine.h"
#include "integrations/model/CalendarsModel.h"
#include "integrations/model/IntegrationsModel.h"
#include "settings/SettingsScreen.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <httplib.h>

namespace nolvar::test {

inline void openIntegrations(Sweep& s) {
    ASSERT_TRUE(s.model().openLink("tesquaar://settings?tab=integrations"));
    // Waits for projects, connectors and rooms together, since the tab builds its cards again as
    // loads land and a card found earlier could be replaced.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* shown = tab<IntegrationsTab>(s);
            return shown && shown->isVisible() && shown->model()->projectsLoaded() &&
                   !shown->model()->connectors().isEmpty() && shown->model()->rooms();
        },
        10000));
}

// The integrations tab with the options of a connected connector open.
inline void openOptions(Sweep& s, const QString& kind) {
    openIntegrations(s);
    // A failed ASSERT returns only from the function it stands in, so a failure inside
    // openIntegrations has to be checked for here before a card is sought.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ConnectorCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (card = shownChild<ConnectorCard>(
                    s.window, [&](ConnectorCard* c) { return c->connector().kind == kind; }));
    }));
    click(card);
}

// The connectors the cards show connected, and those the service holds, by label.
inline QString shownConnected(Sweep& s) {
    QStringList labels;
    // The labels stand in alphabetical order to match the ORDER BY in heldConnected. No other
    // connector is looked for, so a case that connects another must add its label here.
    for (const char* label : {"Figma", "Notion", "Slack", "Veskan"})
        if (s.named(QStringLiteral("Disconnect ") + label, 0))
            labels.append(label);
    return labels.join(QStringLiteral(", "));
}
inline QString heldConnected(Sweep& s) {
    return s.column("SELECT c.label FROM connections n JOIN connector_catalogue c ON c.kind = n.kind "
                    "WHERE n.space = 'team-studio' ORDER BY c.label");
}

inline QString shownFollows(Sweep& s) {
    QStringList names;
    // findChildren returns hidden widgets too, hence the isVisible test. "Stop following " is 15
    // characters, so mid(15) turns "Stop following Icons" into "Icons".
    for (IconButton* b : s.window->findChildren<IconButton*>())
        if (b->isVisible() && b->label().startsWith(QStringLiteral("Stop following ")))
            names.append(b->label().mid(15));
    names.sort();
    return names.join(QStringLiteral(", "));
}

inline QString shownProjects(Sweep& s) {
    QStringList names;
    for (ProjectRow* row : s.window->findChildren<ProjectRow*>())
        if (row->isVisible())
            names.append(row->accessibleName());
    // Widgets come in tree order, so the names are sorted to line up with heldProjects.
    names.sort();
    return names.join(QStringLiteral(", "));
}
inline QString heldProjects(Sweep& s) {
    return s.column("SELECT name FROM agent_projects WHERE space = 'team-studio' ORDER BY name");
}
// The name of the n-th project made in the space.
inline QString projectName(Sweep& s, int n) {
    // n is the OFFSET and so counts from 0: projectName(s, 0) is the project with the smallest
    // made.
    return QString::fromStdString(s.query("SELECT name FROM agent_projects WHERE space = 'team-studio' "
                                          "ORDER BY made LIMIT 1 OFFSET " +
                                          std::to_string(n)));
}

inline void openCalendars(Sweep& s) {
    ASSERT_TRUE(s.model().openLink("tesquaar://settings?tab=calendars"));
    ASSERT_TRUE(spinUntil(
        [&] {
            // The Family switch is waited for as well, so the calendars themselves are drawn when
            // this returns.
            auto* shown = tab<CalendarsTab>(s);
            return shown && shown->isVisible() && shown->targetField() && s.named<MSwitch>("Family", 0);
        },
        10000));
}

// The calendars of the seeded account as the service holds them.
inline QJsonArray storedCalendars(Sweep& s) {
    // Text that doesn't parse, or isn't a JSON array, comes back as an empty array.
    return QJsonDocument::fromJson(QByteArray::fromStdString(s.query(
                                       "SELECT calendars FROM calendar_connections WHERE kind = 'google'")))
        .array();
}

class IntegrationsSweep : public Sweep {
protected:
    void arrange() override {
        auto& db = service->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                    "'studio', 'team')"));
        ASSERT_TRUE(db.exec(
            "INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner')"));
        // Makes the team space the account's current one. The held queries name the same id, so
        // the two must change together.
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        // The service seeds a space on its first request; three more follows and a third project after.
        httplib::Client client("127.0.0.1", service->port());
        const auto seeded = client.Get(
            "/api/connectors",
            {{"Authorization", "Bearer " + store->items.value(TokenStore::deviceTokenKey).toStdString()},
             {"X-Nolvar-Space", "team-studio"}});
        // A request that got no answer tests false, so that is checked before the status is read.
        ASSERT_TRUE(seeded && seeded->status == 200);
        ASSERT_TRUE(db.exec(
            "INSERT INTO design_follows (id, space, name, type, link, made) VALUES "
            "('fol-icons', 'team-studio', 'Icons', 'design', 'https://www.figma.com/design/icons', 1), "
            "('fol-motion', 'team-studio', 'Motion', 'design', 'https://www.figma.com/design/motion', 2)"));
        // The large made value places this project after those with smaller ones in projectName's
        // order.
        ASSERT_TRUE(db.exec("INSERT INTO agent_projects (id, space, name, made) VALUES "
                            "('p-comet-old', 'team-studio', 'Cargo app', 9999999999999)"));
        // The app starts last, so its first reads already find every row inserted above.
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
};

} // namespace nolvar::test
