// The calendar as a person uses it in the app's real main window on a real X server, against nolvar-service
// with its state in SQLite: the sidebar's Calendar row, a week of events, a new event with a member picked
// from the suggestions and a typed address, the event moved to the next day and a later hour, an all-day
// span moved, and a removal undone from its toast. Screenshots land in the build folder.

#include "WholeWords.h"
#include "app/AppScreens.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/GuestChip.h"
#include "calendar/GuestField.h"
#include "calendar/GuestSuggestions.h"
#include "calendar/model/CalendarModel.h"
#include "client/Reading.h"
#include "client/TokenStore.h"
#include "client/Track.h"
#include "design/DayPicker.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Page.h"
#include "design/Popover.h"
#include "design/RailRow.h"
#include "design/SelectField.h"
#include "design/TimeField.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "design/wording/Format.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Types a clock into a time field as a person does: select what is there, type, Return.
void typeTime(TimeField* field, const QString& clock) {
    click(field->editor());
    QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field->editor(), clock);
    QTest::keyClick(field->editor(), Qt::Key_Return);
}

// Opens the day field's month and clicks the day.
void pickDay(DateField* field, const QString& key, const QString& today) {
    click(field);
    ASSERT_TRUE(spinUntil([&] { return field->isOpen() && field->grid(); }));
    for (int page = 0; page < 2; ++page) {
        for (QAbstractButton* cell : field->grid()->dayCells()) {
            if (cell->accessibleName() == dayLabel(key, today) && cell->isVisible()) {
                QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
                ASSERT_TRUE(spinUntil([&] { return field->value() == key; }));
                return;
            }
        }
        field->grid()->next();
        QCoreApplication::processEvents();
    }
    FAIL() << "no cell for " << key.toStdString();
}

QString dayAfter(const QString& key, int days) {
    return shiftDayKey(key, days);
}

} // namespace

class CalendarDisplay : public ServiceWindowFixture {
protected:
    // nolvar-service on loopback with a team space of four, the account working in it; the app signed in,
    // its window on screen with the app's screens.
    void SetUp() override {
        device = "tests";
        ServiceWindowFixture::SetUp();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('studio', 'Studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('bea', 'Bea@Studio.example', 'Bea Moreau', 'studio'), "
                            "('cyd', 'cyd@studio.example', 'Cyd Park', 'studio'), "
                            "('dee', 'dee@studio.example', 'Dee Ito', 'studio')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account) VALUES ('studio', 'local'), "
                            "('studio', 'bea'), ('studio', 'cyd'), ('studio', 'dee')"));
        ASSERT_TRUE(
            db.exec("UPDATE accounts SET name = 'Ada Lovelace', workspace = 'studio' WHERE id = 'local'"));

        Start start;
        start.size = QSize(1280, 860);
        startApp(start);
    }

    CalendarScreen* screen() const { return shownScreen<CalendarScreen>(); }

    CalendarScreen* openCalendar() {
        openFromSidebar("Calendar");
        EXPECT_TRUE(spinUntil([&] { return app->model().place() == Place::calendar() && screen(); }));
        CalendarScreen* shown = screen();
        if (!shown)
            return nullptr;
        // The load, then the sync, which leaves the connections in place for the editor.
        EXPECT_TRUE(spinUntil(
            [&] { return shown->model()->loaded() && shown->model()->calendars().isObject(); }, 15000));
        return shown;
    }

    // Clicks the row of the first event with this title; the editor opens on it. The row is looked up again
    // as the list reloads, since a reload renumbers the rows.
    EventForm* openEvent(CalendarScreen* shown, const QString& title) {
        EventList* list = shown->list();
        const auto row = [list, title] {
            for (int d = 0; d < list->days().size(); ++d) {
                const JSONArray& items = list->days()[d].items;
                for (int i = 0; i < int(items.size()); ++i)
                    if (readText(items[size_t(i)]["title"]) == title)
                        return list->rowRect(d, i).toRect();
            }
            return QRect();
        };
        if (row().isEmpty()) {
            ADD_FAILURE() << "no row for " << title.toStdString();
            return nullptr;
        }
        clickOn(list, row);
        EXPECT_TRUE(spinUntil([&] { return shown->editor() && shown->editor()->isVisible(); }));
        return shown->editor();
    }

    // The stored event with this title: start, end, team and guests.
    std::vector<std::string> stored(const std::string& title) {
        const auto rows = service->database().query(
            "SELECT start_at, end_at, team, guests, removed FROM events WHERE title = ?", {title});
        if (!rows || rows->size() != 1)
            return {};
        std::vector<std::string> out;
        for (const auto& value : rows->front())
            out.push_back(service::Database::text(value));
        return out;
    }

    // Waits for the editor's dialog to close and the list to show what the service now holds.
    bool closedAndShowing(CalendarScreen* shown, const QString& row) {
        return spinUntil([&] { return !shown->editorDialog() && shown->list()->rowTexts().contains(row); },
                         15000);
    }
};

TEST_F(CalendarDisplay, AWeekAddMoveSpanRemoveAndUndo) {
    CalendarScreen* shown = openCalendar();
    ASSERT_TRUE(shown);
    const QString today = shown->model()->today();

    // The week as the service lists it: yesterday faded, today first in the brand colour's words.
    EventList* list = shown->list();
    ASSERT_TRUE(spinUntil([&] { return list->rowTexts().size() >= 7; }));
    EXPECT_EQ(list->dayLabels().mid(0, 3), QStringList({"Yesterday", "Today", "Tomorrow"}));
    EXPECT_DOUBLE_EQ(list->dayOpacity(0), 0.6);
    EXPECT_DOUBLE_EQ(list->dayOpacity(1), 1.0);
    EXPECT_TRUE(list->rowTexts().contains(
        "Today | 09:30 to 10:15 | Design review | Studio 2 · Bea Moreau, Cyd Park | Work"))
        << list->rowTexts().join('\n').toStdString();
    EXPECT_TRUE(list->rowTexts().contains("Today | 13:00 to 14:00 | Lunch with Sam | Café Lune | Nolvar"));
    EXPECT_TRUE(list->rowTexts().contains("Tomorrow | All day | Offsite | Lakeside lodge | Work"));
    EXPECT_FALSE(shown->connectButton()->isVisible()) << "a calendar is connected";
    EXPECT_FALSE(shown->emptyState()->isVisible());
    QTest::qWait(200);
    shoot("calendar", "week-light.png");

    // A new event in the working space, with a member picked from the suggestions and a typed address.
    click(shown->newButton());
    ASSERT_TRUE(spinUntil([&] { return shown->editor() && shown->editor()->isVisible(); }));
    EventForm* form = shown->editor();
    EXPECT_EQ(form->saveButton()->text(), "Add");
    EXPECT_FALSE(form->removeButton());
    ASSERT_TRUE(form->forField());
    EXPECT_EQ(form->forField()->currentLabel(), "Studio");
    EXPECT_EQ(form->calendarField()->currentLabel(), "Nolvar");
    EXPECT_FALSE(form->saveButton()->isEnabled()) << "no title yet";
    click(form->titleField()->editor());
    QTest::keyClicks(form->titleField()->editor(), "Launch sync");
    EXPECT_TRUE(form->saveButton()->isEnabled());
    typeTime(form->fromField(), "10:00");
    ASSERT_TRUE(spinUntil([&] { return form->draft().time == "10:00"; }));
    EXPECT_EQ(form->draft().end, "11:00");
    EXPECT_EQ(form->toField()->value(), "11:00");

    GuestField* guests = form->guestField();
    // A press in the box, off the field's own line, puts the caret in the field.
    const QPoint corner(guests->width() - 3, guests->height() - 3);
    ASSERT_EQ(guests->childAt(corner), nullptr);
    QTest::mouseClick(guests, Qt::LeftButton, {}, corner);
    ASSERT_TRUE(spinUntil([&] { return guests->editor()->hasFocus(); }));
    ASSERT_TRUE(spinUntil([&] { return guests->showsSuggestions(); }, 10000)) << "the space's members load";
    EXPECT_EQ(guests->suggestionList()->rows().size(), 3) << "never the signed-in account";
    QTest::keyClicks(guests->editor(), "be");
    ASSERT_TRUE(spinUntil([&] { return guests->suggestionList()->rows().size() == 1; }));
    SuggestionRow* bea = guests->suggestionList()->rows()[0];
    EXPECT_EQ(bea->nameText(), "Bea Moreau");
    QTest::qWait(400); // the dialog's entrance
    shoot("calendar", "editor-suggestions-light.png");
    QTest::mouseClick(bea, Qt::LeftButton, {}, bea->rect().center());
    ASSERT_TRUE(spinUntil([&] { return guests->guests().size() == 1; }));
    EXPECT_TRUE(guests->editor()->hasFocus()) << "picking keeps the field's focus";
    EXPECT_TRUE(guests->typed().isEmpty());
    QTest::keyClicks(guests->editor(), "Zed@Mail.io,");
    ASSERT_EQ(guests->guests().size(), 2u);
    EXPECT_EQ(guests->chips()[1]->label(), "zed@mail.io");
    click(form->saveButton());
    ASSERT_TRUE(closedAndShowing(
        shown, "Today | 10:00 to 11:00 | Launch sync | Studio · Bea Moreau, zed@mail.io | Nolvar"))
        << list->rowTexts().join('\n').toStdString();
    auto saved = stored("Launch sync");
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[2], "studio");
    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(saved[3])).array(),
        QJsonDocument::fromJson(R"([{"account_id":"bea","email":"bea@studio.example","name":"Bea Moreau"},
                                         {"email":"zed@mail.io","name":"zed@mail.io"}])")
            .array());

    // Moved to tomorrow at 14:00: the end keeps the hour's length.
    form = openEvent(shown, "Launch sync");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->saveButton()->text(), "Save");
    ASSERT_TRUE(form->removeButton());
    EXPECT_EQ(form->guestField()->chips().size(), 2);
    const QString tomorrow = dayAfter(today, 1);
    pickDay(form->dayField(), tomorrow, dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()));
    typeTime(form->fromField(), "14:00");
    ASSERT_TRUE(spinUntil([&] { return form->draft().end == "15:00"; }));
    click(form->saveButton());
    ASSERT_TRUE(closedAndShowing(
        shown, "Tomorrow | 14:00 to 15:00 | Launch sync | Studio · Bea Moreau, zed@mail.io | Nolvar"))
        << list->rowTexts().join('\n').toStdString();
    saved = stored("Launch sync");
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0], (tomorrow + "T14:00").toStdString());
    EXPECT_EQ(saved[1], (tomorrow + "T15:00").toStdString());

    // The two-day offsite moved two days on keeps both its days.
    form = openEvent(shown, "Offsite");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->draft().time.isEmpty());
    EXPECT_FALSE(form->toField()->isEnabled()) << "an all-day event has no end clock";
    const QString later = dayAfter(today, 3);
    pickDay(form->dayField(), later, dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()));
    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return !shown->editorDialog(); }, 15000));
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto offsite = stored("Offsite");
            return offsite.size() == 5 && offsite[0] == later.toStdString();
        },
        10000));
    EXPECT_EQ(stored("Offsite")[1], dayAfter(today, 4).toStdString());

    // Removed, then brought back from the toast.
    form = openEvent(shown, "Launch sync");
    ASSERT_TRUE(form);
    click(form->removeButton());
    ASSERT_TRUE(spinUntil(
        [&] {
            const QStringList rows = list->rowTexts();
            return !shown->editorDialog() && std::none_of(rows.begin(), rows.end(), [](const QString& row) {
                return row.contains("Launch sync");
            });
        },
        15000));
    EXPECT_EQ(stored("Launch sync")[4], "1");
    auto* toasts = qobject_cast<ToastHost*>(window->root()->toastHost());
    ASSERT_TRUE(toasts);
    ToastRow* removed = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (ToastRow* row : toasts->rows())
            if (row->item().text == "Removed Launch sync" && row->actionButton())
                removed = row;
        return removed && removed->isVisible();
    }));
    // The toast rises into place first.
    ASSERT_TRUE(spinUntil([&] { return removed->presence() >= 1.0; }));
    click(removed->actionButton());
    ASSERT_TRUE(spinUntil(
        [&] {
            return list->rowTexts().contains(
                "Tomorrow | 14:00 to 15:00 | Launch sync | Studio · Bea Moreau, zed@mail.io | Nolvar");
        },
        15000));
    EXPECT_EQ(stored("Launch sync")[4], "0");
}

// The same in the dark appearance, chosen before the screen is made.
TEST_F(CalendarDisplay, TheWeekAndTheEditorInTheDark) {
    storeTheme("dark");
    CalendarScreen* shown = openCalendar();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(spinUntil([&] { return shown->list()->rowTexts().size() >= 7; }));
    QTest::qWait(200);
    shoot("calendar", "week-dark.png");
    click(shown->newButton());
    ASSERT_TRUE(spinUntil([&] { return shown->editor() && shown->editor()->isVisible(); }));
    EventForm* form = shown->editor();
    click(form->titleField()->editor());
    QTest::keyClicks(form->titleField()->editor(), "Launch sync");
    GuestField* guests = form->guestField();
    click(guests->editor());
    ASSERT_TRUE(spinUntil([&] { return guests->showsSuggestions(); }, 10000));
    QTest::qWait(400);
    shoot("calendar", "editor-suggestions-dark.png");
    storeTheme("light");
}

// At the window's minimum width every title breaks between words; a word longer than its line is cut with an
// ellipsis, never carried over in pieces.
TEST_F(CalendarDisplay, AtTheMinimumWidthTitlesBreakOnlyBetweenWords) {
    const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
    ASSERT_TRUE(service->database().exec(
        "INSERT INTO events (id, account, title, start_at, end_at) VALUES ('long', 'local', ?, ?, ?)",
        {std::string("Onboarding-and-retrospective-for-the-contractors"), tomorrow + "T11:00",
         tomorrow + "T12:00"}));
    window->resize(window->minimumWidth(), 860);
    ASSERT_TRUE(spinUntil([&] { return window->width() == window->minimumWidth(); }));
    CalendarScreen* shown = openCalendar();
    ASSERT_TRUE(shown);
    EventList* list = shown->list();
    ASSERT_TRUE(spinUntil([&] { return list->rowTexts().size() >= 8; }));
    // The titles are read once they are laid out at the list's final width.
    ASSERT_TRUE(settled([&] {
        QList<QStringList> titles;
        for (int d = 0; d < list->days().size(); ++d)
            for (int i = 0; i < int(list->days()[d].items.size()); ++i)
                titles.append(list->titleLines(d, i));
        return std::pair(list->width(), titles);
    }));
    bool elided = false;
    for (int d = 0; d < list->days().size(); ++d) {
        for (int i = 0; i < int(list->days()[d].items.size()); ++i) {
            const QString title = readText(list->days()[d].items[size_t(i)]["title"]);
            const QStringList lines = list->titleLines(d, i);
            EXPECT_TRUE(breaksBetweenWords(title, lines)) << lines.join(" / ").toStdString();
            elided = elided || lines.join(' ').contains(QChar(0x2026));
        }
    }
    EXPECT_TRUE(elided) << "the long title is cut at " << window->width();
    shootBoth("calendar", "week-minimum-width", 300);
}

// The search palette's "New event" leaves an add request: the calendar opens the editor once and clears it.
TEST_F(CalendarDisplay, APendingAddRequestOpensTheEditorOnce) {
    app->model().setAdding("event");
    app->model().setPlace(Place::calendar());
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->editor() && screen()->editor()->isVisible(); }));
    EXPECT_EQ(app->model().adding(), "");
    EXPECT_EQ(screen()->editor()->saveButton()->text(), "Add");
    click(screen()->editor()->cancelButton());
    ASSERT_TRUE(spinUntil([&] { return !screen()->editorDialog(); }));
}
