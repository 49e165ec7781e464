// The sweep of the integrations tab's connectors, rooms, chat app link and design-file follows: each change
// refused by nolvar-service, tried again, answered late after the person left, and late at sign-out (see
// Sweep.h).
#include "app/IntegrationsSweep.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds the cases that run takes one at a time. A case names a request and gives callbacks: open
// reaches the place, change makes the edit for an attempt number, and shown and held put the
// screen's state and the database's state into comparable words. Where a callback has a table
// indexed by attempt, entries 0 and 1 are equal because the second attempt repeats the refused
// first one, while entries 2 and 3 are used for the two late answers.
std::vector<SweepCase> integrationCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Connect a connector with a form";
        c.method = "PUT";
        c.path = "/api/connectors/:kind";
        // From attempt 2 on, the stored Notion connection is deleted first, or there would be
        // nothing left to connect. Attempts 0 and 1 skip this, so the retry meets what the refusal
        // left behind.
        c.prepare = [](Sweep& s, int attempt) {
            if (attempt >= 2)
                s.service->database().exec("DELETE FROM connections WHERE kind = 'notion'");
        };
        c.open = openIntegrations;
        c.change = [](Sweep& s, int) {
            ConnectForm* form = shownChild<ConnectForm>(s.window);
            // A form still open after a refusal is saved again as it stands. Retyping here would
            // hide the loss of what the person had typed.
            if (!form) {
                s.clickNamed(QStringLiteral("Connect Notion"));
                ASSERT_TRUE(spinUntil([&] { return (form = shownChild<ConnectForm>(s.window)); }));
                typeInto(form->input("token")->editor(), "secret_abc");
                typeInto(form->input("workspace")->editor(), "Studio notes");
            }
            click(form->saveButton());
        };
        c.shown = shownConnected;
        c.held = heldConnected;
        c.typed = [](Sweep& s) {
            ConnectForm* form = shownChild<ConnectForm>(s.window);
            // A missing form gives "<closed>", so it can't be mistaken for a form whose field was
            // emptied.
            return form ? form->input("workspace")->editor()->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Studio notes");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Disconnect a connector";
        c.method = "DELETE";
        c.path = "/api/connectors/:kind";
        c.open = openIntegrations;
        c.change = [](Sweep& s, int attempt) {
            // A connector that is gone can't be disconnected twice, so the attempts after the
            // retry move on to Figma and then Slack.
            static const char* const labels[] = {"Veskan", "Veskan", "Figma", "Slack"};
            s.clickNamed(QStringLiteral("Disconnect ") + labels[attempt]);
        };
        c.shown = shownConnected;
        c.held = heldConnected;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Allow a room";
        c.method = "PATCH";
        c.path = "/api/rooms/:id";
        c.open = openIntegrations;
        // A click flips the switch from whatever state it is in, so each attempt is a change
        // without looking at the attempt number.
        c.change = [](Sweep& s, int) { s.clickNamed<MSwitch>(QStringLiteral("Tidwelt lobby")); };
        c.shown = [](Sweep& s) {
            MSwitch* room = s.named<MSwitch>(QStringLiteral("Tidwelt lobby"), 0);
            return room ? Sweep::onOff(room->isChecked()) : QStringLiteral("no switch");
        };
        c.held = [](Sweep& s) {
            return Sweep::onOff(s.query("SELECT allowed FROM chat_rooms WHERE title = 'Tidwelt lobby' AND "
                                        "space = 'team-studio'") == "1");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Link my Slack";
        c.method = "POST";
        c.path = "/api/link/slack";
        // The links are cleared whatever the attempt, since one left by an earlier attempt would
        // take away the button that change clicks.
        c.prepare = [](Sweep& s, int) { s.service->database().exec("DELETE FROM slack_links"); };
        c.open = [](Sweep& s) { openOptions(s, "slack"); };
        c.change = [](Sweep& s, int) { s.clickNamed<MButton>(QStringLiteral("Link my Slack")); };
        c.shown = [](Sweep& s) {
            if (shownChild<TokenLabel>(s.window, [](TokenLabel* l) { return l->text() == "Linked to you"; }))
                return QStringLiteral("linked");
            // "neither" is a value held can't give, so a page with no label and no button doesn't
            // pass for an unlinked one.
            return s.named<MButton>(QStringLiteral("Link my Slack"), 0) ? QStringLiteral("not linked")
                                                                        : QStringLiteral("neither");
        };
        c.held = [](Sweep& s) {
            // Exactly one row counts as linked. A second row for the space would read as "not
            // linked" and so show up as a difference.
            return s.query("SELECT COUNT(*) FROM slack_links WHERE space = 'team-studio'") == "1"
                       ? QStringLiteral("linked")
                       : QStringLiteral("not linked");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Follow a design file";
        c.method = "POST";
        c.path = "/api/connectors/figma/follows";
        c.open = [](Sweep& s) { openOptions(s, "figma"); };
        c.change = [](Sweep& s, int attempt) {
            static const char* const links[] = {
                "https://www.figma.com/board/abc/Road-map", "https://www.figma.com/board/abc/Road-map",
                "https://www.figma.com/board/def/Launch-plan", "https://www.figma.com/board/ghi/Style-guide"};
            InputField* field = s.named<InputField>(QStringLiteral("Figma link"));
            ASSERT_TRUE(field);
            // After a refusal the field should still hold the link, and then the retry only
            // presses Return. Text is typed only when the field holds something else, as for
            // attempt 2, which needs the Launch-plan link.
            if (field->text() != links[attempt])
                typeInto(field->editor(), links[attempt]);
            QTest::keyClick(field->editor(), Qt::Key_Return);
        };
        c.shown = shownFollows;
        c.held = [](Sweep& s) {
            return s.column("SELECT name FROM design_follows WHERE space = 'team-studio' ORDER BY name");
        };
        c.typed = [](Sweep& s) { return s.named<InputField>(QStringLiteral("Figma link"))->text(); };
        c.typedText = QStringLiteral("https://www.figma.com/board/abc/Road-map");
        c.records = [](Sweep& s) {
            // Counts the rows made by attempts 0 and 1 together, so a change stored twice gives 2.
            // COUNT(*) returns a number even for an empty table, which std::stoi needs.
            return std::stoi(s.query("SELECT COUNT(*) FROM design_follows WHERE name = 'Road map'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Stop following a design file";
        c.method = "DELETE";
        c.path = "/api/connectors/figma/follows/:id";
        c.open = [](Sweep& s) { openOptions(s, "figma"); };
        c.change = [](Sweep& s, int attempt) {
            // Both late attempts need a file that is still followed, so they name Icons and Motion
            // and not the one the retry has already dropped.
            static const char* const names[] = {"Brand refresh", "Brand refresh", "Icons", "Motion"};
            s.clickNamed<IconButton>(QStringLiteral("Stop following ") + names[attempt]);
        };
        c.shown = shownFollows;
        c.held = [](Sweep& s) {
            return s.column("SELECT name FROM design_follows WHERE space = 'team-studio' ORDER BY name");
        };
        all.push_back(c);
    }
    return all;
}

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class ConnectorsSweep : public IntegrationsSweep {};

TEST_P(ConnectorsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

// gtest builds this vector while registering tests, before a fixture exists. The cases can
// therefore only hold callbacks that are handed their Sweep later.
INSTANTIATE_TEST_SUITE_P(Integrations, ConnectorsSweep, ::testing::ValuesIn(integrationCases()),
                         sweepCaseName);

} // namespace
