/*
 * Drives a real name field and text area with simulated keys, then reloads them through
 * TypedInput::give and checks which of the two takes the new text. HeldInput has to be watching
 * before the first key, since that is how typing becomes a hold on a field. Each case gets fresh
 * widgets, runs its own steps, and then asks give for the row as a whole and for both fields one
 * by one. In these cases a hold ends through the owner's setText or through TypedInput::sending,
 * and heldIn shows what is left.
 */
#include "design/TypedInput.h"
#include "design/HeldInput.h"
#include "design/InputField.h"
#include "design/TextArea.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A reload gives a field what the service holds unless the user typed there since it was last given or
// saved: then the field keeps the typing and its hold, whatever the reload says.
TEST(TypedInput, AReloadGivesOnlyWhatTheUserHasNotTypedInSince) {
    // The app watches every field's keys from the start.
    HeldInput::shared();
    struct Case {
        const char* name;
        // What the user does to the row before the reload.
        std::function<void(InputField* name, TextArea* notes, QWidget* row)> before;
        bool nameKept;
        bool notesKept;
    };
    const Case cases[] = {
        {"never touched", [](InputField*, TextArea*, QWidget*) {}, false, false},
        {"pressed in, nothing typed",
         [](InputField* name, TextArea*, QWidget*) { QTest::keyClick(name->editor(), Qt::Key_End); }, false,
         false},
        {"typed in", [](InputField* name, TextArea*, QWidget*) { QTest::keyClicks(name->editor(), "x"); },
         true, false},
        {"typed in, then given by its owner",
         [](InputField* name, TextArea*, QWidget*) {
             QTest::keyClicks(name->editor(), "x");
             QCoreApplication::processEvents();
             name->setText(QStringLiteral("from an earlier load"));
         },
         false, false},
        {"typed in a text area",
         [](InputField*, TextArea* notes, QWidget*) { QTest::keyClicks(notes->editor(), "x"); }, false, true},
        {"typed, then its save went out",
         [](InputField* name, TextArea*, QWidget* row) {
             QTest::keyClicks(name->editor(), "x");
             TypedInput::sending(row);
         },
         false, false},
        {"typed on after its save went out",
         [](InputField* name, TextArea*, QWidget* row) {
             // The x leaves with the save and its hold ends; the y is newer than what was sent, so
             // it sets a new hold and the reload must not replace it.
             QTest::keyClicks(name->editor(), "x");
             TypedInput::sending(row);
             QTest::keyClicks(name->editor(), "y");
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget row;
        auto* column = new QVBoxLayout(&row);
        auto* name = new InputField;
        auto* notes = new TextArea(QString(), 80);
        column->addWidget(name);
        column->addWidget(notes);
        name->setText(QStringLiteral("Ada"));
        notes->setText(QStringLiteral("met in May"));
        row.show();
        c.before(name, notes, &row);
        QCoreApplication::processEvents();
        // Read back instead of spelled out, so the check holds wherever the cursor put the typed
        // letter.
        const QString typedName = name->text();
        const QString typedNotes = notes->text();

        // One held field is enough to refuse the whole row. The empty callback leaves both texts
        // alone, so the single gives below still start from what the user left.
        EXPECT_EQ(TypedInput::give(&row, [] {}), !c.nameKept && !c.notesKept) << "the row as one";
        EXPECT_EQ(TypedInput::give(name, [&] { name->setText(QStringLiteral("Bea")); }), !c.nameKept);
        EXPECT_EQ(TypedInput::give(notes, [&] { notes->setText(QStringLiteral("met in June")); }),
                  !c.notesKept);
        QCoreApplication::processEvents();
        EXPECT_EQ(name->text(), c.nameKept ? typedName : QStringLiteral("Bea"));
        EXPECT_EQ(notes->text(), c.notesKept ? typedNotes : QStringLiteral("met in June"));
        EXPECT_EQ(TypedInput::heldIn(&row).isEmpty(), !c.nameKept && !c.notesKept)
            << "what was given holds, or the typing kept let go";
    }
}

} // namespace
