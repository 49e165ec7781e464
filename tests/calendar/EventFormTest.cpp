// The event editor and its guest field as widgets: what the form shows for new, existing and locked events,
// guests taken off by position, and a typed guest that Save commits rather than drops.

#include "calendar/EventForm.h"
#include "calendar/GuestChip.h"
#include "calendar/GuestField.h"
#include "calendar/GuestSuggestions.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Popover.h"
#include "design/SelectField.h"
#include "design/TimeField.h"
#include "shell/ShellFixture.h"
#include "support/ReadControls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <string>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

JSON parseForm(const char* text) {
    return JSON::parse(QByteArray(text));
}

const char* const calendars = R"({"target":"","connections":[{"kind":"google","label":"Office",
    "calendars":[{"id":"w","name":"Work","on":true,"writable":true}]}]})";

} // namespace

class EventFormTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        service.on("POST", "/api/events", standin::Reply::json(200, R"({"event":{}})"));
        service.on("PATCH", "/api/events/:id", standin::Reply::json(200, R"({"event":{}})"));
        service.clearLog();
    }

    std::unique_ptr<EventForm> form(const char* event) {
        EventCallbacks callbacks{model.get(), [this] { ++saves; }, {}, [this] { ++closes; }};
        auto made = std::make_unique<EventForm>(*model, parseForm(event), parseForm(calendars), callbacks);
        made->resize(448, 700);
        made->show();
        return made;
    }

    int saves = 0;
    int closes = 0;
};

TEST_F(EventFormTest, WhatANewAnExistingAndALockedEventShow) {
    auto fresh = form("{}");
    EXPECT_EQ(fresh->saveButton()->text(), "Add");
    EXPECT_FALSE(fresh->removeButton());
    EXPECT_FALSE(fresh->saveButton()->isEnabled());
    fresh->titleField()->setText(" \n ");
    EXPECT_FALSE(fresh->saveButton()->isEnabled());
    ASSERT_TRUE(fresh->forField()) << "the profile has a team space";
    EXPECT_EQ(fresh->forField()->currentLabel(), "Personal");
    EXPECT_FALSE(fresh->projectField()->isEnabled());
    EXPECT_FALSE(fresh->toField()->isEnabled()) << "all day until a start is set";
    EXPECT_TRUE(fresh->calendarField()->isEnabled());
    EXPECT_EQ(fresh->guestField()->editor()->placeholderText(), "Name or email");

    auto existing =
        form(R"({"id":"e1","title":"Review","start_at":"2025-03-14T09:30","end_at":"2025-03-14T10:00",
        "from":"Ann","guests":[{"name":"Bob","email":"bob@x.io"}]})");
    EXPECT_EQ(existing->saveButton()->text(), "Save");
    ASSERT_TRUE(existing->removeButton());
    EXPECT_TRUE(existing->toField()->isEnabled());
    ASSERT_EQ(existing->guestField()->chips().size(), 2);
    EXPECT_FALSE(existing->guestField()->chips()[0]->removeButton()) << "the organiser stays";
    ASSERT_TRUE(existing->guestField()->chips()[1]->removeButton());
    EXPECT_EQ(existing->guestField()->chips()[1]->removeButton()->accessibleName(), "Take Bob off");
    EXPECT_EQ(existing->guestField()->editor()->placeholderText(), "");

    // Locked and declinable: only the calendar; a blank title does not hold the save back.
    auto locked = form(R"({"id":"e2","title":"","locked":true,"declinable":1,"calendar":"google|w",
        "guests":[{"name":"Bob","email":"bob@x.io"}]})");
    EXPECT_FALSE(locked->titleField()->isEnabled());
    EXPECT_FALSE(locked->fromField()->isEnabled());
    EXPECT_TRUE(locked->calendarField()->isEnabled());
    EXPECT_TRUE(locked->removeButton());
    EXPECT_TRUE(locked->saveButton()->isEnabled());
    EXPECT_FALSE(locked->guestField()->editor()->isVisible());
    EXPECT_FALSE(locked->guestField()->chips()[0]->removeButton());
    locked->save();
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    EXPECT_EQ(service.requests()[0].body, R"({"calendar":"google|w"})");
    ASSERT_TRUE(spinUntil([&] { return saves == 1 && closes == 1; }));

    auto closed = form(R"({"id":"e3","title":"T","locked":"1"})");
    EXPECT_FALSE(closed->removeButton());
    EXPECT_FALSE(closed->calendarField()->isEnabled());
}

// A screen reader lands on every control of the editor by a name: each field's by its label.
TEST_F(EventFormTest, EveryControlIsNamedAndEachFieldByItsLabel) {
    const char* const events[] = {
        "{}",
        R"({"id":"e1","title":"Review","start_at":"2025-03-14T09:30","end_at":"2025-03-14T10:00",
        "from":"Ann","location":"Room 4","notes":"Bring the deck","guests":[{"name":"Bob","email":"bob@x.io"}]})"};
    for (const char* event : events) {
        SCOPED_TRACE(event);
        auto shown = form(event);
        const QList<ReadControl> controls = readControls(shown.get());
        EXPECT_GE(controls.size(), 14);
        EXPECT_EQ(unnamedControls(shown.get()).join(" / ").toStdString(), "");
        QStringList names;
        for (const ReadControl& control : controls)
            names.append(control.name);
        for (const char* label :
             {"Title", "Day", "From", "To", "For", "Project", "People", "Calendar", "Where", "Notes"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(label)))
                << label << " not in " << names.join(" / ").toStdString();
    }
}

// Guests without an e-mail (or sharing one) are separate people: taking one off takes off that one.
TEST_F(EventFormTest, TakingAGuestOffTakesOffThatOne) {
    auto shown = form(R"({"id":"e1","title":"Review","start_at":"2025-03-14",
        "guests":[{"name":"Ann"},{"name":"Bob"},{"name":"Cyd","email":"c@x.io"},{"name":"Cyd again","email":"c@x.io"}]})");
    GuestField* guests = shown->guestField();
    QAbstractButton* takeBob = guests->chips()[1]->removeButton();
    ASSERT_TRUE(takeBob);
    QTest::mouseClick(takeBob, Qt::LeftButton, {}, takeBob->rect().center());
    QStringList left;
    for (GuestChip* chip : guests->chips())
        left.append(chip->label());
    EXPECT_EQ(left, QStringList({"Ann", "Cyd", "Cyd again"}));
    QAbstractButton* takeCyd = guests->chips()[1]->removeButton();
    QTest::mouseClick(takeCyd, Qt::LeftButton, {}, takeCyd->rect().center());
    ASSERT_EQ(shown->draft().guests.size(), 2u);
    EXPECT_EQ(shown->draft().guests[1]["name"].text(), "Cyd again");
}

// By keyboard alone: each guest's remove button is a Tab stop before the field, in the order drawn, and
// Return or Space on it takes that guest off, leaving the focus, ringed, on the guest now in its place; in
// the empty field Backspace takes off the last guest.
TEST_F(EventFormTest, GuestsAreTakenOffByKeyboard) {
    FocusRing::shared();
    auto shown = form(R"({"id":"e1","title":"Review","start_at":"2025-03-14",
        "guests":[{"name":"Ann"},{"name":"Bob"},{"name":"Cyd"},{"name":"Dee"}]})");
    QApplication::setActiveWindow(shown.get());
    GuestField* guests = shown->guestField();
    auto labels = [&] {
        QStringList left;
        for (GuestChip* chip : guests->chips())
            left.append(chip->label());
        return left;
    };
    auto focused = [] { return QApplication::focusWidget(); };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* at = focused();
        ASSERT_TRUE(at);
        QTest::keyClick(at, key, modifiers);
    };
    // Shift+Tab from the field walks back over the remove buttons, last first.
    guests->editor()->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        walked.append(focused()->accessibleName());
    }
    EXPECT_EQ(walked, QStringList({"Take Dee off", "Take Cyd off", "Take Bob off", "Take Ann off"}));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), guests->chips()[1]->removeButton());

    press(Qt::Key_Return);
    EXPECT_EQ(labels(), QStringList({"Ann", "Cyd", "Dee"}));
    ASSERT_EQ(focused(), guests->chips()[1]->removeButton()) << "the guest now in its place";
    EXPECT_EQ(FocusRing::shared().target(), focused());
    press(Qt::Key_Space);
    EXPECT_EQ(labels(), QStringList({"Ann", "Dee"}));
    // The last one's place goes to the one before it.
    ASSERT_EQ(focused(), guests->chips()[1]->removeButton());
    press(Qt::Key_Space);
    EXPECT_EQ(labels(), QStringList({"Ann"}));
    EXPECT_EQ(focused(), guests->chips()[0]->removeButton());
    EXPECT_EQ(shown->draft().guests.size(), 1u);

    // Tab goes on to the field; Backspace there takes off a guest only while the field is empty.
    JSONArray two;
    two.push_back(JSON::parse(QByteArray(R"({"name":"Eve"})")));
    two.push_back(JSON::parse(QByteArray(R"({"name":"Fay"})")));
    guests->setGuests(two);
    guests->chips()[1]->removeButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), guests->editor());
    QTest::keyClicks(guests->editor(), "Gu");
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(labels(), QStringList({"Eve", "Fay"}));
    press(Qt::Key_Backspace);
    EXPECT_EQ(labels(), QStringList({"Eve"}));
    EXPECT_EQ(focused(), guests->editor());
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_EQ(shown->draft().guests.size(), 0u);
}

// A guest's name is plain text in its chip's tooltip, never markup.
TEST_F(EventFormTest, AGuestsNameShowsAsItStandsInTheTooltip) {
    GuestChip chip(QStringLiteral("<b>Dana</b> & Co"), true);
    ASSERT_TRUE(chip.removeButton());
    const QString tip = chip.removeButton()->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText(), "Take <b>Dana</b> & Co off");
    EXPECT_EQ(chip.removeButton()->accessibleName(), "Take <b>Dana</b> & Co off");
}

// Save takes what is typed in the guest field as a guest; text that is no guest stops the save.
TEST_F(EventFormTest, SaveCommitsATypedGuest) {
    auto shown = form("{}");
    shown->titleField()->setText("Review");
    GuestField* guests = shown->guestField();
    guests->editor()->setText("Zed@Mail.io");
    ASSERT_FALSE(guests->editor()->hasFocus());
    shown->save();
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.requests()[0].body))["guests"],
              parseForm(R"([{"email":"zed@mail.io","name":"zed@mail.io"}])"));
    ASSERT_TRUE(spinUntil([&] { return saves == 1 && closes == 1; }));

    service.clearLog();
    auto second = form("{}");
    second->titleField()->setText("Review");
    second->guestField()->editor()->setText("zed at mail");
    second->save();
    QTest::qWait(200);
    EXPECT_TRUE(service.requests().empty());
    ASSERT_FALSE(model->toasts().items().isEmpty());
    EXPECT_EQ(model->toasts().items().last().text,
              "\u201czed at mail\u201d isn't a member or an email address.");
    EXPECT_EQ(second->guestField()->typed(), "zed at mail") << "nothing typed is lost";
}

TEST_F(EventFormTest, MovingTheStartMovesTheEnd) {
    auto shown =
        form(R"({"id":"e1","title":"Review","start_at":"2025-03-14T09:00","end_at":"2025-03-14T10:30"})");
    shown->fromField()->editor()->setText("14:00");
    QTest::keyClick(shown->fromField()->editor(), Qt::Key_Return);
    EXPECT_EQ(shown->draft().time, "14:00");
    EXPECT_EQ(shown->toField()->value(), "15:30");
}

// An editor opened before the calendar connections came takes them when they do: a new event goes where
// new events go unless the user has picked; an existing event keeps its own calendar.
TEST_F(EventFormTest, CalendarConnectionsThatComeLater) {
    const JSON later = parseForm(R"({"target":"google|w","connections":[{"kind":"google","label":"Office",
        "calendars":[{"id":"w","name":"Work","on":true,"writable":true}]}]})");
    EventCallbacks callbacks{model.get(), [] {}, {}, [] {}};

    EventForm fresh(*model, parseForm("{}"), JSON(), callbacks);
    EXPECT_FALSE(fresh.calendarField()->isEnabled()) << "only the app's own calendar";
    fresh.setCalendars(later);
    EXPECT_TRUE(fresh.calendarField()->isEnabled());
    ASSERT_EQ(fresh.calendarField()->options().size(), 2);
    EXPECT_EQ(fresh.calendarField()->value().toString(), "google|w");
    EXPECT_EQ(fresh.draft().calendar, "google|w");

    EventForm picked(*model, parseForm("{}"), parseForm(calendars), callbacks);
    picked.calendarField()->setValue(QStringLiteral("google|w"));
    picked.setCalendars(parseForm(R"({"target":"google|h","connections":[{"kind":"google","label":"Office",
        "calendars":[{"id":"w","name":"Work","on":true,"writable":true},
                     {"id":"h","name":"Home","on":true,"writable":true}]}]})"));
    EXPECT_EQ(picked.draft().calendar, "google|w") << "the user's pick stays";
    EXPECT_EQ(picked.calendarField()->value().toString(), "google|w");
    EXPECT_EQ(picked.calendarField()->options().size(), 3);

    EventForm existing(*model,
                       parseForm(R"({"id":"e1","title":"Review","calendar":"own|x","source":"Mine"})"),
                       JSON(), callbacks);
    existing.setCalendars(later);
    EXPECT_EQ(existing.draft().calendar, "own|x");
    EXPECT_EQ(existing.calendarField()->currentLabel(), "Mine");
    EXPECT_EQ(existing.calendarField()->options().size(), 3);
}

// A chip's remove button and a suggested member both change the list they stand in from inside their own
// click: whoever else listens to that click still hears it, with the button there.
TEST_F(EventFormTest, AButtonThatChangesItsOwnListIsHeardToTheEnd) {
    auto shown = form(R"({"id":"e1","title":"Review","start_at":"2025-03-14",
        "guests":[{"name":"Ann"},{"name":"Bob"}]})");
    GuestField* guests = shown->guestField();
    QAbstractButton* takeAnn = guests->chips()[0]->removeButton();
    ASSERT_TRUE(takeAnn);
    QPointer<QAbstractButton> taken(takeAnn);
    bool heard = false;
    QObject::connect(takeAnn, &QAbstractButton::clicked, shown.get(), [&] { heard = bool(taken); });
    QTest::mouseClick(takeAnn, Qt::LeftButton, {}, takeAnn->rect().center());
    EXPECT_TRUE(heard);
    ASSERT_EQ(guests->chips().size(), 1);
    EXPECT_EQ(guests->chips()[0]->label(), "Bob");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(taken) << "the old chip goes once its click is over";

    // The guest field narrows its suggestions as a pick clears what was typed.
    GuestSuggestions list(shown.get());
    const JSON members = parseForm(R"([{"id":"a","name":"Ann","email":"a@x.io"},
        {"id":"b","name":"Bea","email":"b@x.io"},{"id":"c","name":"Cyd","email":"c@x.io"}])");
    list.setMembers(members.arrayValue());
    QList<JSON> picked;
    QObject::connect(&list, &GuestSuggestions::picked, shown.get(), [&](const JSON& member) {
        picked.append(member);
        JSONArray rest;
        for (const JSON& other : members.arrayValue())
            if (other != member)
                rest.push_back(other);
        list.setMembers(rest);
    });
    list.resize(300, 200);
    list.show();
    SuggestionRow* bea = list.rows()[1];
    QPointer<QAbstractButton> row(bea);
    heard = false;
    QObject::connect(bea, &QAbstractButton::clicked, shown.get(), [&] { heard = bool(row); });
    QTest::mouseClick(bea, Qt::LeftButton, {}, bea->rect().center());
    EXPECT_TRUE(heard);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0]["name"].text(), "Bea");
    QStringList left;
    for (SuggestionRow* shownRow : list.rows())
        left.append(shownRow->nameText());
    EXPECT_EQ(left, QStringList({"Ann", "Cyd"}));
}

// In its dialog, guests added as chips hold the dialog open against a click beside it, as typed text does;
// a guest added and taken off again does not.
TEST_F(EventFormTest, AddedGuestsKeepTheDialogAgainstAClickBeside) {
    struct Case {
        const char* name;
        std::vector<Qt::Key> after; // keys once the address is typed
        bool kept;
    };
    const Case cases[] = {
        {"a guest added", {Qt::Key_Return}, true},
        {"a guest added and taken off", {Qt::Key_Return, Qt::Key_Backspace}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1000, 800);
        auto* host = new DialogHost(&window);
        auto* screen = new QWidget(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        EventCallbacks callbacks{model.get(), [this] { ++saves; }, {}, [this] { ++closes; }};
        auto* shown = new EventForm(*model, parseForm("{}"), parseForm(calendars), callbacks);
        Dialog dialog(screen, QStringLiteral("New event"), std::nullopt, false, shown);
        dialog.present();
        GuestField* guests = shown->guestField();
        guests->editor()->setFocus(Qt::TabFocusReason);
        // The keys come through the window, as the keyboard's do.
        for (const char letter : std::string("zed@mail.io"))
            QTest::keyClick(window.windowHandle(), letter);
        for (const Qt::Key key : c.after)
            QTest::keyClick(window.windowHandle(), key);
        ASSERT_EQ(guests->chips().size(), c.kept ? 1 : 0);
        ASSERT_TRUE(guests->typed().isEmpty());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(dialog.isPresented(), c.kept);
        EXPECT_EQ(host->holdsChanges(), c.kept);
        dialog.dismiss();
    }
}
