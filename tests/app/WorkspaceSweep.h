/*
 * Gives the sweeps of the workspace settings tabs a seeded team space, ways to open each tab and
 * pairs of readers to compare. The open functions follow a settings link and wait until the tab
 * has loaded what a case will touch. The readers come in two kinds: some query the service's
 * database, the others read the app's tab or its model, and both build text in the same form so
 * that a case can compare them. The fixture writes its rows before the app starts, so the first
 * load already finds them.
 */
#pragma once

// The team workspace the sweeps of its tabs work in, and what their cases share.

#include "app/SettingsTabs.h"
#include "app/Sweep.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "settings/SettingsScreen.h"
#include "shell/WorkspaceSwitch.h"
#include "workspace/DictionaryTab.h"
#include "workspace/MembersPart.h"
#include "workspace/NolvarTab.h"
#include "workspace/OverviewCard.h"
#include "workspace/ReportTab.h"
#include "workspace/TextCard.h"
#include "workspace/WorkspaceTab.h"
#include "workspace/model/MembersModel.h"
#include "workspace/model/ReportModel.h"
#include "workspace/model/SpaceDictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace nolvar::test {

// The ASSERT macros return only from this function. After a failed link or a timeout the failure
// is recorded, but the caller's next statement still runs.
inline void openTab(Sweep& s, const QString& key, const std::function<bool()>& ready) {
    ASSERT_TRUE(s.model().openLink("tesquaar://settings?tab=" + key));
    ASSERT_TRUE(spinUntil(ready, 10000)) << key.toStdString();
}

inline void openWorkspace(Sweep& s) {
    openTab(s, "workspace", [&] {
        // The tab may not exist yet when the first poll runs, so the pointer is tested before
        // anything is asked of it.
        auto* shown = tab<WorkspaceTab>(s);
        // A visible tab can still be empty. The save button and at least one member row show that
        // the overview and the member list have been filled.
        return shown && shown->isVisible() && shown->overview()->saveButton() &&
               !shown->members()->rows().isEmpty();
    });
}

inline void openAssistant(Sweep& s) {
    openTab(s, "nolvar", [&] {
        auto* shown = tab<NolvarTab>(s);
        // Waiting for exactly three switches makes the indexes 0 to 2 valid for the cases built by
        // assistantSwitch.
        return shown && shown->isVisible() && shown->cards().size() == 3 && shown->switches().size() == 3;
    });
}

inline void openDictionary(Sweep& s) {
    openTab(s, "dictionary", [&] {
        auto* shown = tab<DictionaryTab>(s);
        // Ready means that at least one word can be removed, so the space needs a word in its
        // dictionary. With none, this wait runs out and the opening fails.
        return shown && shown->isVisible() && !shown->wordRemovers().isEmpty();
    });
}

inline void openReport(Sweep& s) {
    openTab(s, "report", [&] {
        auto* shown = tab<ReportTab>(s);
        return shown && shown->isVisible() && shown->sendSwitch() && shown->hourField() &&
               shown->channelField();
    });
}

// Picks an option of a select field once the field offers it. The field is asked for anew each time: a tab
// rebuilds its fields when what they offer loads.
inline void pickIn(const std::function<SelectField*()>& field, const QString& label) {
    SelectField* shown = nullptr;
    // The predicate writes to the outer pointer, so after success it holds the very field that was
    // found visible, enabled and offering the label. If the wait fails, the ASSERT returns before
    // the click.
    ASSERT_TRUE(spinUntil([&] {
        shown = field();
        if (!shown || !shown->isVisible() || !shown->isEnabled())
            return false;
        for (const SelectOption& option : shown->options())
            if (option.label == label)
                return true;
        return false;
    })) << label.toStdString();
    // The button inside the field opens its list, and the option is then chosen by label from what
    // has opened.
    click(shown->findChild<QAbstractButton*>());
    pick(label);
}

// A setting of the team space as the service holds it: its stored JSON text, or "<none>".
inline std::string stored(Sweep& s, const std::string& key) {
    return s.query("SELECT value FROM space_settings WHERE space = 'team-studio' AND key = '" + key + "'");
}

// A switch of the assistant as the service reads it back: "off" is off, any other text on, none off.
inline QString storedSwitch(Sweep& s, const std::string& key) {
    const std::string value = stored(s, key);
    return Sweep::onOff(value != "<none>" && value != "\"off\"");
}

// A member without a name is listed by email, but the sorting still uses the name, so such members
// come first whatever their email is.
inline QString memberNames(Sweep& s) {
    return s.column("SELECT CASE WHEN a.name = '' THEN a.email ELSE a.name END FROM members m "
                    "JOIN accounts a ON a.id = m.account WHERE m.workspace = 'team-studio' ORDER BY a.name");
}

// The tab must be open already, as its pointer is used without a test. The titles are sorted here
// because the order of the rows on screen need not be that of the names.
inline QString shownMembers(Sweep& s) {
    QStringList names;
    for (Row* row : tab<WorkspaceTab>(s)->members()->rows())
        names.append(row->titleLabel()->text());
    names.sort();
    return names.join(QStringLiteral(", "));
}

// Builds one case for the assistant tab. The index chooses the switch that is clicked and read on
// screen, while the key chooses the setting read from the service, so the two must belong to the
// same switch.
inline SweepCase assistantSwitch(int index, const std::string& name, const std::string& key) {
    SweepCase c;
    c.name = "Assistant switch " + name;
    c.method = "PUT";
    c.path = "/api/settings";
    c.open = openAssistant;
    // The index is captured by value because the case outlives this call. The switch is looked up
    // through a function that gives null while the tab or the switch is not there.
    c.change = [index](Sweep& s, int) {
        clickFound([&]() -> QWidget* {
            auto* shown = tab<NolvarTab>(s);
            return shown && index < shown->switches().size() ? shown->switches()[index] : nullptr;
        });
    };
    // There is no bounds test here, so this reader counts on openAssistant having waited for all
    // three switches.
    c.shown = [index](Sweep& s) { return Sweep::onOff(tab<NolvarTab>(s)->switches()[index]->isChecked()); };
    c.held = [key](Sweep& s) { return storedSwitch(s, key); };
    return c;
}

// Words and corrections share one table and are told apart by kind. Sorting by rowid gives the
// order of insertion, which for the seeded words is Nolvar, Brain, Kotlin, Rust.
inline QString words(Sweep& s) {
    return s.column(
        "SELECT heard FROM space_lexicon WHERE space = 'team-studio' AND kind = 'word' ORDER BY rowid");
}
// Each row becomes one text such as "nol var > Nolvar", the same form that shownCorrections builds
// from the model.
inline QString corrections(Sweep& s) {
    return s.column("SELECT heard || ' > ' || meant FROM space_lexicon WHERE space = 'team-studio' AND kind "
                    "= 'correction' "
                    "ORDER BY rowid");
}
// Reads the tab's model and not its widgets, so it tells what the app holds, in the model's own
// order.
inline QString shownWords(Sweep& s) {
    return tab<DictionaryTab>(s)->model()->words().join(QStringLiteral(", "));
}
inline QString shownCorrections(Sweep& s) {
    QStringList out;
    for (const Correction& c : tab<DictionaryTab>(s)->model()->corrections())
        out.append(c.heard + " > " + c.meant);
    return out.join(QStringLiteral(", "));
}

class WorkspaceSweep : public Sweep {
protected:
    // Each ASSERT leaves this method at the first statement that fails, so the app is not started
    // on a half-filled database.
    void arrange() override {
        auto& db = service->database();
        // The team workspace is the account's current one, with Slack linked, two channels, a founder who
        // cannot be changed and three members who can; a word and a correction in its dictionary.
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                    "'studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('bea', 'bea@studio.example', 'Bea Moreau', 'team-studio'), "
                            "('cy', 'cy@studio.example', 'Cy Park', 'team-studio'), "
                            "('dee', 'dee@studio.example', 'Dee Ito', 'team-studio'), "
                            "('eve', 'eve@studio.example', 'Eve Ruiz', 'team-studio')"));
        ASSERT_TRUE(db.exec(
            "INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner'), "
            "('team-studio', 'bea', 'owner'), ('team-studio', 'cy', 'member'), "
            "('team-studio', 'dee', 'member'), ('team-studio', 'eve', 'member')"));
        ASSERT_TRUE(
            db.exec("INSERT INTO workspace_founders (workspace, account) VALUES ('team-studio', 'bea')"));
        ASSERT_TRUE(db.exec(
            "INSERT INTO connections (kind, account, space) VALUES ('slack', 'local', 'team-studio')"));
        ASSERT_TRUE(
            db.exec("INSERT INTO report_channels (space, id, name) VALUES ('team-studio', 'C1', 'general'), "
                    "('team-studio', 'C2', 'random')"));
        // A word leaves its meaning empty, while a correction maps what was heard to one of the
        // four words. The insertion order here is the order that words and corrections report.
        ASSERT_TRUE(db.exec("INSERT INTO space_lexicon (space, kind, heard, meant) VALUES "
                            "('team-studio', 'word', 'Nolvar', ''), ('team-studio', 'word', 'Brain', ''), "
                            "('team-studio', 'word', 'Kotlin', ''), ('team-studio', 'word', 'Rust', ''), "
                            "('team-studio', 'correction', 'nol var', 'Nolvar'), "
                            "('team-studio', 'correction', 'brane', 'Brain'), "
                            "('team-studio', 'correction', 'cot lin', 'Kotlin'), "
                            "('team-studio', 'correction', 'rusty', 'Rust')"));
        // The local account is updated and not inserted, so it must exist before this method runs.
        // An UPDATE that matches no row still succeeds, and the ASSERT would not notice.
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 900);
        // Starting comes last, so that the app's first requests are answered from the rows above.
        startApp(start);
    }
};

} // namespace nolvar::test
