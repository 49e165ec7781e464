// The sweep of what the entry page does with a whole entry (a share link made, the entry exported, moved,
// archived and deleted) and of a note kept from the Brain. Each change refused by nolvar-service, tried
// again, answered late after the person left, and late at sign-out (see Sweep.h).
#include "app/EntrySweep.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/EntryComposer.h"
#include "ask/views/ReceiptView.h"
#include "brain/screens/BrainScreen.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// receiptOf() and the case's open step check this for null. The change step uses it unchecked, so
// it relies on open having waited for the Brain first.
BrainScreen* brain(Sweep& s) {
    return s.shownScreen<BrainScreen>();
}

// The receipt of the note kept with this text; none before it is kept.
ReceiptView* receiptOf(Sweep& s, const QString& text) {
    BrainScreen* shown = brain(s);
    if (!shown)
        return nullptr;
    // Receipts are told apart by their text alone and the first match wins. The notes of separate
    // attempts must therefore differ; attempts 0 and 1 share a text because they share a receipt.
    for (ReceiptView* view : shown->receiptViews())
        if (view->receipt().body["summary"].text() == text)
            return view;
    return nullptr;
}

// A note kept from the Brain's add menu. The keep runs in the page's queue, and its receipt says how it went.
SweepCase brainNote() {
    // Static because the lambdas below use the table without capturing it, and they run after this
    // function has returned.
    static const char* const notes[] = {"Call the venue", "Call the venue", "Book the caterer",
                                        "Print the menus"};
    // The text of the attempt under way. The lambdas hold the same string through the shared
    // pointer, also when the case is copied, so what prepare writes is what the others read.
    auto note = std::make_shared<QString>();
    SweepCase c;
    c.name = "Keep a note from the Brain";
    c.method = "POST";
    c.path = "/api/brain";
    // Has to run before the attempt's other steps: they find the receipt and the stored row by
    // this text.
    c.prepare = [note](Sweep&, int attempt) { *note = QString::fromUtf8(notes[attempt]); };
    c.open = [](Sweep& s) {
        s.openFromSidebar(QStringLiteral("Brain"));
        ASSERT_TRUE(spinUntil([&] { return brain(s) && brain(s)->isVisible(); }));
    };
    c.change = [note](Sweep& s, int attempt) {
        BrainScreen* shown = brain(s);
        // The second try is the failed receipt's "Try again".
        if (attempt == 1) {
            MButton* again = nullptr;
            // The receipt and its button are looked up anew on each pass, since the failure may
            // not have come yet. findChild gives the first button in the receipt whatever it is,
            // so the label is checked before the click.
            ASSERT_TRUE(spinUntil([&] {
                ReceiptView* view = receiptOf(s, *note);
                again = view ? view->findChild<MButton*>() : nullptr;
                return again && again->isVisible() && again->text() == "Try again";
            }));
            click(again);
            return;
        }
        // A fresh note goes through menu, composer and keep button, with a wait before each next
        // step: a click or key sent to a widget that isn't up yet would be lost.
        click(shown->addButton());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown->addMenu()));
        pick(shown->addMenu(), QStringLiteral("Add a note"));
        ASSERT_TRUE(spinUntil([&] { return shown->composer() && shown->composer()->isVisible(); }));
        click(shown->composer()->textField());
        QTest::keyClicks(shown->composer()->textField(), notes[attempt]);
        // Typing alone isn't enough to go on: the keep button is clicked only once the composer
        // says it can keep the note.
        ASSERT_TRUE(spinUntil([&] { return shown->composer()->canKeep(); }));
        click(shown->composer()->keepButton());
    };
    // Both the state and the exact refusal text must match, so a receipt that failed for another
    // reason doesn't count as having told the person.
    c.told = [note](Sweep& s) {
        ReceiptView* view = receiptOf(s, *note);
        return view && view->receipt().state == "failed" && view->receipt().error == Sweep::refusal;
    };
    // A missing, waiting or failed receipt reads as "not kept"; only the state "done" counts.
    c.shown = [note](Sweep& s) {
        ReceiptView* view = receiptOf(s, *note);
        return view && view->receipt().state == "done" ? QStringLiteral("kept") : QStringLiteral("not kept");
    };
    // Any number of rows but zero reads as "kept", so a doubled note goes unseen here and is left
    // to records below. The text is placed in the query between single quotes, so a note must not
    // contain an apostrophe.
    c.held = [note](Sweep& s) {
        return s.query("SELECT COUNT(*) FROM brain WHERE text = '" + note->toStdString() + "'") == "0"
                   ? QStringLiteral("not kept")
                   : QStringLiteral("kept");
    };
    // What was typed stays in the failed receipt, which the second try sends again.
    c.typed = [note](Sweep& s) {
        ReceiptView* view = receiptOf(s, *note);
        return view ? view->receipt().body["summary"].text() : QStringLiteral("<no receipt>");
    };
    c.typedText = QString::fromUtf8(notes[0]);
    c.records = [](Sweep& s) {
        return std::stoi(s.query(std::string("SELECT COUNT(*) FROM brain WHERE text = '") + notes[0] + "'"));
    };
    return c;
}

// Builds the cases for a whole entry. Sharing, moving, archiving and deleting alter the entry
// itself, so they name an entry for each attempt: "Launch ideas" for the refused try and its
// retry, then "Budget" and "Venues". Exporting leaves the entry as it was and gets by with one.
std::vector<SweepCase> entryActionCases() {
    std::vector<SweepCase> all;
    const std::vector<std::string> one = {"Launch ideas"};
    {
        // Shared between noteCase() and the lambdas here. They read the id when they run, not when
        // the case is built, so they follow whichever entry is current then.
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Share an entry", "POST", "/api/brain/:id/share", current,
                               {"Launch ideas", "Launch ideas", "Budget", "Venues"});
        c.change = [](Sweep& s, int) {
            EntryPage* shown = page(s);
            ShareForm* form = shown->dialogs()->shareForm();
            // A form still open after a refusal is used as it stands, and only its save button is
            // clicked again. Otherwise it is opened first, and the wait sets form to the one that
            // is really visible.
            if (!form || !form->isVisible()) {
                click(shown->shareButton());
                ASSERT_TRUE(
                    spinUntil([&] { return (form = shown->dialogs()->shareForm()) && form->isVisible(); }));
            }
            click(form->saveButton());
        };
        // The button's own label is the reading, so held has to answer with the same words,
        // "Share" and "Shared".
        c.shown = [](Sweep& s) { return page(s)->shareButton()->text(); };
        // Exactly one row counts as shared. Two rows, as from a doubled request, read as "Share"
        // and so differ from the button.
        c.held = [current](Sweep& s) {
            return s.query("SELECT COUNT(*) FROM brain_shares WHERE memory_id = '" +
                           current->id.toStdString() + "'") == "1"
                       ? QStringLiteral("Shared")
                       : QStringLiteral("Share");
        };
        all.push_back(c);
    }
    {
        // What the person saves: one file, written once the export came.
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Export an entry", "GET", "/api/brain/:id/export", current, one);
        c.goesWithPlace = true;
        c.change = [](Sweep& s, int attempt) {
            EntryPage* shown = page(s);
            // The platform's own save dialog can't be searched for child widgets or typed into
            // from here; Qt's can.
            shown->setNativeSaveDialog(false);
            click(shown->exportButton());
            ExportForm* form = nullptr;
            ASSERT_TRUE(
                spinUntil([&] { return (form = shown->dialogs()->exportForm()) && form->isVisible(); }));
            click(form->downloadButton());
            // Only the retry gets its export while this step is waiting. The first try is refused
            // and the last two are answered late, so waiting for a save dialog there would run
            // into the time limit.
            if (attempt != 1)
                return;
            ASSERT_TRUE(
                spinUntil([&] { return shown->saveDialog() && shown->saveDialog()->isVisible(); }, 10000));
            QFileDialog* save = shown->saveDialog();
            save->setDirectory(s.dir.path());
            // This is the object name Qt gives the name field inside its own file dialog, so the
            // lookup works only with the native dialog turned off.
            auto* name = save->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            // Selects the suggested name, so that typing replaces it instead of adding to it.
            name->selectAll();
            QTest::keyClicks(name, "export.md");
            QTest::keyClick(name, Qt::Key_Return);
        };
        const auto saved = [](Sweep& s) {
            return QFile::exists(s.dir.filePath("export.md")) ? QStringLiteral("saved")
                                                              : QStringLiteral("not saved");
        };
        // An open save dialog is a state of its own, "saving": the export has come but no file is
        // chosen. Otherwise the file on disk decides, as it does for held.
        c.shown = [saved](Sweep& s) {
            QFileDialog* save = page(s)->saveDialog();
            return save && save->isVisible() ? QStringLiteral("saving") : saved(s);
        };
        c.held = saved;
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Move an entry", "PATCH", "/api/brain/:id", current,
                               {"Launch ideas", "Launch ideas", "Budget", "Venues"});
        // To the other space each time: the menu names where the entry goes.
        c.change = [](Sweep& s, int) {
            page(s)->openMoreMenu();
            QMenu* menu = page(s)->moreMenu();
            ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
            QString move;
            // Matched by its first words, because the rest of the label changes with the target
            // space. No match leaves move empty, which stops the step before pick() is given an
            // empty label.
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("Move to ")))
                    move = action->text();
            ASSERT_FALSE(move.isEmpty());
            pick(menu, move);
        };
        c.shown = [](Sweep& s) { return page(s)->model()->memory().workspaceId; };
        // The Brain list's row holds the entry's space.
        c.held = [current](Sweep& s) {
            return s.column("SELECT workspace_id FROM brain WHERE id = ?", {current->id.toStdString()});
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Archive an entry", "POST", "/api/brain/:id/archive", current,
                               {"Launch ideas", "Launch ideas", "Budget", "Venues"});
        c.change = [](Sweep& s, int) { pickInMore(s, QStringLiteral("Archive")); };
        c.shown = [](Sweep& s) {
            return page(s)->model()->memory().archivedAt.isEmpty() ? QStringLiteral("kept")
                                                                   : QStringLiteral("archived");
        };
        // An empty archived_at means the entry isn't archived, the same rule the page's model is
        // read by above.
        c.held = [current](Sweep& s) {
            return field(s, current->id, QStringLiteral("archived_at")).isEmpty()
                       ? QStringLiteral("kept")
                       : QStringLiteral("archived");
        };
        all.push_back(c);
    }
    {
        auto current = std::make_shared<Current>();
        SweepCase c = noteCase("Delete an entry", "DELETE", "/api/brain/:id", current,
                               {"Launch ideas", "Launch ideas", "Budget", "Venues"});
        c.change = [](Sweep& s, int) {
            EntryPage* shown = page(s);
            pickInMore(s, QStringLiteral("Delete"));
            // The menu item only brings up the question; the request needs the second click, which
            // has to wait for the button to show.
            ASSERT_TRUE(spinUntil([&] { return shown->dialogs()->deleteButton()->isVisible(); }));
            click(shown->dialogs()->deleteButton());
        };
        // The page while the entry is there; the Brain after it went.
        c.shown = [current](Sweep& s) {
            // The page pointer is tested first because it is null once the person is back in the
            // Brain. A page showing some other entry also reads as "gone".
            EntryPage* shown = page(s);
            return shown && shown->model()->id() == current->id ? QStringLiteral("there")
                                                                : QStringLiteral("gone");
        };
        c.held = [current](Sweep& s) {
            return s.query("SELECT COUNT(*) FROM brain WHERE id = '" + current->id.toStdString() + "'") == "1"
                       ? QStringLiteral("there")
                       : QStringLiteral("gone");
        };
        all.push_back(c);
    }
    {
        // Built apart from the others because it starts in the Brain with no entry, so noteCase()
        // doesn't fit it.
        SweepCase c = brainNote();
        all.push_back(c);
    }
    return all;
}

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class EntryActionsSweep : public EntrySweep {};

TEST_P(EntryActionsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EntryActions, EntryActionsSweep, ::testing::ValuesIn(entryActionCases()),
                         sweepCaseName);

} // namespace
