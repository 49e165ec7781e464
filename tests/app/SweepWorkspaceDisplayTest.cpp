// The sweep of a team workspace's overview, members and assistant: each change refused by nolvar-service,
// tried again, answered late after the person left, and late at sign-out (see Sweep.h).
#include "app/WorkspaceSweep.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Only describes the cases; no widget is touched until the sweep calls their functions. The order
// of entries in each array follows the tries, 0 to 3, with the first two equal because the second
// repeats the refused one.
std::vector<SweepCase> workspaceCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Rename the workspace";
        c.method = "PUT";
        c.path = "/api/settings";
        c.open = openWorkspace;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Studio Refused", "Studio Refused", "Studio Late",
                                                "Studio Gone"};
            OverviewCard* card = tab<WorkspaceTab>(s)->overview();
            // On the second try the field should still hold "Studio Refused", so saving again is
            // enough. Typing is needed for the first, third and fourth names.
            if (card->nameField()->text() != names[attempt])
                typeInto(card->nameField()->editor(), names[attempt]);
            click(card->saveButton());
        };
        // Read from the sidebar and not from the card's field, which would show the typed name
        // even when the service refused it.
        c.shown = [](Sweep& s) { return s.rail()->workspaceSwitch()->accessibleName(); };
        c.held = [](Sweep& s) {
            return QString::fromStdString(s.query("SELECT name FROM workspaces WHERE id = 'team-studio'"));
        };
        c.typed = [](Sweep& s) { return tab<WorkspaceTab>(s)->overview()->nameField()->text(); };
        c.typedText = QStringLiteral("Studio Refused");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Add a member";
        c.method = "POST";
        c.path = "/api/members";
        c.open = openWorkspace;
        c.change = [](Sweep& s, int attempt) {
            static const char* const emails[] = {"fay@studio.example", "fay@studio.example",
                                                 "gil@studio.example", "hal@studio.example"};
            MembersPart* members = tab<WorkspaceTab>(s)->members();
            // A refused try can leave the dialog open with its text. Opening it anew is only for
            // when it is closed, so the second try goes on in the same dialog.
            if (!members->addDialog()->isPresented()) {
                s.clickNamed<MButton>(QStringLiteral("Add someone"));
                ASSERT_TRUE(spinUntil([&] { return members->emailField()->isVisible(); }));
            }
            if (members->emailField()->text() != emails[attempt])
                typeInto(members->emailField()->editor(), emails[attempt]);
            click(members->addButton());
        };
        c.shown = shownMembers;
        c.held = memberNames;
        c.typed = [](Sweep& s) {
            MembersPart* members = tab<WorkspaceTab>(s)->members();
            // The field may keep its text after the dialog has closed, so a closed dialog gives
            // "<closed>", which can never equal the address expected below.
            return members->addDialog()->isPresented() ? members->emailField()->text()
                                                       : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("fay@studio.example");
        c.records = [](Sweep& s) {
            // Counts this address's memberships in all workspaces: 0 before, 1 once added, 2 if
            // the refused try and its repeat had both been stored. COUNT gives a row even when
            // nothing matches, so stoi gets a number.
            return std::stoi(s.query("SELECT COUNT(*) FROM members m JOIN accounts a ON a.id = m.account "
                                     "WHERE a.email = 'fay@studio.example'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Change a member's role";
        c.method = "PATCH";
        c.path = "/api/members/:id";
        c.open = openWorkspace;
        c.change = [](Sweep& s, int attempt) {
            // The third try goes to Member and the fourth back to Owner, so that each of them
            // changes the role the one before left. Picking Owner three times running would leave
            // nothing to change.
            static const char* const roles[] = {"Owner", "Owner", "Member", "Owner"};
            // The picker is passed as a function that finds it, so it is looked up when needed and
            // not held from before a list is rebuilt.
            pickIn([&] { return s.named<SelectField>(QStringLiteral("Role of Cy Park"), 0); },
                   roles[attempt]);
        };
        c.shown = [](Sweep& s) {
            auto* picker = s.named<SelectField>(QStringLiteral("Role of Cy Park"), 0);
            // "no picker" keeps a missing row from being read as a role, and avoids using a null
            // pointer.
            return picker ? picker->value().toString() : QStringLiteral("no picker");
        };
        c.held = [](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT role FROM members WHERE workspace = 'team-studio' AND account = 'cy'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a member";
        c.method = "DELETE";
        c.path = "/api/members/:id";
        c.open = openWorkspace;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Dee Ito", "Dee Ito", "Eve Ruiz", "Cy Park"};
            // The button is found by its full name, for instance "Remove Dee Ito from the
            // workspace", so the names here must match the members' exactly.
            s.clickNamed<IconButton>(QStringLiteral("Remove ") + names[attempt] + " from the workspace");
        };
        c.shown = shownMembers;
        c.held = memberNames;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "What the assistant knows";
        c.method = "PUT";
        c.path = "/api/settings";
        c.open = openAssistant;
        c.change = [](Sweep& s, int attempt) {
            static const char* const texts[] = {"We make films.", "We make films.", "We make games.",
                                                "We make maps."};
            // The first card is the one stored under "about", which `held` reads; another order of
            // the cards would set the wrong texts against each other.
            TextCard* card = tab<NolvarTab>(s)->cards()[0];
            QTextEdit* editor = card->area()->editor();
            if (editor->toPlainText() != texts[attempt]) {
                click(editor);
                // Without selecting everything first, the keys would be added to the old text
                // instead of replacing it.
                editor->selectAll();
                QTest::keyClicks(editor, texts[attempt]);
            }
            click(card->saveButton());
        };
        // What the card holds as the service's text, against what the service holds.
        c.shown = [](Sweep& s) { return tab<NolvarTab>(s)->cards()[0]->serverText(); };
        c.held = [](Sweep& s) {
            const std::string value = stored(s, "about");
            // The value is stored as JSON, and a bare string is not a document that QJsonDocument
            // reads on every Qt version. Wrapped in brackets, "We make films." with its quotes
            // becomes a one-item array, whose first item is the plain text with any escapes
            // resolved. Nothing stored reads as empty.
            return value == "<none>" ? QString()
                                     : QJsonDocument::fromJson(QByteArray::fromStdString("[" + value + "]"))
                                           .array()
                                           .first()
                                           .toString();
        };
        // The editor's own text, unlike `shown`: after a refusal the two differ, with the typed
        // text here and the service's text there.
        c.typed = [](Sweep& s) { return tab<NolvarTab>(s)->cards()[0]->area()->editor()->toPlainText(); };
        c.typedText = QStringLiteral("We make films.");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Answer length";
        c.method = "PUT";
        c.path = "/api/settings";
        c.open = openAssistant;
        c.change = [](Sweep& s, int attempt) {
            // Short comes between the two picks of Detailed, so the last try is again a real
            // change.
            static const char* const labels[] = {"Detailed", "Detailed", "Short", "Detailed"};
            pickIn([&] { return tab<NolvarTab>(s)->lengthField(); }, labels[attempt]);
        };
        c.shown = [](Sweep& s) { return tab<NolvarTab>(s)->lengthField()->value().toString(); };
        c.held = [](Sweep& s) {
            // Nothing stored: the service's default.
            const std::string value = stored(s, "answerLength");
            // The stored value carries its JSON quotes; a stored "balanced" loses them and can be
            // compared with the field's value. Removing the quotes is enough for a plain word,
            // where the free text above needs parsing.
            return value == "<none>" ? QStringLiteral("balanced") : QString::fromStdString(value).remove('"');
        };
        all.push_back(c);
    }
    all.push_back(assistantSwitch(0, "General knowledge", "general"));
    all.push_back(assistantSwitch(1, "OpenAI", "openai"));
    all.push_back(assistantSwitch(2, "Claude", "claude"));
    return all;
}

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class WorkspaceTabsSweep : public WorkspaceSweep {};

// The class adds no data and overrides nothing, so what these cases start from, such as the
// members they remove, comes from WorkspaceSweep.
TEST_P(WorkspaceTabsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Workspace, WorkspaceTabsSweep, ::testing::ValuesIn(workspaceCases()), sweepCaseName);

} // namespace
