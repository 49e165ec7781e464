// The sweep of the entry page's edits: its title, text and project, a decision corrected, an action point's
// task ticked and a word replaced. Each change refused by nolvar-service, tried again, answered late after
// the person left, and late at sign-out (see Sweep.h).
#include "app/EntrySweep.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds the cases for edits inside an entry. These change a value and leave the entry in place,
// so one entry serves a whole case and the tables vary the value instead: entries 0 and 1 are
// equal for the refusal and its retry, and 2 and 3 differ so that a late answer can be told from
// what was there before.
std::vector<SweepCase> entryEditCases() {
    std::vector<SweepCase> all;
    const std::vector<std::string> one = {"Launch ideas"};
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Rename an entry", "PATCH", "/api/brain/:id", current, one);
        c.change = [](Sweep& s, int attempt) {
            static const char* const titles[] = {"Launch plan", "Launch plan", "Launch notes", "Launch list"};
            EntryPage* shown = page(s);
            editFreeText(shown, shown->titleText(), titles[attempt], true);
        };
        c.shown = [](Sweep& s) { return page(s)->titleText()->value(); };
        // The row is found by id, since the title is the very thing that changes.
        c.held = [current](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT title FROM brain WHERE id = '" + current->id.toStdString() + "'"));
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Edit an entry's text", "PATCH", "/api/brain/:id", current, one);
        c.change = [](Sweep& s, int attempt) {
            static const char* const texts[] = {"A film and a demo.", "A film and a demo.", "A demo only.",
                                                "A film only."};
            EntryPage* shown = page(s);
            // Stops here when the entry has no text field, before the pointer is handed on.
            ASSERT_TRUE(shown->summaryText());
            editFreeText(shown, shown->summaryText(), texts[attempt], false);
        };
        c.shown = [](Sweep& s) { return page(s)->summaryText()->value(); };
        c.held = [current](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT summary FROM brain WHERE id = '" + current->id.toStdString() + "'"));
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Set an entry's project", "PATCH", "/api/brain/:id", current, one);
        c.change = [](Sweep& s, int attempt) {
            static const char* const projects[] = {"Launch", "Launch", "Beta", "Gamma"};
            // The header is drawn again after each load: the blank is looked up each time.
            ProjectBlank* project = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (project = projectBlank(s)) && project->isEnabled(); }));
            // The blank is clicked only when it isn't already on, as it may still be after a
            // refused try. The wait below serves both ways in.
            if (!project->isOn())
                click(project);
            // Looked up again after the click, because the pointer from before may belong to a
            // header that has since been redrawn.
            ASSERT_TRUE(spinUntil([&] {
                return (project = projectBlank(s)) && project->field() && project->field()->isVisible();
            }));
            // Without the selection the new name would be typed into the old one; Return then ends
            // the edit.
            project->field()->selectAll();
            QTest::keyClicks(project->field(), projects[attempt]);
            QTest::keyClick(project->field(), Qt::Key_Return);
        };
        // The blank can be missing while the header is redrawn. That gets a reading of its own
        // instead of a null pointer being followed.
        c.shown = [](Sweep& s) {
            ProjectBlank* project = projectBlank(s);
            return project ? project->value() : QStringLiteral("no project field");
        };
        c.held = [current](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT project FROM brain WHERE id = '" + current->id.toStdString() + "'"));
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Replace a word", "POST", "/api/brain/:id/replace", current, one);
        c.change = [](Sweep& s, int attempt) {
            // The pairs build on each other: attempt 1 turns "film" into "movie", and attempt 3
            // looks for that "movie" to make it "reel". Reordering them would leave the last
            // attempt with nothing to replace.
            static const char* const words[][2] = {
                {"film", "movie"}, {"film", "movie"}, {"demo", "show"}, {"movie", "reel"}};
            EntryPage* shown = page(s);
            ReplaceForm* form = shown->dialogs()->replaceForm();
            // A form left open by a refusal is used again with its words in it; only a closed one
            // is opened from the menu.
            if (!form || !form->isVisible()) {
                pickInMore(s, QStringLiteral("Replace a word"));
                ASSERT_TRUE(
                    spinUntil([&] { return (form = shown->dialogs()->replaceForm()) && form->isVisible(); }));
            }
            // Typed only where the field differs, so the retry sends the words the form kept.
            if (form->find()->text() != words[attempt][0])
                typeInto(form->find()->editor(), words[attempt][0]);
            if (form->by()->text() != words[attempt][1])
                typeInto(form->by()->editor(), words[attempt][1]);
            click(form->replaceButton());
        };
        // The outcome is read from the entry's text, since the form says nothing about whether the
        // word was replaced.
        c.shown = [](Sweep& s) { return page(s)->summaryText()->value(); };
        c.held = [current](Sweep& s) {
            return QString::fromStdString(
                s.query("SELECT summary FROM brain WHERE id = '" + current->id.toStdString() + "'"));
        };
        // A form that closed on the refusal reads as "<closed>", which can't be mistaken for the
        // expected "film > movie".
        c.typed = [](Sweep& s) {
            ReplaceForm* form = page(s)->dialogs()->replaceForm();
            return form && form->isVisible() ? form->find()->text() + " > " + form->by()->text()
                                             : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("film > movie");
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Correct a decision", "PATCH", "/api/brain/:id", current, {"Planning séance"});
        c.change = [](Sweep& s, int attempt) {
            static const char* const decisions[] = {"Ship in May", "Ship in May", "Ship in June",
                                                    "Ship in July"};
            EntryPage* shown = page(s);
            ASSERT_TRUE(shown->decisions());
            // The row is put into editing first, and only then is its text field asked for and
            // checked.
            shown->decisions()->editRow(0);
            GrowingEdit* edit = shown->decisions()->textField(0);
            ASSERT_TRUE(edit);
            // Selects the old decision so the typed one replaces it. There is no save button in
            // this step: leaving the field ends the edit.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, decisions[attempt]);
            leaveField(shown);
        };
        // value(0) gives an empty string when there are no decisions. The JSON lookup in held does
        // the same for an empty or missing list, so the two agree there as well.
        c.shown = [](Sweep& s) { return page(s)->model()->memory().decisions.value(0); };
        c.held = [current](Sweep& s) {
            // The decisions are stored as a list inside a JSON text, so the first one is taken out
            // of it here.
            const std::string fields = s.query("SELECT fields FROM brain_entries WHERE memory_id = '" +
                                               current->id.toStdString() + "'");
            return QJsonDocument::fromJson(QByteArray::fromStdString(fields))
                .object()
                .value("decisions")
                .toArray()
                .at(0)
                .toString();
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c =
            noteCase("Tick an action point", "PATCH", "/api/tasks/:id", current, {"Planning séance"});
        // Finds the tick by its accessible name in either state, so it works before and after a
        // change. Hidden buttons are skipped, the last match wins, and null means there is none.
        const auto tick = [](Sweep& s) {
            QAbstractButton* found = nullptr;
            if (PointsEditor* points = page(s)->actionPoints())
                for (QAbstractButton* button : points->findChildren<QAbstractButton*>())
                    if (button->isVisible() && (button->accessibleName() == "Mark done" ||
                                                button->accessibleName() == "Mark not done"))
                        found = button;
            return found;
        };
        // No target state is given: a click flips whatever the tick shows. The button is looked up
        // on each pass and must be enabled, so a click isn't spent on a disabled one.
        c.change = [tick](Sweep& s, int) {
            QAbstractButton* found = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (found = tick(s)) && found->isEnabled(); }));
            click(found);
        };
        // The name tells what a click would do, not how things stand: "Mark done" means the task
        // is still open.
        c.shown = [tick](Sweep& s) {
            QAbstractButton* found = tick(s);
            return !found                                   ? QStringLiteral("no tick")
                   : found->accessibleName() == "Mark done" ? QStringLiteral("open")
                                                            : QStringLiteral("done");
        };
        // An empty done_at means open; any time in it means done.
        c.held = [current](Sweep& s) {
            return s.query("SELECT done_at FROM tasks WHERE memory_id = '" + current->id.toStdString() + "'")
                           .empty()
                       ? QStringLiteral("open")
                       : QStringLiteral("done");
        };
        all.push_back(c);
    }
    return all;
}

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class EntryEditsSweep : public EntrySweep {};

// The parameter carries the whole case, so a new edit needs only another block in
// entryEditCases().
TEST_P(EntryEditsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EntryEdits, EntryEditsSweep, ::testing::ValuesIn(entryEditCases()), sweepCaseName);

} // namespace
