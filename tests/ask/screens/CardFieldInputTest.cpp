// The card's field editors on the offscreen platform: the editor each edit kind gets, and each editor's
// value round trip: what the service sent stays as it is until the user edits, and an edit comes back in
// the field's wire form. Then the same through a whole card, down to the decision's payload.

#include "ask/views/CardFieldInput.h"
#include "ask/views/ActionCard.h"
#include "ask/views/DaysField.h"
#include "design/DayPicker.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "design/TimeField.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "shell/ShellFixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds a field with the fixed key "k" and label "Label" and sets no value, because the tests
// hand the value to CardFieldInput as a separate argument. The label is what the first test
// expects back as the accessible name.
Card::Field fieldOf(const QString& edit, const QString& suffix = {}, QList<Card::Choice> choices = {}) {
    Card::Field field;
    field.key = QStringLiteral("k");
    field.label = QStringLiteral("Label");
    field.edit = edit;
    field.suffix = suffix;
    field.choices = std::move(choices);
    return field;
}

// Collects only labels reading exactly "min", so other labels inside an editor, such as the day a
// date field shows, don't count as suffixes. A test that relies on this helper has to use "min" as
// its suffix.
QStringList suffixes(const CardFieldInput& input) {
    QStringList texts;
    for (const auto* label : input.findChildren<TokenLabel*>())
        if (label->text() == "min")
            texts << label->text();
    return texts;
}

} // namespace

TEST(CardFieldInput, EachEditKindGetsItsEditor) {
    struct Case {
        const char* edit;
        const char* expected;
    };
    // The last three rows are the fallback: the kind is matched with its case, so "Date" is not
    // "date", and an empty or unknown kind still gets the one-line editor rather than none.
    const Case cases[] = {
        {"select", "nolvar::SelectField"},
        {"date", "nolvar::DateField"},
        {"time", "nolvar::TimeField"},
        {"days", "nolvar::DaysField"},
        {"textarea", "nolvar::TextArea"},
        {"text", "line"},
        {"", "line"},
        {"Date", "line"},
        {"number", "line"},
    };
    for (const auto& c : cases) {
        CardFieldInput input(fieldOf(c.edit, "min"), "en", "");
        // A line editor is recognised by lineEdit() being non-null. Every other control is named
        // by its Qt meta-object, whose class name includes the namespace, hence the "nolvar::" in
        // the expected strings.
        const QString got =
            input.lineEdit() ? QStringLiteral("line") : input.control()->metaObject()->className();
        EXPECT_EQ(got, c.expected) << c.edit;
        EXPECT_EQ(input.accessibleName(), "Label");
        // Only the time control and the one-line editor show the suffix.
        const bool suffixed = QString(c.expected) == "nolvar::TimeField" || QString(c.expected) == "line";
        EXPECT_EQ(suffixes(input), suffixed ? QStringList{"min"} : QStringList{}) << c.edit;
    }
    CardFieldInput plain(fieldOf("text"), "en", "");
    EXPECT_TRUE(suffixes(plain).isEmpty()); // an empty suffix adds nothing
}

// A text field always shows as a field, never as plain text: a border at rest, stronger under the pointer.
TEST(CardFieldInput, TextBorderFollowsFocusThenHover) {
    // The first argument is focus and the second is hover. Focus wins when both hold, so (true,
    // true) gives the same accent as (true, false).
    EXPECT_EQ(CardFieldInput::textBorder(true, false), &Palette::accent);
    EXPECT_EQ(CardFieldInput::textBorder(true, true), &Palette::accent);
    EXPECT_EQ(CardFieldInput::textBorder(false, true), &Palette::lineStrong);
    EXPECT_EQ(CardFieldInput::textBorder(false, false), &Palette::line);
}

// The fields of a card read in one size: a day and a time as the text beside them.
TEST(CardFieldInput, EveryFieldReadsInTheSameSize) {
    // These initializers go by position: key, label, edit kind, value, then three members left
    // empty. Reordering the members of Card::Field would put the strings in the wrong places, and
    // some of those swaps would still compile.
    const Card::Field text{"title", "Task", "text", "Email Ana", {}, {}, {}};
    const Card::Field day{"due", "Due", "date", "2026-03-16", {}, {}, {}};
    const Card::Field time{"at", "At", "time", "09:30", {}, {}, {}};
    CardFieldInput textInput(text, "en", text.value);
    CardFieldInput dayInput(day, "en", day.value);
    CardFieldInput timeInput(time, "en", time.value);
    auto* line = textInput.findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    // The text field's own size is the reference instead of a fixed number, so changing the size
    // of all three editors together keeps this test passing, while changing just one fails it.
    const int size = line->font().pixelSize();
    auto* dayText = dayInput.findChild<TokenLabel*>();
    ASSERT_TRUE(dayText);
    EXPECT_EQ(dayText->font().pixelSize(), size);
    auto* timeText = timeInput.findChild<QLineEdit*>();
    ASSERT_TRUE(timeText);
    EXPECT_EQ(timeText->font().pixelSize(), size);
}

// Showing a value, good or bad, writes nothing back; the card keeps sending what the service sent.
TEST(CardFieldInput, ShowingAValueNeverRewritesIt) {
    const QList<Card::Choice> choices{{"p1", "Home"}, {"p2", "Work"}};
    struct Case {
        const char* edit;
        const char* value;
        const char* shown; // the face's text, where the control has one
    };
    // Unreadable values sit beside good ones. A bad date or time is shown exactly as it came,
    // while a select holding "gone", which is not among its choices, shows an empty label and
    // still keeps "gone" as its value.
    const Case cases[] = {
        {"date", "2026-12-14", nullptr},
        {"date", "14/12/2026", "14/12/2026"},
        {"date", "", "Pick a day"},
        {"time", "09:30", "09:30"},
        {"time", "9h", "9h"},
        {"time", "25:99", "25:99"},
        {"time", "", ""},
        {"days", "1,3,5", nullptr},
        {"days", "1, 3", nullptr},
        {"days", "9,1", nullptr},
        {"days", "mon", nullptr},
        {"days", "", nullptr},
        {"select", "p2", "Work"},
        {"select", "gone", ""},
        {"select", "", ""},
        {"textarea", "two\nlines", nullptr},
        {"text", " padded ", nullptr},
    };
    for (const auto& c : cases) {
        CardFieldInput input(fieldOf(c.edit, {}, choices), "en", c.value);
        // The spy can attach only once the input exists, so it counts what showing and the first
        // events emit. A rewrite made during construction would surface in the value() check below
        // instead.
        QSignalSpy changes(&input, &CardFieldInput::valueChanged);
        input.show();
        // Delivers the events that showing has queued, so that a rewrite put off until then is
        // caught as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(input.value(), c.value) << c.edit << " " << c.value;
        EXPECT_EQ(changes.count(), 0) << c.edit << " " << c.value;
        QWidget* control = input.control();
        if (auto* date = qobject_cast<DateField*>(control)) {
            EXPECT_EQ(date->value(), c.value);
            // A null here means the wording of the face is not checked. Of the branches that read
            // `shown`, only this one needs the test, since each time and select row gives a text.
            if (c.shown) {
                EXPECT_EQ(date->shownText(), c.shown);
            }
        } else if (auto* time = qobject_cast<TimeField*>(control)) {
            EXPECT_EQ(time->value(), c.value);
            EXPECT_EQ(time->draft(), c.shown);
        } else if (auto* days = qobject_cast<DaysField*>(control)) {
            EXPECT_EQ(days->value(), c.value);
        } else if (auto* select = qobject_cast<SelectField*>(control)) {
            EXPECT_EQ(select->value().toString(), c.value);
            EXPECT_EQ(select->currentLabel(), c.shown);
        } else if (auto* area = qobject_cast<TextArea*>(control)) {
            EXPECT_EQ(area->text(), c.value);
        } else {
            // An assertion that stops the test, because the next line dereferences the editor.
            ASSERT_NE(input.lineEdit(), nullptr);
            EXPECT_EQ(input.lineEdit()->text(), c.value);
        }
    }
}

// An edit reaches the card as text in the field's wire form.
TEST(CardFieldInput, EditsComeBackInWireForm) {
    {
        // Starts from a value that is not a date, to show that an unreadable value does not block
        // a later edit. The single set must announce itself exactly once.
        CardFieldInput input(fieldOf("date"), "en", "bad day");
        QSignalSpy changes(&input, &CardFieldInput::valueChanged);
        qobject_cast<DateField*>(input.control())->setValue("2026-12-20");
        EXPECT_EQ(input.value(), "2026-12-20");
        EXPECT_EQ(changes.count(), 1);
    }
    struct TimeCase {
        const char* value;
        const char* typed;
        const char* expected; // what the card then holds
    };
    // Typed text is read loosely and stored strictly: "9h30" becomes "09:30" and "7 pm" becomes
    // "19:00". Text that gives no time, such as "later" or an empty draft, puts back the earlier
    // value, even when that value was itself unreadable, as with "25:99".
    const TimeCase times[] = {
        {"09:30", "18:45", "18:45"}, {"", "9h30", "09:30"},
        {"9h", "7 pm", "19:00"},     {"09:30", "later", "09:30"},
        {"25:99", "", "25:99"},      {"09:30", "", "09:30"}, // no empty time to fall back to
    };
    for (const auto& c : times) {
        CardFieldInput input(fieldOf("time", "min"), "en", c.value);
        auto* time = qobject_cast<TimeField*>(input.control());
        // Setting the text changes only the draft; the Return key on the next line is what commits
        // it.
        time->editor()->setText(c.typed);
        QTest::keyClick(time->editor(), Qt::Key_Return);
        EXPECT_EQ(input.value(), c.expected) << c.value << " <- " << c.typed;
        // The face must follow the commit too: after "7 pm" the editor itself reads "19:00", and
        // after "later" it is back to "09:30".
        EXPECT_EQ(time->draft(), c.expected) << c.value << " <- " << c.typed;
    }
    {
        CardFieldInput input(fieldOf("time"), "en", "10:00");
        qobject_cast<TimeField*>(input.control())->pick("10:15");
        EXPECT_EQ(input.value(), "10:15");
    }
    {
        const QList<Card::Choice> choices{{"p1", "Home"}, {"p2", "Work"}};
        // The stored choice no longer exists, yet picking a listed one must replace it normally.
        CardFieldInput input(fieldOf("select", {}, choices), "en", "gone");
        qobject_cast<SelectField*>(input.control())->setValue(QString("p1"));
        EXPECT_EQ(input.value(), "p1");
    }
    {
        CardFieldInput input(fieldOf("text"), "en", "Call Ana");
        input.lineEdit()->clear(); // emptying stores the empty text, it does not drop the key
        EXPECT_EQ(input.value(), "");
    }
}

TEST(ActionCard, SummaryWordingAndVerbIcons) {
    // The key "duration_min" is what makes the summary read as a duration. With another key, a
    // suffix is simply appended, as in "3 kg" below.
    Card::Field duration = fieldOf("number", "min");
    duration.key = QStringLiteral("duration_min");
    struct Case {
        Card::Field field;
        QString value;
        QString lang;
        QString summary;
    };
    // A duration is summarised only when it reads as a whole number above zero: "+45" counts as
    // 45, while "0", "-5", "abc" and " 90" with its leading space give an empty summary. Long text
    // and a select value missing from its choices are left out in the same way.
    const Case cases[] = {
        {duration, "90", "en", durationText(90)},
        {duration, "+45", "en", durationText(45)},
        {duration, "0", "en", ""},
        {duration, "-5", "en", ""},
        {duration, "abc", "en", ""},
        {duration, " 90", "en", ""},
        {duration, "", "en", ""},
        {fieldOf("days"), "1,3", "fr", weekdaysText("1,3", "fr")},
        {fieldOf("days"), "1,3", "en", weekdaysText("1,3", "en")},
        {fieldOf("days"), "", "fr", ""},
        {fieldOf("text", "kg"), "3", "en", "3 kg"},
        {fieldOf("textarea"), "long", "en", ""},
        {fieldOf("select", {}, {{"a", "Alpha"}}), "b", "en", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionCard::fieldSummary(c.field, c.value, c.lang), c.summary)
            << c.field.key.toStdString() << " " << c.value.toStdString();
    // The French and English rows take their expected text from weekdaysText itself, so they would
    // also pass if it ignored the language. This line rules that out.
    EXPECT_NE(weekdaysText("1,3", "fr"), weekdaysText("1,3", "en"));

    // Verbs match exactly, case included, so "Create_task" misses the first row and gets "check",
    // the icon for an unknown or empty verb.
    const std::pair<const char*, const char*> icons[] = {{"create_task", "list-checks"},
                                                         {"complete_task", "check"},
                                                         {"create_contact", "user-plus"},
                                                         {"create_event", "calendar-days"},
                                                         {"move_event", "calendar-clock"},
                                                         {"create_memory", "brain"},
                                                         {"create_routine", "repeat"},
                                                         {"change_routine", "repeat"},
                                                         {"pause_routine", "pause"},
                                                         {"resume_routine", "play"},
                                                         {"delete_routine", "trash-2"},
                                                         {"Create_task", "check"},
                                                         {"", "check"}};
    for (const auto& [verb, icon] : icons)
        EXPECT_EQ(ActionCard::verbIcon(verb), icon) << verb;
}

TEST(DaysField, ChipsToggleIntoAscendingNumbers) {
    struct Case {
        const char* value;
        QList<int> selected; // chips shown selected
        int press;
        const char* written;
    };
    // Parts that don't read as an int are dropped on the first press: " 3" with its space, an
    // empty part, "x", or a number too large for an int. Numbers without a chip are kept: "9,1"
    // with 2 pressed gives "1,2,9". Duplicates merge, so "1,1" with 3 pressed gives "1,3", and
    // clearing the last day leaves an empty text.
    const Case cases[] = {
        {"1,3,5", {1, 3, 5}, 2, "1,2,3,5"},
        {"1, 3", {1}, 2, "1,2"},
        {"9,1", {1}, 2, "1,2,9"},
        {"1,1", {1}, 3, "1,3"},
        {"", {}, 0, "0"},
        {"0", {0}, 0, ""},
        {"5,-1,,x", {5}, 6, "-1,5,6"},
        {"+2", {2}, 2, ""},
        {"0,1,2,3,4,5,6", {0, 1, 2, 3, 4, 5, 6}, 4, "0,1,2,3,5,6"},
        {"99999999999999999999,1", {1}, 1, ""},
    };
    for (const auto& c : cases) {
        DaysField field(c.value, "en");
        QSignalSpy changes(&field, &DaysField::valueChanged);
        QList<int> selected;
        for (int day = 0; day < 7; ++day)
            if (field.chip(day)->isChecked())
                selected << day;
        EXPECT_EQ(selected, c.selected) << c.value;
        field.chip(c.press)->click();
        EXPECT_EQ(field.value(), c.written) << c.value;
        EXPECT_EQ(changes.count(), 1) << c.value;
        // After the press, the chips must agree with what DaysField::chips reads from the written
        // text, so the display and the stored value cannot drift apart.
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(field.chip(day)->isChecked(), DaysField::chips(field.value()).contains(day)) << c.value;
    }
    DaysField field("", "en");
    // Chips are numbered 0 to 6; a number outside that range gives null, so callers with an
    // unchecked number must test the result.
    EXPECT_EQ(field.chip(7), nullptr);
    EXPECT_EQ(field.chip(-1), nullptr);
}

TEST(DaysField, ChipsRunMondayFirstInTheCardsLanguage) {
    // "de" expects the English letters, since a language without its own letters falls back to
    // them.
    const std::pair<const char*, const char*> cases[] = {
        {"fr", "LMMJVSD"}, {"de", "MTWTFSS"}, {"en", "MTWTFSS"}};
    for (const auto& [lang, letters] : cases) {
        DaysField field("", lang);
        // The chips need a size, a shown parent and a pass of the event loop before the layout
        // gives them the x positions sorted on below.
        field.resize(400, 40);
        field.show();
        QCoreApplication::processEvents();
        QList<QAbstractButton*> chips;
        for (int day = 0; day < 7; ++day)
            chips << field.chip(day);
        // Day numbers start at Sunday, so reading the chips by number would put Sunday first.
        // Sorting by position gives the order the user sees, with Sunday's "D" at the end of the
        // French row.
        std::sort(chips.begin(), chips.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QString shown;
        for (auto* chip : chips)
            shown += chip->text();
        EXPECT_EQ(shown, letters) << lang;
    }
    DaysField french("", "fr");
    EXPECT_EQ(french.chip(0)->accessibleName(), "dimanche");
    DaysField english("", "en");
    EXPECT_EQ(english.chip(3)->accessibleName(), "Wednesday");
}

// Through a whole card: the service's values, read and bad alike, go back in the payload untouched, and
// edits go back in wire form.
class CardFieldsTest : public ShellFixture {
protected:
    // The base set-up runs first because this override replaces it. Both replies are well-formed
    // but hold empty lists.
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        service.on("GET", "/api/home", standin::Reply::json(200, R"({"chips":[]})"));
        service.on("GET", "/api/limits", standin::Reply::json(200, R"({"rows":[]})"));
    }
};

TEST_F(CardFieldsTest, ThePayloadCarriesWhatTheEditorsHold) {
    // The day, time and weekday values are all deliberately out of wire form, and the card's
    // language is French, which the chip letter checked below depends on.
    const std::optional<Card> read = Card::from(JSON::parse(
        QByteArray(R"({"id":"k1","verb":"create_routine","title":"Gym","lang":"fr","state":"open","fields":[)"
                   R"({"key":"day","label":"Day","edit":"date","value":"not a day"},)"
                   R"({"key":"at","label":"At","edit":"time","value":"7h"},)"
                   R"({"key":"days","label":"Days","edit":"days","value":"1, 3"},)"
                   R"({"key":"duration_min","label":"Length","value":"45","suffix":"min"}]})")));
    ASSERT_TRUE(read);
    const Card& card = *read;
    ActionCard view(*model, card, "c1", {});
    view.resize(480, 600);
    view.show();
    QCoreApplication::processEvents();
    // Finds hidden children as well, so the four editors are there, and hold their values, before
    // Review is pressed.
    const auto inputs = view.findChildren<CardFieldInput*>();
    ASSERT_EQ(inputs.size(), 4);
    const QMap<QString, QString> seeded{
        {"day", "not a day"}, {"at", "7h"}, {"days", "1, 3"}, {"duration_min", "45"}};
    EXPECT_EQ(view.values(), seeded);

    auto* days = view.findChild<DaysField*>();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->chip(1)->text(), "L");
    // The stored "1, 3" reads as Monday alone because of the space, so adding Tuesday gives "1,2"
    // and not "1,2,3". Before this press the text still went back as it came.
    days->chip(2)->click();
    EXPECT_EQ(view.values().value("days"), "1,2");

    // The reply has to be registered before the decision, which posts to this path.
    service.on("POST", "/api/ask/card", standin::Reply::json(200, R"({"text":"Saved"})"));
    view.act("confirm");
    ASSERT_TRUE(spinUntil([&] { return view.state() == "done"; }));
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(body["payload"]["day"], JSON("not a day"));
    EXPECT_EQ(body["payload"]["at"], JSON("7h"));
    EXPECT_EQ(body["payload"]["days"], JSON("1,2"));
    // The number stays a JSON string, as the service sent it; the payload does not convert values
    // by kind.
    EXPECT_EQ(body["payload"]["duration_min"], JSON("45"));

    // Closing the window with the focus in the time field commits its draft while the card is deleted.
    ActionCard closing(*model, card, "c1", {});
    closing.show();
    // Review brings the editors into view; Qt gives the keyboard focus only to a visible widget in
    // the active window, hence the activation below too.
    for (auto* button : closing.findChildren<MButton*>())
        if (button->text() == "Review")
            button->click();
    auto* time = closing.findChild<TimeField*>();
    ASSERT_NE(time, nullptr);
    closing.activateWindow();
    time->editor()->setFocus();
    // Activation arrives through the event loop, so the focus has to be waited for. Nothing
    // follows: `closing` is a local declared after `view`, so leaving the test destroys it first,
    // with the focus still in its time editor, which is the case under test.
    ASSERT_TRUE(spinUntil([&] { return time->editor()->hasFocus(); }));
}
