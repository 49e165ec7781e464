// The event editor by keyboard with a screen reader, in the app's real main window against nolvar-service,
// read over the accessibility bus as a reader reads it: a guest added or taken off is spoken, and Return on
// text that adds no one says why, aloud and under the field; the Day field moves by the arrows while closed
// and tells the reader its new day; the time list beside From opens, moves, picks and closes from the keys,
// which come back to the field.

#include "app/AppScreens.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/GuestChip.h"
#include "calendar/GuestField.h"
#include "calendar/model/CalendarModel.h"
#include "design/DayPicker.h"
#include "design/Field.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/TimeField.h"
#include "design/wording/Format.h"
#include "service/ServiceApp.h"
#include "support/AccessibilityBus.h"
#include "support/Await.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"
#include "support/ReaderThread.h"
#include "support/Xdotool.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDBusMessage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

// Takes the bus's signals in the application's thread and keeps, in order, the kind and the object each
// names.
class EditorEars : public QObject {
    Q_OBJECT
public:
    QStringList taken() {
        std::lock_guard guard(m_lock);
        return m_events;
    }

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == QLatin1String("showing") &&
            arguments[1].toInt() == 1)
            add(QStringLiteral("shown"), message);
    }
    void focus(const QDBusMessage& message) { add(QStringLiteral("focus"), message); }
    void propertyChanged(const QDBusMessage& message) {
        const QString property = message.arguments().value(0).toString();
        if (property == QLatin1String("accessible-name") ||
            property == QLatin1String("accessible-description"))
            add(QStringLiteral("changed"), message);
    }

private:
    void add(const QString& kind, const QDBusMessage& message) {
        std::lock_guard guard(m_lock);
        m_events.append(kind + QLatin1Char('|') + message.service() + QLatin1Char('|') + message.path());
    }

    std::mutex m_lock;
    QStringList m_events;
};

namespace {

// A screen reader on a thread of its own: it asks for what shows, the focus and changed names, and reads
// each object an event names while the application's thread answers. Each event is one line:
//   "shown: <role>: <name>"                   an object starts showing (how a notification is spoken);
//   "focus: <role>: <name> (<description>)"   an object takes the keys;
//   "changed: <role>: <name> (<description>)" an object tells that its name or description changed.
class Reader {
public:
    // Starts listening; empty once the application sends to it, else why not.
    QString start() {
        return m_thread.start(
            [this](AccessibilityBus& bus, const AtspiNode& app) { return listen(bus, app); });
    }
    // Stops; empty when all went well, else why not.
    QString finish() { return m_thread.finish(); }

    QStringList heard() { return m_heard.all(); }
    qsizetype mark() { return m_heard.mark(); }
    // Waits until a line that `test` takes is heard after the first `from` lines.
    bool hearsAfter(qsizetype from, const std::function<bool(const QString&)>& test, int limitMs = 20000) {
        return m_heard.hearsAfter(from, test, limitMs);
    }
    bool hearsAfter(qsizetype from, const QString& line, int limitMs = 20000) {
        return hearsAfter(
            from, [&](const QString& said) { return said == line; }, limitMs);
    }
    std::string told(qsizetype from = 0) {
        return heard().mid(from).join(QStringLiteral(" / ")).toStdString();
    }

private:
    QString listen(AccessibilityBus& bus, const AtspiNode& app) {
        const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
        if (!bus.listen(object, QStringLiteral("StateChanged"), &m_ears, SLOT(stateChanged(QDBusMessage))) ||
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), &m_ears,
                        SLOT(focus(QDBusMessage))) ||
            !bus.listen(object, QStringLiteral("PropertyChange"), &m_ears,
                        SLOT(propertyChanged(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        if (!bus.registerEvent(QStringLiteral("object:state-changed:showing")) ||
            !bus.registerEvent(QStringLiteral("focus:")) ||
            !bus.registerEvent(QStringLiteral("object:property-change")))
            return QStringLiteral("the registry took no listener");
        // The application has read the new listeners once it answers a call that came after them.
        bus.name(app);
        m_thread.listening();
        qsizetype read = 0;
        while (!m_thread.stopping()) {
            const QStringList events = m_ears.taken();
            for (; read < events.size(); ++read) {
                const QStringList parts = events[read].split(QLatin1Char('|'));
                const AtspiNode node{parts.value(1), parts.value(2)};
                QString line = parts.value(0) + QStringLiteral(": ") + bus.roleName(node) +
                               QStringLiteral(": ") + bus.name(node);
                if (parts.value(0) != QLatin1String("shown"))
                    line += QStringLiteral(" (") + bus.description(node) + QLatin1Char(')');
                m_heard.append(line);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    EditorEars m_ears;
    HeardLog<QString> m_heard;
    // Last, so the thread ends before what it uses.
    ReaderThread m_thread;
};

// Presses `key` as the window system delivers it: to the open popup, else to the window with the keys.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* at = QApplication::activePopupWidget();
    if (!at)
        at = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
    ASSERT_TRUE(at) << "nothing has the keys";
    QTest::keyClick(at->windowHandle(), key, modifiers);
}

// Types `text` where the keys are, key by key.
void type(const QString& text) {
    for (const QChar c : text) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at) << "nothing has the keys";
        QTest::keyClick(at->window()->windowHandle(), c.toLatin1());
    }
}

} // namespace

class EventEditorKeys : public ServiceWindowFixture {
protected:
    // nolvar-service with a team space of two, the account working in it; the app signed in, the calendar
    // open with a new event's editor, and a reader listening.
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('studio', 'Studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('bea', 'bea@studio.example', 'Bea Moreau', 'studio')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account) VALUES ('studio', 'local'), "
                            "('studio', 'bea')"));
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 860);
        startApp(start);

        openFromSidebar("Calendar");
        ASSERT_TRUE(
            spinUntil([&] { return (screen = shownScreen<CalendarScreen>()) && screen->isVisible(); }));
        ASSERT_TRUE(spinUntil(
            [&] { return screen->model()->loaded() && screen->model()->calendars().isObject(); }, 15000));
        click(screen->newButton());
        ASSERT_TRUE(spinUntil([&] { return (form = screen->editor()) && form->isVisible(); }));
        const QString deaf = reader.start();
        ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    }
    void TearDown() override {
        const QString failure = reader.finish();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        ServiceWindowFixture::TearDown();
    }

    CalendarScreen* screen = nullptr;
    EventForm* form = nullptr;
    Reader reader;
};

// Each guest added, by Return, by a comma or from the suggestions, is spoken, and so is each one taken off,
// by its remove button or by Backspace. Return on text that adds no one says why, aloud and in the line
// under the field, until the text changes.
TEST_F(EventEditorKeys, GuestsAddedOrTakenOffAreSpokenAndARefusalSaysWhy) {
    GuestField* guests = form->guestField();
    auto* people = qobject_cast<Field*>(guests->parentWidget());
    ASSERT_TRUE(people);
    // The space's members, whom a name finds.
    ASSERT_TRUE(spinUntil([&] { return !guests->members().empty(); }, 10000));
    keysInto(guests->editor());
    const auto spoken = [&](const QString& words) { return QStringLiteral("shown: notification: ") + words; };

    struct Step {
        const char* what;
        std::function<void()> act;
        QString heard;
        qsizetype guests;
        std::optional<QString> note; // the line under the field
    };
    const QString notOne = QStringLiteral("\u201cnot one\u201d isn't a member or an email address.");
    const QString already = QStringLiteral("\u201czed@mail.io\u201d is already a guest.");
    const QList<Step> steps{
        {"an address and Return",
         [&] {
             type(QStringLiteral("Zed@Mail.io"));
             press(Qt::Key_Return);
         },
         spoken(QStringLiteral("zed@mail.io added")), 1, std::nullopt},
        {"a member's name and a comma", [&] { type(QStringLiteral("bea moreau,")); },
         spoken(QStringLiteral("Bea Moreau added")), 2, std::nullopt},
        {"text that is no one",
         [&] {
             type(QStringLiteral("not one"));
             press(Qt::Key_Return);
         },
         spoken(notOne), 2, notOne},
        {"an address already there",
         [&] {
             press(Qt::Key_A, Qt::ControlModifier);
             type(QStringLiteral("zed@mail.io"));
             press(Qt::Key_Return);
         },
         spoken(already), 2, already},
        {"Backspace in the emptied field",
         [&] {
             press(Qt::Key_A, Qt::ControlModifier);
             press(Qt::Key_Backspace);
             press(Qt::Key_Backspace);
         },
         spoken(QStringLiteral("Bea Moreau taken off")), 1, std::nullopt},
        {"the remove button",
         [&] {
             ASSERT_EQ(guests->chips().size(), 1);
             keysInto(guests->chips().constFirst()->removeButton());
             press(Qt::Key_Return);
         },
         spoken(QStringLiteral("zed@mail.io taken off")), 0, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype from = reader.mark();
        step.act();
        EXPECT_TRUE(reader.hearsAfter(from, step.heard))
            << step.heard.toStdString() << " not heard in: " << reader.told(from);
        EXPECT_TRUE(spinUntil([&] { return qsizetype(guests->guests().size()) == step.guests; }))
            << guests->guests().size() << " guests";
        EXPECT_EQ(people->showsError() ? people->noteText()->toStdString() : "<none>",
                  step.note ? step.note->toStdString() : "<none>");
        if (step.note == notOne)
            shootBoth("calendar", "editor-guest-refused");
    }
}

// With guests, Tab from Title walks the editor as it is drawn through the window system's keys: the guests'
// remove buttons and "Add someone" where the box stands, after the times and before Calendar; Shift+Tab the
// same stops backwards; never stuck. Each stop is read over the bus.
TEST_F(EventEditorKeys, TabWalksTheEditorWithGuestsAsDrawn) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    GuestField* guests = form->guestField();
    QLineEdit* title = form->titleField()->editor();
    ASSERT_TRUE(spinUntil([&] { return !guests->members().empty(); }, 10000));
    keysInto(title);
    type(QStringLiteral("Standup"));
    ASSERT_TRUE(spinUntil([&] { return title->text() == QLatin1String("Standup"); }));
    keysInto(guests->editor());
    type(QStringLiteral("zed@mail.io,bea moreau,"));
    ASSERT_TRUE(spinUntil([&] { return guests->guests().size() == 2; }));
    keysInto(title);
    FocusWalk bus;
    // The name of each stop `key` reaches, until it is back on Title.
    const auto walk = [&](const char* key) {
        QStringList stops;
        for (int step = 0; step < 30; ++step) {
            QWidget* had = QApplication::focusWidget();
            EXPECT_TRUE(sendInput({QStringLiteral("key"), QLatin1String(key)}));
            if (!spinUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != had; },
                           3000)) {
                stops.append(QStringLiteral("<stuck>"));
                break;
            }
            FocusStop stop;
            QString failure;
            if (!bus.readFocus(stop, failure)) {
                stops.append(QLatin1Char('<') + failure + QLatin1Char('>'));
                break;
            }
            stops.append(stop.name);
            if (stop.widget == title)
                break;
        }
        return stops.join(QStringLiteral(" > ")).toStdString();
    };
    const QStringList drawn{QStringLiteral("Day"),
                            QStringLiteral("From"),
                            QStringLiteral("From, pick a time"),
                            QStringLiteral("For"),
                            QStringLiteral("Project"),
                            QStringLiteral("Take zed@mail.io off"),
                            QStringLiteral("Take Bea Moreau off"),
                            QStringLiteral("Add someone"),
                            QStringLiteral("Calendar"),
                            QStringLiteral("Where"),
                            QStringLiteral("Notes"),
                            QStringLiteral("Cancel"),
                            QStringLiteral("Add"),
                            QStringLiteral("Close")};
    QStringList back(drawn.rbegin(), drawn.rend());
    EXPECT_EQ(walk("Tab"),
              (drawn + QStringList{QStringLiteral("Title")}).join(QStringLiteral(" > ")).toStdString());
    EXPECT_EQ(walk("shift+Tab"),
              (back + QStringList{QStringLiteral("Title")}).join(QStringLiteral(" > ")).toStdString());
}

// The Day field, closed, takes a day either way by Left and Right and a week by Up and Down; each change
// reaches the reader with the day in words, and the form.
TEST_F(EventEditorKeys, TheDayFieldMovesByTheArrowsAndSaysItsDay) {
    DateField* day = form->dayField();
    const QString today = day->today();
    ASSERT_EQ(form->draft().day.toStdString(), today.toStdString());
    qsizetype from = reader.mark();
    keysInto(form->titleField()->editor());
    keysInto(day);
    ASSERT_TRUE(reader.hearsAfter(from, [](const QString& said) {
        return said.startsWith("focus:") && said.endsWith(": Day (Today)");
    })) << reader.told(from);

    struct Case {
        Qt::Key key;
        int days;
        const char* words;
    };
    const Case cases[] = {{Qt::Key_Right, 1, "Tomorrow"},
                          {Qt::Key_Left, 0, "Today"},
                          {Qt::Key_Down, 7, nullptr},
                          {Qt::Key_Up, 0, "Today"}};
    for (const Case& c : cases) {
        const QString key = shiftDayKey(today, c.days);
        const QString words = c.words ? QString::fromUtf8(c.words) : shortDayLabel(key, today);
        SCOPED_TRACE(words.toStdString());
        from = reader.mark();
        press(c.key);
        EXPECT_TRUE(spinUntil([&] { return day->value() == key; }));
        EXPECT_FALSE(day->isOpen()) << "the arrows do not open the month";
        EXPECT_EQ(day->value().toStdString(), key.toStdString());
        EXPECT_EQ(form->draft().day.toStdString(), key.toStdString());
        EXPECT_TRUE(day->hasFocus());
        EXPECT_TRUE(reader.hearsAfter(from,
                                      [&](const QString& said) {
                                          return said.startsWith("changed:") &&
                                                 said.endsWith(QStringLiteral(": Day (") + words + ')');
                                      }))
            << "the reader is not told the day: " << reader.told(from);
    }
}

// The clock beside From opens its list from the keys on the nearest time, read selected as it takes the
// keys; Down and Up move, the selection with them, Return picks and Escape closes, and the keys come back
// to the clock with its ring.
TEST_F(EventEditorKeys, TheTimeListIsUsedFromTheKeys) {
    TimeField* from = form->fromField();
    IconButton* clock = from->clockButton();
    const auto focusedRow = []() -> QAbstractButton* {
        QWidget* popup = QApplication::activePopupWidget();
        auto* row = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return popup && row && popup->isAncestorOf(row) ? row : nullptr;
    };
    const auto labels = [](const QList<TimeOption>& options) {
        QStringList out;
        for (const TimeOption& option : options)
            out.append(option.label);
        return out;
    };
    const QStringList rows = labels(TimeField::timeOptions(std::nullopt, QStringLiteral("All day")));
    // The row with the keys is heard selected, the one Return picks; no other row is.
    const auto expectSelected = [&](const char* when) {
        SCOPED_TRACE(when);
        constexpr quint32 selectedState = 23;
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_TRUE(stop.has(selectedState)) << stop.what().toStdString() << " is not heard selected";
        QStringList selected;
        for (QAbstractButton* row : focusedRow()->parentWidget()->findChildren<QAbstractButton*>()) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
            if (read && read->state().selected)
                selected.append(row->accessibleName());
        }
        EXPECT_EQ(selected.join(", ").toStdString(), stop.name.toStdString());
    };

    struct Case {
        const char* what;
        std::vector<Qt::Key> moves;
        Qt::Key end;
        int rowsOn; // from the row the list opened on
        bool picks;
    };
    const Case cases[] = {
        {"down twice and Return", {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Return, 2, true},
        {"up once and Space", {Qt::Key_Up}, Qt::Key_Space, -1, true},
        {"down and Escape", {Qt::Key_Down}, Qt::Key_Escape, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keysInto(clock);
        const QString before = from->value();
        qsizetype heardFrom = reader.mark();
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return from->isOpen(); }));
        ASSERT_TRUE(spinUntil([&] { return focusedRow() != nullptr; }))
            << "the keys are on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        const QString first = focusedRow()->accessibleName();
        expectSelected("as it opens");
        EXPECT_TRUE(reader.hearsAfter(heardFrom, [&](const QString& said) {
            return said.startsWith("focus:") && said.contains(": " + first + " (");
        })) << reader.told(heardFrom);
        for (Qt::Key move : c.moves)
            press(move);
        const qsizetype at = rows.indexOf(first) + c.rowsOn;
        EXPECT_TRUE(
            spinUntil([&] { return focusedRow() && focusedRow()->accessibleName() == rows.value(at); }));
        ASSERT_TRUE(focusedRow());
        EXPECT_EQ(focusedRow()->accessibleName().toStdString(), rows.value(at).toStdString());
        expectSelected("after the moves");
        press(c.end);
        ASSERT_TRUE(spinUntil([&] { return !from->isOpen(); }));
        const QString picked =
            c.picks ? TimeField::timeOptions(std::nullopt, QStringLiteral("All day")).value(at).value
                    : before;
        EXPECT_EQ(from->value().toStdString(), picked.toStdString());
        EXPECT_TRUE(spinUntil([&] { return clock->hasFocus(); }))
            << "the keys are on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        EXPECT_EQ(FocusRing::shared().target(), clock);
    }
}

#include "EventEditorKeysDisplayTest.moc"
