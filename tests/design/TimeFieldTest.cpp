/*
 * Checks a time field first through its static functions and then as a live widget. The functions
 * build the quarter-hour rows, turn a typed draft into a stored time and find the row nearest a
 * value. The fixture then puts a field and a plain line edit in an active window and drives them
 * with keys, clicks and focus changes. Typing reaches only the draft; Return, loss of focus or
 * opening the list commits it, while picking a row or setting the value replaces the draft as
 * well.
 */
#include "design/TimeField.h"
#include "design/IconButton.h"
#include "design/Popover.h"
#include "design/WindowShape.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(TimeOptions, quarterHoursFromMidnightOrAfterFrom) {
    // With no start the day gives 24 × 4 = 96 rows, and the note stays empty since there is
    // nothing to measure from.
    const QList<TimeOption> all = TimeField::timeOptions(std::nullopt, std::nullopt);
    ASSERT_EQ(all.size(), 96);
    EXPECT_EQ(all.first(), (TimeOption{"00:00", "00:00", ""}));
    EXPECT_EQ(all.last(), (TimeOption{"23:45", "23:45", ""}));

    const QList<TimeOption> afterNine = TimeField::timeOptions(QString("09:00"), std::nullopt);
    // With a start the rows begin a quarter of an hour after it, and the note is the time since:
    // 23:45 is 14 h 45 after 09:00.
    EXPECT_EQ(afterNine.first(), (TimeOption{"09:15", "09:15", "15 min"}));
    EXPECT_EQ(afterNine.last(), (TimeOption{"23:45", "23:45", "14 h 45"}));
    // Not rounded to quarter hours.
    const QList<TimeOption> odd = TimeField::timeOptions(QString("09:10"), std::nullopt);
    // Rows step from the start itself: 09:10 gives 09:25, 09:40, 09:55, 10:10. The last is 23:55,
    // as one more step would pass midnight.
    EXPECT_EQ(odd[0].value, "09:25");
    EXPECT_EQ(odd[1], (TimeOption{"09:40", "09:40", "30 min"}));
    EXPECT_EQ(odd[3].note, "1 h");
    EXPECT_EQ(odd.last().value, "23:55");

    // 23:45 plus a quarter is already midnight, so no row is left in the day.
    EXPECT_TRUE(TimeField::timeOptions(QString("23:45"), std::nullopt).isEmpty());
    // The empty choice is offered even when no time fits. Its value is the empty string and the
    // given text is only its label.
    const QList<TimeOption> onlyNone = TimeField::timeOptions(QString("23:50"), QString("No time"));
    ASSERT_EQ(onlyNone.size(), 1);
    EXPECT_EQ(onlyNone.first(), (TimeOption{"", "No time", ""}));
    // A `from` that is no clock text counts as midnight.
    EXPECT_EQ(TimeField::timeOptions(QString("soon"), std::nullopt).first().value, "00:15");
    // An hour too large for a 32-bit integer gives no rows, rather than wrapping round or counting
    // as midnight.
    EXPECT_TRUE(TimeField::timeOptions(QString("99999999999999:00"), std::nullopt).isEmpty());
}

TEST(TimeOptions, commitDraft) {
    using C = TimeField::Commit;
    const std::optional<QString> none;
    // Each row holds the draft, the stored value, the start, the empty label and the expected
    // result. A time must be later than the start, so 08:30 and 9 both fall back to 10:00 when the
    // start is 09:00. Blank text clears the value only if there is an empty label, and 9:01 shows
    // that a typed time need not be one of the rows.
    const std::tuple<QString, QString, std::optional<QString>, std::optional<QString>, C> cases[] = {
        {"930", "10:00", none, none, C{"09:30", "09:30"}},
        {"nonsense", "10:00", none, none, C{"10:00", "10:00"}},
        {"", "10:00", none, none, C{"10:00", "10:00"}},
        {"  ", "10:00", none, QString("No time"), C{"", ""}},
        {"08:30", "10:00", QString("09:00"), none, C{"10:00", "10:00"}},
        {"9", "10:00", QString("09:00"), none, C{"10:00", "10:00"}},
        {"9:15p", "10:00", QString("09:00"), none, C{"21:15", "21:15"}},
        {"9:01", "", QString("09:00"), QString("—"), C{"09:01", "09:01"}},
    };
    for (const auto& [draft, value, from, empty, expected] : cases)
        EXPECT_EQ(TimeField::commitDraft(draft, value, from, empty), expected) << draft.toStdString();
}

TEST(TimeOptions, nearestTime) {
    const auto all = TimeField::timeOptions(std::nullopt, std::nullopt);
    // The last argument is the hour to aim for when there is no value: 14 gives 14:00.
    EXPECT_EQ(TimeField::nearestTime(all, "", std::nullopt, 14), "14:00");
    // 10:05 is 5 minutes from 10:00 and 10 from 10:15.
    EXPECT_EQ(TimeField::nearestTime(all, "10:05", std::nullopt, 14), "10:00");
    EXPECT_EQ(TimeField::nearestTime(all, "10:08", std::nullopt, 14), "10:15");
    EXPECT_EQ(TimeField::nearestTime(all, "10:07", std::nullopt, 14), "10:00"); // 7 vs 8 minutes
    const auto afterTen = TimeField::timeOptions(QString("09:10"), std::nullopt);
    // With no value but a start, the first row after the start wins over the hour 14.
    EXPECT_EQ(TimeField::nearestTime(afterTen, "", QString("09:10"), 14), "09:25");
    const auto none = TimeField::timeOptions(QString("23:50"), QString("No time"));
    // The only row here is the empty choice, which has no time to be near to.
    EXPECT_EQ(TimeField::nearestTime(none, "", QString("23:50"), 14), std::nullopt);
    // On a tie the earlier row wins.
    const QList<TimeOption> tie = {{"10:00", "10:00", ""}, {"10:30", "10:30", ""}};
    EXPECT_EQ(TimeField::nearestTime(tie, "10:15", std::nullopt, 0), "10:00");
}

class TimeFieldTest : public ::testing::Test {
protected:
    // Call it once, before anything else in a test: both pointers are null until then. The layout
    // makes the window the widgets' parent, so the window deletes them. It is activated because
    // focus changes depend on it.
    void make(const QString& value, std::optional<QString> from = {}, std::optional<QString> empty = {}) {
        auto* layout = new QVBoxLayout(&window);
        field = new TimeField(value, from, empty, QStringLiteral("Start"));
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Selects the old text first, so that what is typed replaces it.
    void type(const QString& text) {
        field->editor()->setFocus();
        field->editor()->selectAll();
        // Clicking the keys of an empty string would send nothing, so the selection is deleted
        // with Backspace.
        if (text.isEmpty())
            QTest::keyClick(field->editor(), Qt::Key_Backspace);
        else
            QTest::keyClicks(field->editor(), text);
    }
    QWidget window;
    TimeField* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(TimeFieldTest, returnStoresATypedTimeNormalised) {
    make("10:00");
    QSignalSpy changes(field, &TimeField::valueChanged);
    type("930pm");
    EXPECT_EQ(field->value(), "10:00"); // typing changes only the draft
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->value(), "21:30");
    EXPECT_EQ(field->draft(), "21:30");
    // Five characters were typed, but only the commit signals.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TimeFieldTest, leavingTheFieldPutsBackWhatIsNoTimeOrNotAfterFrom) {
    make("10:00", QString("09:00"));
    type("08:30");
    // Moving the focus to the other widget is what commits here; no key is pressed.
    other->setFocus();
    EXPECT_EQ(field->draft(), "10:00");
    type("9");
    other->setFocus();
    EXPECT_EQ(field->value(), "10:00");
    EXPECT_EQ(field->draft(), "10:00");
    type("");
    other->setFocus(); // no "empty" choice: the previous time comes back
    EXPECT_EQ(field->draft(), "10:00");
}

TEST_F(TimeFieldTest, clearingStoresTheEmptyTextWhenAllowed) {
    make("10:00", std::nullopt, QString("No end"));
    EXPECT_EQ(field->editor()->placeholderText(), "No end");
    type("");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->value(), "");
}

TEST_F(TimeFieldTest, changingTheValueFromOutsideReplacesTheDraft) {
    make("10:00");
    type("11");
    // The half-typed 11 is dropped, not committed.
    field->setValue("12:15");
    EXPECT_EQ(field->draft(), "12:15");
}

TEST_F(TimeFieldTest, theListOpensFocusedAndPickingARowStoresIt) {
    make("10:05");
    QTest::mouseClick(field->clockButton(), Qt::LeftButton);
    ASSERT_TRUE(field->isOpen());
    EXPECT_TRUE(field->isFocusedLook()); // even without the text input's focus
    EXPECT_EQ(field->clockButton()->accessibleName(), "Start, pick a time");
    // No compositing manager draws this screen: the list's window is cut to its card, so its clear margin
    // and corners show what is under them rather than black.
    Popover* list = field->popover();
    // The mask checked below applies only without compositing, so the test stops here if that does
    // not hold.
    ASSERT_FALSE(WindowShape::compositing());
    const QRegion cut = list->mask();
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.contains(QPoint(1, 1))) << "the shadow margin";
    EXPECT_FALSE(cut.contains(QPoint(list->width() - 1, list->height() - 1)));
    EXPECT_TRUE(cut.contains(list->rect().center()));
    QList<QAbstractButton*> rows = field->popover()->findChildren<QAbstractButton*>();
    // The value 10:05 lies between two quarters and adds no row of its own.
    ASSERT_EQ(rows.size(), 96);
    QAbstractButton* row = nullptr;
    for (QAbstractButton* r : rows) {
        if (r->accessibleName() == "14:45")
            row = r;
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->value(), "14:45");
    EXPECT_EQ(field->draft(), "14:45");
}

TEST_F(TimeFieldTest, openingTheListCommitsWhatWasTyped) {
    make("10:00");
    type("1130");
    QTest::mouseClick(field->clockButton(), Qt::LeftButton);
    EXPECT_EQ(field->value(), "11:30");
}

} // namespace
