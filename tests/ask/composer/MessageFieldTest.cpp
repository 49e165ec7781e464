/*
 * Drives a real message field in a shown window through key clicks, input method events, mouse
 * events and its FieldControl, then compares what it stores with what it reports. A subject chip
 * is a single character in the document but its whole title in the reported text, so cursor
 * positions and report lengths differ. A harness records the reports and the keys offered to the
 * owner, whose answer decides whether the field goes on to act on a key. The last test covers the
 * cached pictures from which chips are drawn.
 */
#include "ask/composer/MessageField.h"
#include "ask/composer/FieldControl.h"
#include "design/ChipImage.h"
#include "design/Fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace nolvar;

namespace nolvar {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldState. It makes a failed comparison print the text, the chip's id and title, and the text
// before the cursor.
void PrintTo(const FieldState& s, std::ostream* os) {
    *os << "{text \"" << s.text.toStdString() << "\", about "
        << (s.about ? (s.about->id + "/" + s.about->title).toStdString() : std::string("none"))
        << ", before \"" << s.before.toStdString() << "\"}";
}
} // namespace nolvar

namespace {

// Qt marks an inline object in a document with this one character, so a chip counts as one unit in
// cursor positions however long its title is.
const QString chip = QString(QChar::ObjectReplacementCharacter);

// A field in a shown window with its reports and key hand-offs recorded.
struct Harness {
    // Declared before the window and so destroyed after it: the window deletes its child field,
    // which was built on this control.
    FieldControl control;
    QWidget window;
    MessageField* field = nullptr;
    QList<FieldState> reports;
    QList<FieldKey> keys;
    // Returning false declines the key and leaves it to the field; true means the owner has taken
    // it.
    std::function<bool(FieldKey)> answer = [](FieldKey) { return false; };

    Harness() {
        window.resize(480, 400);
        field = new MessageField(control, &window);
        field->setGeometry(0, 0, 400, 40);
        field->setOnChange([this](const FieldState& s) { reports.append(s); });
        // The answer is looked up at each key rather than copied here, so a test can replace it
        // after the harness is built.
        field->setOnKey([this](FieldKey k) {
            keys.append(k);
            return answer(k);
        });
        window.show();
        field->setFocus();
    }
    // Before any report this gives an empty state, so a case that expects one cannot tell
    // "reported empty" from "never reported".
    FieldState last() const { return reports.isEmpty() ? FieldState{} : reports.back(); }
    void type(const QString& text) { QTest::keyClicks(field, text); }
    // Storage text with the chip as U+FFFC and line breaks as "\n".
    QString storage() const {
        return field->document()->toPlainText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
};

About about(const char* id, const char* title) {
    return About{QString::fromUtf8(id), QString::fromUtf8(title)};
}

TEST(MessageField, editsAndChipRules) {
    // The storage and the cursor count a chip as one unit, while the state spells out its title.
    // With "notes", a chip titled "Weekly sync" and a space, the cursor is at 5 + 1 + 1 = 7, but
    // the reported text is 5 + 11 + 1 = 17 characters long.
    struct Case {
        const char* name;
        std::function<void(Harness&)> act;
        QString storage;
        FieldState state;
        int cursor;
    };
    const Case cases[] = {
        {"typing reports text and before",
         [](Harness& h) { h.type("Hello"); },
         "Hello",
         {"Hello", std::nullopt, "Hello"},
         5},
        {"cursor to the start empties before",
         [](Harness& h) {
             h.type("Hello");
             QTest::keyClick(h.field, Qt::Key_Home);
         },
         "Hello",
         {"Hello", std::nullopt, ""},
         0},
        {"subject from the dialog goes at the end, unspaced from the text",
         [](Harness& h) {
             h.type("notes");
             QTest::keyClick(h.field, Qt::Key_Home);
             // The count of 0 replaces nothing and the final true puts the chip at the end,
             // although Home has just moved the cursor to the start.
             h.control.insertAbout("m1", "Weekly sync", 0, true);
         },
         "notes" + chip + " ",
         {"notesWeekly sync ", about("m1", "Weekly sync"), "notesWeekly sync "},
         7},
        {"subject from the menu replaces the typed @ and query",
         [](Harness& h) {
             h.type("ask @wee");
             // The count of 4 covers "@wee" just before the cursor. That leaves "ask ", and the
             // chip and its space bring the cursor to 4 + 1 + 1 = 6.
             h.control.insertAbout("m1", "Weekly sync", 4, false);
         },
         "ask " + chip + " ",
         {"ask Weekly sync ", about("m1", "Weekly sync"), "ask Weekly sync "},
         6},
        {"typing after a chip is plain text",
         [](Harness& h) {
             h.control.insertAbout("m1", "Plan", 0, true);
             // Takes away the space that came with the chip, so the next letters touch it and
             // would show if they were drawn into the chip.
             QTest::keyClick(h.field, Qt::Key_Backspace);
             h.type("now");
         },
         chip + "now",
         {"Plannow", about("m1", "Plan"), "Plannow"},
         4},
        {"a second chip replaces the first and its separating space",
         [](Harness& h) {
             h.control.insertAbout("m1", "One", 0, true);
             h.type("and @tw");
             // A field holds one chip at most. The first goes along with its space, and the count
             // of 3 removes "@tw", so "and " is what remains in front of the new chip.
             h.control.insertAbout("m2", "Two", 3, false);
         },
         "and " + chip + " ",
         {"and Two ", about("m2", "Two"), "and Two "},
         6},
        {"a chip after a comma leaves the space that follows it",
         [](Harness& h) {
             h.type("see,");
             h.control.insertAbout("m1", "X", 0, true);
             h.type("now");
             // The character before the chip is a comma, so the space after it is still needed
             // between the words and stays. The cursor moves from the end of "now" to where the
             // chip stood, position 4.
             h.field->removeChip();
         },
         "see, now",
         {"see, now", std::nullopt, "see,"},
         4},
        {"a chip after a space goes with its space",
         [](Harness& h) {
             h.type("see ");
             h.control.insertAbout("m1", "X", 0, true);
             h.type("now");
             // Here a space already stands before the chip, so keeping the one after it would
             // leave two in a row.
             h.field->removeChip();
         },
         "see now",
         {"see now", std::nullopt, "see "},
         4},
        {"a query over a chip never eats the text before its @",
         [](Harness& h) {
             h.type("hello @");
             h.control.insertAbout("m1", "Weekly", 0, true);
             QTest::keyClick(h.field, Qt::Key_Backspace);
             // The composer reads "@Weekly" as a query of six and asks to replace seven units.
             h.control.insertAbout("m2", "Other", 7, false);
         },
         "hello @" + chip + " ",
         {"hello @Other ", about("m2", "Other"), "hello @Other "},
         9},
        {"scope token replaces the slash and query",
         [](Harness& h) {
             h.type("do /ma");
             h.control.replaceToken(3, "/mail ");
         },
         "do /mail ",
         {"do /mail ", std::nullopt, "do /mail "},
         9},
        {"a count beyond the text replaces from the start",
         [](Harness& h) {
             h.type("/m");
             // Only two characters stand before the cursor, so the count of 9 is cut to 2.
             h.control.replaceToken(9, "/mail ");
         },
         "/mail ",
         {"/mail ", std::nullopt, "/mail "},
         6},
        {"dictation gets a lead space and replaces its tail",
         [](Harness& h) {
             h.type("Hi");
             h.control.beginDictation();
             h.control.showDictation("there");
             // Each call carries the whole of the words heard so far and replaces what the
             // previous one showed. The lead space is added once: 2 + 1 + 9 puts the cursor at 12.
             h.control.showDictation("there you");
         },
         "Hi there you",
         {"Hi there you", std::nullopt, "Hi there you"},
         12},
        {"empty dictated words leave the text",
         [](Harness& h) {
             h.type("Hi");
             h.control.beginDictation();
             h.control.showDictation("there");
             // Empty words take the lead space away as well, so the text is "Hi" again with
             // nothing trailing.
             h.control.showDictation("");
         },
         "Hi",
         {"Hi", std::nullopt, "Hi"},
         2},
        {"no lead after a space",
         [](Harness& h) {
             h.type("Hi ");
             h.control.beginDictation();
             h.control.showDictation("you");
         },
         "Hi you",
         {"Hi you", std::nullopt, "Hi you"},
         6},
        {"shift-return and alt-return break the line without asking",
         [](Harness& h) {
             h.type("a");
             QTest::keyClick(h.field, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClick(h.field, Qt::Key_Return, Qt::AltModifier);
             h.type("b");
         },
         "a\n\nb",
         {"a\n\nb", std::nullopt, "a\n\nb"},
         4},
        {"return the owner declines inserts a line break",
         [](Harness& h) {
             h.type("a");
             QTest::keyClick(h.field, Qt::Key_Return);
         },
         "a\n",
         {"a\n", std::nullopt, "a\n"},
         2},
        {"return the owner takes inserts nothing",
         [](Harness& h) {
             h.answer = [](FieldKey) { return true; };
             h.type("a");
             QTest::keyClick(h.field, Qt::Key_Return);
         },
         "a",
         {"a", std::nullopt, "a"},
         1},
        {"a composition's return never reaches the owner",
         [](Harness& h) {
             h.answer = [](FieldKey) { return true; };
             // Leaves "ka" as uncommitted text, so the Return that follows falls inside a
             // composition. The owner would take any key here, so the line break in the result
             // shows that it was not asked.
             QInputMethodEvent compose(QStringLiteral("ka"), {});
             QApplication::sendEvent(h.field, &compose);
             QTest::keyClick(h.field, Qt::Key_Return);
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("か"));
             QApplication::sendEvent(h.field, &commit);
         },
         "\nか",
         {"\nか", std::nullopt, "\nか"},
         2},
        {"set text replaces everything and forgets the mark",
         [](Harness& h) {
             h.control.insertAbout("m1", "X", 0, true);
             h.control.setText("new words");
         },
         "new words",
         {"new words", std::nullopt, "new words"},
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh field, control and record, so no chip, text or report carries
        // over to the next.
        Harness h;
        c.act(h);
        EXPECT_EQ(h.storage(), c.storage);
        // The last report and the current state are both compared, so a change that the field
        // makes without reporting it fails.
        EXPECT_EQ(h.last(), c.state);
        EXPECT_EQ(h.field->state(), c.state);
        EXPECT_EQ(h.field->cursorPosition(), c.cursor);
        // Tied to the start of the case's name: renaming that case would silently drop this check.
        if (QString::fromUtf8(c.name).startsWith("a composition")) {
            EXPECT_TRUE(h.keys.isEmpty());
        }
    }
}

TEST(MessageField, keysReachTheOwnerFirst) {
    Harness h;
    QWidget* parent = &h.window;
    // Counts the Escape presses that get as far as the window. Qt passes a key event that a widget
    // ignores on to its parent, where this filter sees it.
    struct EscapeSpy : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The type is tested before the cast, as the filter receives all kinds of events and
            // only key events may be read as QKeyEvent.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++seen;
            // Returning false lets the event go on, so the spy watches without changing what
            // happens.
            return false;
        }
    } spy;
    parent->installEventFilter(&spy);
    QTest::keyClick(h.field, Qt::Key_Up);
    QTest::keyClick(h.field, Qt::Key_Down);
    QTest::keyClick(h.field, Qt::Key_Tab);
    QTest::keyClick(h.field, Qt::Key_Escape);
    EXPECT_EQ(h.keys, (QList<FieldKey>{FieldKey::up, FieldKey::down, FieldKey::tab, FieldKey::escape}));
    // Declined: Tab types nothing (it moves the focus on) and Escape goes on to the parent.
    EXPECT_EQ(h.storage(), QString());
    EXPECT_EQ(spy.seen, 1);
    h.answer = [](FieldKey) { return true; };
    QTest::keyClick(h.field, Qt::Key_Escape);
    QTest::keyClick(h.field, Qt::Key_Tab);
    // Still 1: an Escape that the owner takes stops at the field.
    EXPECT_EQ(spy.seen, 1);
    EXPECT_EQ(h.storage(), QString());
}

TEST(MessageField, tabLeavesTheFieldEitherWay) {
    Harness h;
    auto* before = new QLineEdit(&h.window);
    auto* after = new QLineEdit(&h.window);
    before->show();
    after->show();
    QWidget::setTabOrder(before, h.field);
    QWidget::setTabOrder(h.field, after);
    // The focus chain starts at the application's focus widget: the window must be the active one.
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    h.type("hi");
    h.field->setFocus();
    QTest::keyClick(h.field, Qt::Key_Tab);
    EXPECT_EQ(h.window.focusWidget(), after);
    // The first Tab moved the focus on, so it has to come back before the other direction is
    // tried.
    h.field->setFocus();
    // Qt delivers Shift+Tab as the key Backtab with the Shift modifier.
    QTest::keyClick(h.field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(h.window.focusWidget(), before);
    EXPECT_EQ(h.storage(), QStringLiteral("hi"));
}

TEST(MessageField, growsFromOneToTenLines) {
    Harness h;
    const double line = QFontMetricsF(systemFont(MessageField::fontSize)).lineSpacing();
    const int one = int(std::ceil(line));
    // Rounded up once for the total, not for each line: at a spacing of 17.6, ten lines need 176
    // pixels, where ten rounded lines would make 180.
    const int ten = int(std::ceil(line * 10));
    EXPECT_EQ(h.field->fitHeight(400), one);
    EXPECT_EQ(h.field->sizeHint().width(), MessageField::unboundedWidth);
    // The text ends in a line break, so the empty line after it has to count towards the height.
    h.control.setText("a\n");
    const int two = h.field->fitHeight(400);
    EXPECT_GT(two, one);
    EXPECT_LT(two, 3 * line);
    QStringList lines;
    // Twelve lines go past the limit, so the height has to stop at ten.
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("line %1").arg(i);
    h.control.setText(lines.join('\n'));
    EXPECT_EQ(h.field->fitHeight(400), ten);
    // The harness gave the field a height of 40, so this shows that it resizes itself and does not
    // merely answer with the right number.
    EXPECT_EQ(h.field->height(), ten);
}

TEST(MessageField, pasteIsPlainTextOnly) {
    Harness h;
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    // The clipboard takes ownership of the data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
    h.field->paste();
    EXPECT_EQ(h.storage(), QStringLiteral("bold"));
    // Qt writes bold text into its HTML as this font weight, so its absence shows that the
    // formatting was dropped, which the plain text alone could not tell.
    EXPECT_FALSE(h.field->document()->toHtml().contains("font-weight:700"));

    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    QApplication::clipboard()->setMimeData(picture, QClipboard::Clipboard);
    // The clipboard now holds a picture and no text, so pasting has to leave the field as it was.
    h.field->paste();
    EXPECT_EQ(h.storage(), QStringLiteral("bold"));
}

TEST(MessageField, queuedOperationsRunWhenTheFieldAttaches) {
    FieldControl control;
    control.setText("queued");
    // With no field attached, both calls wait and later run in order. The count of 6 covers all of
    // "queued", so the result is "done" only if setText() runs first.
    control.replaceToken(6, "done");
    EXPECT_EQ(control.pendingCount(), 2);
    QWidget window;
    auto* field = new MessageField(control, &window);
    EXPECT_EQ(control.pendingCount(), 0);
    EXPECT_EQ(field->state().text, QStringLiteral("done"));
    delete field;
    // Deleting the field detached it from the control, so this call waits in the queue again
    // instead of reaching a dead widget.
    control.clear();
    EXPECT_EQ(control.pendingCount(), 1);
}

// What a field holds, taken as a draft and put in a field that held other words, comes back whole: the
// lines, the chip where it stood and the selection; an undo there brings none of the words it held before.
TEST(MessageField, aDraftComesBackWhole) {
    Harness from;
    from.control.setText("first line\nsecond ");
    from.control.insertAbout("m1", "Plan", 0, true);
    from.type("after");
    // Selects the last three letters, "ter", from right to left, so the draft has a selection to
    // carry as well as a cursor.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(from.field, Qt::Key_Left, Qt::ShiftModifier);
    const AskDraft draft = from.field->draft();
    ASSERT_EQ(from.last().about, about("m1", "Plan"));

    Harness to;
    // Gives the second field text and an undo history of its own, which restore() has to replace.
    to.type("other words");
    to.field->restore(draft);
    EXPECT_EQ(to.storage(), from.storage());
    EXPECT_EQ(to.last(), from.last());
    EXPECT_EQ(to.field->textCursor().selectedText(), from.field->textCursor().selectedText());
    EXPECT_TRUE(to.field->draft() == draft);
    QTest::keyClick(to.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(to.storage(), from.storage()) << "an undo brought back the words held before";
    // An empty draft clears the field, the chip included.
    to.field->restore(AskDraft{});
    EXPECT_EQ(to.storage(), QString());
    EXPECT_EQ(to.last(), FieldState{});
}

TEST(MessageField, chipPointerZones) {
    Harness h;
    h.type("see ");
    h.control.insertAbout("m1", "Weekly sync", 0, true);
    h.type("now");
    const auto rects = h.field->chipRects();
    // There are rectangles only while the field holds a chip, so this has to pass before they are
    // read.
    ASSERT_TRUE(rects.has_value());
    EXPECT_DOUBLE_EQ(rects->remove.width(), MessageField::removeZone);
    EXPECT_DOUBLE_EQ(rects->remove.right(), rects->chip.right());
    QWidget* viewport = h.field->viewport();

    // Across the title: no hover; in the zone: hover and the arrow.
    QTest::mouseMove(viewport, rects->chip.center().toPoint() - QPoint(int(rects->chip.width() / 4), 0));
    // The pointer is a quarter of the chip's width left of its centre, over the title and away
    // from the remove zone at the right end.
    EXPECT_FALSE(h.field->isHovering());
    QTest::mouseMove(viewport, rects->remove.center().toPoint());
    EXPECT_TRUE(h.field->isHovering());
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

    // A click on the title keeps the cursor where it was.
    const int before = h.field->cursorPosition();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rects->chip.topLeft().toPoint() + QPoint(20, 4));
    EXPECT_EQ(h.field->cursorPosition(), before);
    EXPECT_TRUE(h.field->state().about.has_value());

    // The context menu offers the removal by name.
    QMenu* menu = h.field->makeContextMenu(rects->chip.center().toPoint());
    // The removal comes last in the menu and carries the chip's title.
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Remove Weekly sync"));
    // The caller owns the menu that makeContextMenu() returns.
    delete menu;

    // A click on the mark removes the chip with its space.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rects->remove.center().toPoint());
    // The rectangles taken at the start still fit, as nothing before this click changed the text.
    // One of the two spaces around the chip goes with it.
    EXPECT_EQ(h.storage(), QStringLiteral("see now"));
    EXPECT_FALSE(h.last().about.has_value());
    // The hover has to end with the chip, even though the pointer has not moved.
    EXPECT_FALSE(h.field->isHovering());
}

TEST(ChipImage, cacheWidthAndColours) {
    const QFont font = systemFont(15);
    // The width is rounded to a whole number in the key, 240.4 to 240 and 240.5 to 241, so widths
    // that differ by a fraction can share one picture.
    EXPECT_EQ(chipImageKey("T", false, false, font, 240.4, 18),
              QStringLiteral("T|false|240.0|18.0|15.0|false"));
    EXPECT_EQ(chipImageKey("T", true, true, font, 240.5, 18), QStringLiteral("T|true|241.0|18.0|15.0|true"));

    const QString long_ = QString(200, QLatin1Char('w'));
    const QImage cut = chipImage(long_, false, false, font, 200, 18);
    EXPECT_LE(cut.deviceIndependentSize().width(), 200.0);
    // The cache outlives a single call and may already hold pictures, so the checks below count
    // from here rather than from zero.
    const int count = chipImageCount();
    const QImage plain = chipImage("Sync", false, false, font, 200, 18);
    const QImage hovered = chipImage("Sync", false, true, font, 200, 18);
    EXPECT_NE(plain, hovered);
    EXPECT_EQ(chipImageCount(), count + 2);
    // Equal cache keys mean the same image data was handed back, where comparing pixels would also
    // pass for a picture drawn again.
    EXPECT_EQ(chipImage("Sync", false, true, font, 200, 18).cacheKey(), hovered.cacheKey());
    EXPECT_EQ(chipImageCount(), count + 2);

    // An asked question's chip has no remove mark: a picture of its own, narrower by the mark.
    EXPECT_EQ(chipImageKey("T", false, false, font, 240.4, 18, false),
              QStringLiteral("T|false|240.0|18.0|15.0|false|bare"));
    const QImage bare = chipImage("Sync", false, false, font, 200, 18, false);
    EXPECT_EQ(chipImageCount(), count + 3);
    // Compared in device-independent units, so the result does not depend on the screen's scale.
    EXPECT_LT(bare.deviceIndependentSize().width(), plain.deviceIndependentSize().width());

    // The pill's fill is the appearance's brandSoft whatever the app's appearance is.
    const QImage dark = chipImage("Sync", true, false, font, 200, 18);
    const QPoint middle(int(dark.width() / 2), dark.height() / 2);
    // Samples the fill 8 units in from the left edge at half height. pixelColor() takes physical
    // pixels, so the 8 is multiplied by the device pixel ratio.
    EXPECT_EQ(dark.pixelColor(int(8 * dark.devicePixelRatio()), middle.y()).rgb(),
              resolvedColor(Palette::brandSoft, true).rgb());
    EXPECT_EQ(resolvedColor(Palette::brandText, false), QColor(0x0067FF));
}

} // namespace
