// What a screen reader hears of the app, read over the accessibility bus (AT-SPI) from another thread as a
// reader reads it: toasts, status lines and an action card's outcomes spoken as they show, an old chat's
// outcomes not; a select's value, a picked day or time, and an info button's points reached by the keys;
// pickers that are page tabs with the chosen one selected; a control's state and value read with it; no
// control, container or picture without a name; the row with the keys spoken after a list changes under
// them; and what the palette's field does not show said.

#include "app/Walk.h"
#include "ask/composer/Composer.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/MenuPanel.h"
#include "ask/model/CardDecisions.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/screens/Welcome.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/ReceiptView.h"
#include "brain/entry/EntryPage.h"
#include "brain/screens/BrainScreen.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "client/API.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/DayPicker.h"
#include "design/Dialog.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InfoTip.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/MenuAnchor.h"
#include "design/NolvarStyle.h"
#include "design/Popover.h"
#include "design/RailRow.h"
#include "design/SelectField.h"
#include "design/Settled.h"
#include "design/TimeField.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "design/wording/Format.h"
#include "integrations/ConnectorCard.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Seance.h"
#include "seance/screens/FactChip.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceScreen.h"
#include "service/routes/ChatStore.h"
#include "session/Toasts.h"
#include "settings/AccountTab.h"
#include "settings/ProfileCard.h"
#include "settings/SettingsScreen.h"
#include "settings/kit/ZoneField.h"
#include "shell/MainView.h"
#include "shell/PaletteList.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "support/AccessibilityBus.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"
#include "support/ReaderThread.h"
#include "workspace/DictionaryTab.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusMessage>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// AT-SPI state numbers.
constexpr quint32 checkedState = 4;
constexpr quint32 focusableState = 11;
constexpr quint32 pressedState = 20;
constexpr quint32 selectedState = 23;
constexpr quint32 showingState = 25;

// One object as a reader walking the tree finds it.
struct Seen {
    QString path;
    QString role;
    QString name;
    QString description;
    QList<quint32> states;
    QString parentRole;
    QString parentName;
    int children = 0;

    bool has(quint32 state) const { return AccessibilityBus::holds(states, state); }
    // The object behind it, read in this process (on the application's thread): for failure messages.
    QString className() const {
        QAccessibleInterface* iface =
            QAccessible::accessibleInterface(path.section(QLatin1Char('/'), -1).toUInt());
        if (!iface || !iface->object())
            return QStringLiteral("drawn");
        QStringList chain;
        for (QObject* o = iface->object(); o && chain.size() < 4; o = o->parent())
            chain.append(QString::fromLatin1(o->metaObject()->className()));
        return chain.join(QStringLiteral(" < "));
    }
    std::string told() const {
        return (role + QStringLiteral(" \"") + name + QStringLiteral("\" (") + className() +
                QStringLiteral(") in ") + parentRole + QStringLiteral(" \"") + parentName +
                QStringLiteral("\""))
            .toStdString();
    }
};

// The application's tree on another thread while this one answers: every object under a shown one.
class TreeReader {
public:
    // Empty when the tree was read, else why not.
    QString read() {
        return onBus([this](AccessibilityBus& bus, const AtspiNode& app) {
            walk(bus, app, {}, 0);
            return QString();
        });
    }

    const QList<Seen>& seen() const { return m_seen; }
    // The shown objects with this role (and name, when one is given).
    QList<Seen> shown(const QString& role, const std::optional<QString>& name = std::nullopt) const {
        QList<Seen> out;
        for (const Seen& s : m_seen)
            if (s.has(showingState) && s.role == role && (!name || s.name == *name))
                out.append(s);
        return out;
    }
    // The shown object whose path is that of `object`'s accessible, if it was read.
    std::optional<Seen> of(QObject* object) const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        if (!iface)
            return std::nullopt;
        const QString path =
            QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
        for (const Seen& s : m_seen)
            if (s.path == path)
                return s;
        return std::nullopt;
    }

private:
    void walk(AccessibilityBus& bus, const AtspiNode& node, const Seen& parent, int depth) {
        if (depth > 60)
            return;
        Seen s;
        s.path = node.path;
        s.role = bus.roleName(node);
        s.name = bus.name(node);
        s.description = bus.description(node);
        s.states = bus.states(node);
        s.parentRole = parent.role;
        s.parentName = parent.name;
        const QList<AtspiNode> children = bus.children(node);
        s.children = int(children.size());
        {
            std::lock_guard guard(m_lock);
            m_seen.append(s);
        }
        // Only what shows: the app's hidden pages would make the walk long and say nothing.
        if (depth > 1 && !s.has(showingState))
            return;
        for (const AtspiNode& child : children)
            walk(bus, child, s, depth + 1);
    }

    std::mutex m_lock;
    QList<Seen> m_seen;
};

} // namespace

// What a reader hears shown: the objects the application says start showing ("object:state-changed:
// showing" turning on), in the order the bus brings them, or, told so, those that take the focus, and
// (marked "~") those that say their name or description changed; and apart, the objects it says take the
// focus ("focus:").
class ShowingEars : public QObject {
    Q_OBJECT
public:
    QStringList heard() {
        std::lock_guard guard(m_lock);
        return m_heard;
    }
    QStringList focused() {
        std::lock_guard guard(m_lock);
        return m_focused;
    }
    // The state whose turning on is heard: "showing", or "focused".
    QString state = QStringLiteral("showing");

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == state && arguments[1].toInt() == 1) {
            std::lock_guard guard(m_lock);
            m_heard.append(message.service() + QLatin1Char('|') + message.path());
        }
    }
    void focus(const QDBusMessage& message) {
        std::lock_guard guard(m_lock);
        m_focused.append(message.service() + QLatin1Char('|') + message.path());
    }
    void propertyChanged(const QDBusMessage& message) {
        const QString property = message.arguments().value(0).toString();
        if (property == QLatin1String("accessible-name") ||
            property == QLatin1String("accessible-description")) {
            std::lock_guard guard(m_lock);
            m_heard.append(QStringLiteral("~|") + message.service() + QLatin1Char('|') + message.path());
        }
    }

private:
    std::mutex m_lock;
    QStringList m_heard;
    QStringList m_focused;
};

namespace {

// A screen reader's thread that asks for "showing" events and then reads each object heard showing as
// "role: name", until it is told to stop. Told to hear the focus (before it starts), it reads each object
// heard taking the focus as "role: name (description)", the description being where a picker says its
// value; as a reader does, it keeps what it read of an object and reads it again only once told it changed.
struct ShowingReader {
    ShowingEars ears;
    void hearFocus() {
        ears.state = QStringLiteral("focused");
        described = true;
    }
    bool described = false;
    std::mutex lock;
    QStringList spoken;
    // Each object heard taking the focus, in order: its path and "role: name" read as it was heard.
    QList<std::pair<QString, QString>> focusSpoken;
    // The object each entry of `spoken` was heard from.
    QStringList paths;

    QString listen(AccessibilityBus& bus, const AtspiNode& app) {
        if (!bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), &ears,
                        SLOT(stateChanged(QDBusMessage))) ||
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), &ears,
                        SLOT(focus(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        // As a screen reader asks at start (the focus, as Qt sends it, comes with "focus:" asked for).
        if (described &&
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"),
                        &ears, SLOT(propertyChanged(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        if (!bus.registerEvent(QStringLiteral("object:state-changed:") + ears.state) ||
            !bus.registerEvent(QStringLiteral("focus:")) ||
            (described && !bus.registerEvent(QStringLiteral("object:property-change"))))
            return QStringLiteral("the registry took no listener");
        // The application has read the new listener once it answers a call that came after it.
        bus.name(app);
        thread.listening();
        qsizetype read = 0;
        qsizetype readFocus = 0;
        // What was read of each object: its name and description.
        QHash<QString, QString> known;
        const auto readOf = [&](const AtspiNode& node) {
            return bus.name(node) + QStringLiteral(" (") + bus.description(node) + QLatin1Char(')');
        };
        while (!thread.stopping()) {
            const QStringList heard = ears.heard();
            for (; read < heard.size(); ++read) {
                QStringList parts = heard[read].split(QLatin1Char('|'));
                if (parts.value(0) == QLatin1String("~")) {
                    const AtspiNode changed{parts.value(1), parts.value(2)};
                    if (known.contains(changed.path))
                        known.insert(changed.path, readOf(changed));
                    continue;
                }
                const AtspiNode node{parts.value(0), parts.value(1)};
                QString said = bus.roleName(node) + QStringLiteral(": ");
                if (described) {
                    if (!known.contains(node.path))
                        known.insert(node.path, readOf(node));
                    said += known.value(node.path);
                } else {
                    said += bus.name(node);
                }
                std::lock_guard guard(lock);
                spoken.append(said);
                paths.append(node.path);
            }
            const QStringList focused = ears.focused();
            for (; readFocus < focused.size(); ++readFocus) {
                const QStringList parts = focused[readFocus].split(QLatin1Char('|'));
                const AtspiNode node{parts.value(0), parts.value(1)};
                const QString said = bus.roleName(node) + QStringLiteral(": ") + bus.name(node);
                std::lock_guard guard(lock);
                focusSpoken.append({node.path, said});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // The object a reader last heard take the focus, once it read it: its path and what it said.
    std::optional<std::pair<QString, QString>> lastFocus() {
        std::lock_guard guard(lock);
        return focusSpoken.isEmpty() ? std::nullopt : std::optional(focusSpoken.constLast());
    }
    bool said(const QString& words) {
        std::lock_guard guard(lock);
        return spoken.contains(words);
    }
    // What was heard so far, in order.
    QStringList heard() {
        std::lock_guard guard(lock);
        return spoken;
    }
    // Whether `words` were heard from `object` (not from another saying the same, a toast).
    bool saidBy(QObject* object, const QString& words) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        if (!iface)
            return false;
        const QString path =
            QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
        std::lock_guard guard(lock);
        for (qsizetype i = 0; i < spoken.size(); ++i)
            if (spoken[i] == words && paths.value(i) == path)
                return true;
        return false;
    }

    // Starts listening on a thread of its own; empty once it listens, else why it does not (and it stops).
    QString start() {
        return thread.start([this](AccessibilityBus& bus, const AtspiNode& app) { return listen(bus, app); });
    }
    void finish() { thread.finish(); }
    // Why listening went wrong, once finished; empty when it went well.
    QString failure() { return thread.failure(); }
    // Last, so the thread ends before what it uses.
    ReaderThread thread;
};

} // namespace

// Each toast is spoken as it shows: a notification, its button's label after its text, refusals too.
TEST(ScreenReader, EveryToastIsSpokenAsItShows) {
    QWidget window;
    window.resize(800, 600);
    auto clock = std::make_shared<ManualScheduler>();
    auto* host = new ToastHost(&window, clock);
    Toasts toasts(clock);
    bindToasts(host, &toasts);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));

    ShowingReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();

    struct Case {
        const char* text;
        std::optional<QString> action;
        bool danger;
        const char* heard;
    };
    const Case cases[] = {
        {"Deleted", QStringLiteral("Undo"), false, "notification: Deleted · Undo"},
        {"Ticked off: Send the deck", QStringLiteral("Undo"), false,
         "notification: Ticked off: Send the deck · Undo"},
        {"Copied", std::nullopt, false, "notification: Copied"},
        {"The service said no: try again in a moment.", std::nullopt, true,
         "notification: The service said no: try again in a moment."},
    };
    for (const Case& c : cases) {
        Toasts::Toast toast;
        toast.text = QString::fromUtf8(c.text);
        toast.danger = c.danger;
        toast.action = c.action;
        if (c.action)
            toast.run = [] {};
        toasts.present(toast);
        EXPECT_TRUE(spinUntil([&] { return reader.said(QString::fromUtf8(c.heard)); }))
            << c.heard << " not in: " << reader.spoken.join(" / ").toStdString();
    }
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// An action card's outcome is spoken where the card stands, as a toast is: what was added, a cancelled
// card, an undone one.
TEST(ScreenReader, AnActionCardsOutcomeIsSpokenAsItShows) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    CardDecisions decisions;
    Card card;
    card.id = QStringLiteral("k1");
    card.verb = QStringLiteral("create_task");
    card.title = QStringLiteral("Add a task: Call the printers");
    card.state = QStringLiteral("open");
    auto* view = new ActionCard(decisions, card, QStringLiteral("c1"));
    column->addWidget(view);
    column->addStretch(1);
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));

    ShowingReader reader;
    const QString failure = reader.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    struct Case {
        const char* state;
        const char* receipt;
        const char* undo;
        const char* heard;
    };
    const Case cases[] = {
        {"done", "Added to your tasks: Call the printers", "u1",
         "notification: Added to your tasks: Call the printers"},
        {"undone", "Undone", "", "notification: Undone"},
        {"off", "", "", "notification: Cancelled"},
    };
    for (const Case& c : cases) {
        emit decisions.settled(card.id, QString::fromUtf8(c.state), QString::fromUtf8(c.receipt),
                               QString::fromUtf8(c.undo));
        EXPECT_TRUE(spinUntil([&] { return reader.said(QString::fromUtf8(c.heard)); }))
            << c.heard << " not in: " << reader.spoken.join(" / ").toStdString();
    }
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// A control other than a button busy with its own press (a chip, a select, a switch) keeps the keys in its
// place: a reader hears that place take the focus, read as the control and focused, right after the press and
// again after another window had the keys meanwhile.
TEST(ScreenReader, AControlBusyWithItsPressIsHeardFocused) {
    KeysLanding::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new MButton(QStringLiteral("Before")));
    auto* chip = new ChipButton(nullptr, QStringLiteral("Plan the week"));
    auto* select = new SelectField(
        {{QStringLiteral("a"), QStringLiteral("General")}, {QStringLiteral("b"), QStringLiteral("Launch")}},
        QStringLiteral("a"));
    select->setAccessibleName(QStringLiteral("Channel"));
    auto* toggle = new MSwitch(QStringLiteral("Send it"));
    // Each goes busy with what its press asked.
    QObject::connect(chip, &QAbstractButton::clicked, chip, [chip] { chip->setEnabled(false); });
    QObject::connect(select, &SelectField::picked, select, [select] { select->setEnabled(false); });
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [toggle] { toggle->setEnabled(false); });
    for (QWidget* control :
         {static_cast<QWidget*>(chip), static_cast<QWidget*>(select), static_cast<QWidget*>(toggle)})
        column->addWidget(control);
    column->addWidget(new MButton(QStringLiteral("After")));
    window.resize(480, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patientMs));

    ShowingReader reader;
    reader.hearFocus();
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();

    struct Case {
        const char* heard;
        QWidget* control;
        QList<Qt::Key> keys;
        // Its list gives the keys back to it before its pick makes it busy.
        bool backFromList = false;
        // The focus events heard before its press.
        mutable qsizetype heardFrom = 0;
    };
    const Case cases[] = {
        {"push button: Plan the week", chip, {Qt::Key_Space}},
        {"combo box: Channel", select, {Qt::Key_Space, Qt::Key_Down, Qt::Key_Return}, true},
        {"check box: Send it", toggle, {Qt::Key_Space}},
    };
    const auto pathOf = [](QWidget* widget) {
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    };
    const auto expectHeardFocused = [&](const Case& c, const char* when) {
        SCOPED_TRACE(when);
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        QWidget* keys = c.control->focusProxy() ? c.control->focusProxy() : c.control;
        ASSERT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && KeysLanding::standsFor(focus) == keys;
        })) << "the keys are on "
            << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_EQ((stop.role + QStringLiteral(": ") + stop.name).toStdString(), c.heard);
        EXPECT_TRUE(stop.has(FocusWalk::focusedState)) << "not read as focused";
        // Once the keys were heard leave it, the control itself is not heard taking them again: it does not
        // have them. A select's list gives them back to it before its pick makes it busy: not counted.
        if (!c.backFromList) {
            std::lock_guard guard(reader.lock);
            bool left = false;
            QStringList heard;
            for (qsizetype i = c.heardFrom; i < reader.focusSpoken.size(); ++i) {
                const auto& [path, words] = reader.focusSpoken[i];
                heard.append(words);
                EXPECT_FALSE(left && path == pathOf(keys)) << "heard: " << heard.join(" / ").toStdString();
                left = left || path != pathOf(keys);
            }
        }
        EXPECT_TRUE(spinUntil([&] { return reader.lastFocus() && reader.lastFocus()->first == stop.path; }))
            << "a reader last heard "
            << reader.lastFocus().value_or(std::pair<QString, QString>()).second.toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        QWidget* keys = c.control->focusProxy() ? c.control->focusProxy() : c.control;
        QTest::keyClick(keys, Qt::Key_Shift);
        keys->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return keys->hasFocus(); }));
        ASSERT_TRUE(spinUntil([&] {
            return reader.lastFocus() && reader.lastFocus()->first == pathOf(keys);
        })) << "the control was never heard taking the keys";
        {
            std::lock_guard guard(reader.lock);
            c.heardFrom = reader.focusSpoken.size();
        }
        for (const Qt::Key key : c.keys) {
            QWidget* at = QApplication::focusWidget();
            ASSERT_TRUE(at);
            QTest::keyClick(at->window()->windowHandle(), key);
        }
        ASSERT_TRUE(spinUntil([&] { return !c.control->isEnabled(); })) << "the press never made it busy";
        expectHeardFocused(c, "after the press");
        QWidget other;
        other.resize(200, 100);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, patientMs));
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, patientMs));
        other.hide();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patientMs));
        expectHeardFocused(c, "after another window");
        c.control->setEnabled(true);
    }
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// A calendar row carries its day: a reader moving through the events hears on which day each is.
TEST(ScreenReader, ACalendarRowCarriesItsDay) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* events = new EventList;
    events->setDays(
        {{QStringLiteral("2026-03-02"), JSON::parse(QByteArray(R"([{"id":"e1","title":"Design review",)"
                                                               R"("start_at":"2026-03-02T09:30:00Z"}])"))
                                            .arrayValue()},
         {QStringLiteral("2026-03-04"), JSON::parse(QByteArray(R"([{"id":"e2","title":"Lunch with Sam",)"
                                                               R"("start_at":"2026-03-04T12:00:00Z"}])"))
                                            .arrayValue()}},
        QStringLiteral("2026-03-02"), false);
    row->addWidget(events);
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));

    TreeReader reader;
    const QString failure = reader.read();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    QStringList rows;
    for (const Seen& s : reader.shown(QStringLiteral("list item")))
        if (s.parentName == QLatin1String("Events"))
            rows.append(s.name);
    const std::pair<const char*, const char*> days[] = {{"Design review", "Today"},
                                                        {"Lunch with Sam", "Wednesday"}};
    for (const auto& [title, day] : days) {
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const QString& r) {
            return r.startsWith(QString::fromUtf8(title));
        });
        ASSERT_NE(at, rows.end()) << title << " in " << rows.join(" / ").toStdString();
        EXPECT_TRUE(at->contains(QString::fromUtf8(day))) << at->toStdString();
    }
}

namespace {

QJsonObject cardMessage() {
    return QJsonObject{{"role", "m"},
                       {"text", ""},
                       {"card", QJsonObject{{"id", "k1"},
                                            {"verb", "create_task"},
                                            {"title", "Add a task"},
                                            {"confirm", "Add it"},
                                            {"fields", QJsonArray{QJsonObject{{"key", "title"},
                                                                              {"label", "Task"},
                                                                              {"edit", "text"},
                                                                              {"value", "Book the room"}}}},
                                            {"state", "open"}}}};
}

// The real main window against nolvar-service, with a chat holding an action card.
class ScreenReaderPlaces : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                            "('cards-chat', 'personal-local', 'Tasks to add', '')"));
        ASSERT_TRUE(service::chatstore::put(db, "cards-chat", 0,
                                            QJsonObject{{"role", "u"}, {"text", "Make a task"}}));
        ASSERT_TRUE(service::chatstore::put(db, "cards-chat", 1, cardMessage()));
        startApp();
    }

    void openChat(const QString& id) {
        ASSERT_TRUE(model().openLink("tesquaar://chat?id=" + id));
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* shown = shownScreen<ChatScreen>();
                return shown && shown->chatId() == id && !shown->showsHome() &&
                       !shown->conversation().busy() && !shown->thread()->rows().isEmpty();
            },
            10000));
    }
    template <typename Screen> Screen* openPlace(const Place& place) {
        goLeavingEdits(place);
        Screen* screen = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (screen = shownScreen<Screen>()) && screen->isVisible(); }, 10000));
        QTest::qWait(300);
        return screen;
    }
    void openEntry() {
        const QString id = QString::fromStdString(query("SELECT id FROM brain ORDER BY id LIMIT 1"));
        ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + id));
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* page = shownScreen<EntryPage>();
                return page && page->isVisible() &&
                       page->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively);
            },
            10000));
        QTest::qWait(600);
    }
    SearchPalette* openPalette() {
        window->root()->paletteLayer()->setOpen(true);
        SearchPalette* palette = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (palette = shownChild<SearchPalette>(window)) != nullptr; }));
        QTest::qWait(400);
        return palette;
    }
};

} // namespace

// The palette's scopes, the settings tabs and the Brain's kind filter are page tabs in a page tab list,
// the shown one selected; each segmented picker is named after what it picks.
TEST_F(ScreenReaderPlaces, PickersArePageTabsWithTheChosenOneSelected) {
    struct Case {
        const char* place;
        std::function<void()> open;
        const char* list;
        QStringList tabs;
        const char* selected;
    };
    const QList<Case> cases{
        {"settings",
         [&] { openPlace<SettingsScreen>(Place::settings(QStringLiteral("account"))); },
         "Settings",
         {},
         "Account"},
        {"brain",
         [&] { openPlace<BrainScreen>(Place::brain()); },
         "Kind",
         {"All", "Séances", "Notes"},
         "All"},
        {"tasks", [&] { openPlace<TasksScreen>(Place::tasks()); }, "Which tasks", {"Open", "Done"}, "Open"},
        {"palette", [&] { openPalette(); }, "Search in", {}, "All"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        c.open();
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QList<Seen> lists = reader.shown(QStringLiteral("page tab list"), QString::fromUtf8(c.list));
        EXPECT_EQ(lists.size(), 1) << "no page tab list named " << c.list;
        QStringList tabs;
        QStringList selected;
        for (const Seen& s : reader.shown(QStringLiteral("page tab"))) {
            if (s.parentName != QString::fromUtf8(c.list) || s.parentRole != QLatin1String("page tab list"))
                continue;
            tabs.append(s.name);
            if (s.has(selectedState))
                selected.append(s.name);
        }
        if (!c.tabs.isEmpty())
            EXPECT_EQ(tabs, c.tabs);
        else
            EXPECT_GE(tabs.size(), 2) << tabs.join(" / ").toStdString();
        EXPECT_EQ(selected, QStringList{QString::fromUtf8(c.selected)}) << tabs.join(" / ").toStdString();
    }
}

// State and values are read: a rating button says whether it is pressed; the entry's day button carries
// the day; the note composer's text is named by its prompt.
TEST_F(ScreenReaderPlaces, StatesAndValuesAreRead) {
    openChat(QStringLiteral("welcome-chat"));
    AnswerView* answer = nullptr;
    for (QWidget* row : shownScreen<ChatScreen>()->thread()->rows())
        if (auto* a = qobject_cast<AnswerView*>(row))
            answer = a;
    ASSERT_TRUE(answer);
    const auto rating = [&](const char* which) {
        TreeReader reader;
        const QString failure = reader.read();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        // Qt 6.4's bridge leaves "checkable" out of the states it sends: the button says it is pressed
        // with "checked" and "pressed" while on.
        const QList<Seen> found = reader.shown(QStringLiteral("push button"), QString::fromUtf8(which));
        EXPECT_EQ(found.size(), 1) << which;
        return found.isEmpty()
                   ? std::optional<bool>()
                   : std::optional<bool>(found[0].has(checkedState) && found[0].has(pressedState));
    };
    EXPECT_EQ(rating("Good answer"), std::optional<bool>(false));
    click(answer->button(QStringLiteral("Good answer")));
    ASSERT_TRUE(spinUntil([&] { return answer->message().rating == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(rating("Good answer"), std::optional<bool>(true));
    EXPECT_EQ(rating("Not right"), std::optional<bool>(false));

    openEntry();
    {
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QList<Seen> day =
            reader.shown(QStringLiteral("push button"), QStringLiteral("Day it happened"));
        ASSERT_EQ(day.size(), 1);
        EXPECT_FALSE(day[0].description.isEmpty()) << "the day button does not carry its day";
    }

    QWidget pane;
    pane.resize(600, 400);
    auto* composer = new EntryComposer(model(), QStringLiteral("note"), false,
                                       QStringLiteral("Back to the chat"), {}, {}, &pane);
    composer->resize(560, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, patientMs));
    {
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        bool named = false;
        QStringList texts;
        for (const Seen& s : reader.seen())
            if (s.role == QLatin1String("text") && s.has(focusableState)) {
                texts.append(s.name);
                named = named || s.name == QLatin1String("Write it down");
            }
        EXPECT_TRUE(named) << texts.join(" / ").toStdString();
    }
}

// No stop without a name in the places and in a dialog, and no picture that says nothing left in the tree.
TEST_F(ScreenReaderPlaces, NoUnnamedStopAndNoSilentPicture) {
    struct Case {
        const char* place;
        std::function<void()> open;
    };
    const QList<Case> cases{
        {"chat home", [&] { openPlace<ChatScreen>(Place::chat()); }},
        {"chat with a card", [&] { openChat(QStringLiteral("cards-chat")); }},
        {"brain", [&] { openPlace<BrainScreen>(Place::brain()); }},
        {"entry", [&] { openEntry(); }},
        {"tasks", [&] { openPlace<TasksScreen>(Place::tasks()); }},
        {"settings", [&] { openPlace<SettingsScreen>(Place::settings(QStringLiteral("account"))); }},
        {"integrations", [&] { openPlace<SettingsScreen>(Place::settings(QStringLiteral("integrations"))); }},
        {"a dialog",
         [&] {
             auto* chat = openPlace<ChatScreen>(Place::chat());
             auto* name = new QLineEdit;
             name->setAccessibleName(QStringLiteral("Name"));
             auto* dialog = new Dialog(chat, QStringLiteral("Rename"), std::nullopt, false, name,
                                       {new MButton(QStringLiteral("Save"))});
             dialog->present();
             QTest::qWait(600);
         }},
    };
    // The pictures the places draw: each is named, or left out of what shows.
    const QStringList pictures{"nolvar::GlassBead",  "nolvar::TermCursor",  "nolvar::ConnectorLogo",
                               "nolvar::Picture",    "nolvar::KeptPicture", "nolvar::WidgetFaceView",
                               "nolvar::ProductLogo"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        c.open();
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList unnamed;
        QStringList silent;
        for (const Seen& s : reader.seen()) {
            if (!s.has(showingState) || !s.name.trimmed().isEmpty())
                continue;
            if (s.has(focusableState))
                unnamed.append(QString::fromStdString(s.told()));
            else if (pictures.contains(s.className().section(QStringLiteral(" < "), 0, 0)))
                silent.append(QString::fromStdString(s.told()));
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
        EXPECT_TRUE(silent.isEmpty()) << silent.join("\n").toStdString();
    }
}

#include "ScreenReaderDisplayTest.moc"

// A refusal shown in place is spoken as it shows, as a toast is: the dictation's "The microphone couldn't
// open.", a séance's failed start, and a sentence the séance's line shows in place of another.
TEST_F(ScreenReaderPlaces, AnInlineRefusalIsSpokenAsItShows) {
    QWidget pane;
    pane.resize(760, 520);
    auto* column = new QVBoxLayout(&pane);
    Dictation::Dependencies noMicrophone;
    noMicrophone.audio = std::make_shared<WavFileBackend>(WavFileBackend::Options{});
    noMicrophone.chime = [] {};
    Conversation conversation;
    auto* composer = new Composer(model(), conversation, false, QStringLiteral("Reply to Nolvar"), false, {},
                                  {}, nullptr, std::move(noMicrophone));
    QTemporaryDir folder;
    auto audio = std::make_shared<FakeSeanceAudio>();
    Seance seance(Seance::Dependencies{audio, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       folder.filePath(QStringLiteral("seance.json"))});
    auto* bar = new SeanceBar(seance);
    column->addWidget(composer);
    column->addStretch(1);
    column->addWidget(bar);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, patientMs));

    ShowingReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const auto heard = [&](const QString& words) {
        EXPECT_TRUE(spinUntil([&] { return reader.said(words); }, 20000))
            << words.toStdString() << " not in: " << reader.spoken.join(" / ").toStdString();
    };

    composer->toggleDictation();
    heard(QStringLiteral("notification: The microphone couldn't open."));

    audio->failCapture = SeanceFailure(SeanceError::noDisplay());
    ASSERT_TRUE(awaitVoid(seance.start(false)));
    ASSERT_TRUE(seance.state().is(SeanceState::Case::failed));
    heard(QStringLiteral("notification: No display to capture."));

    // A capture that stopped by itself leaves its note; a failed send then takes the line's place.
    seance.clear();
    audio->failCapture.reset();
    seance.setCaptureSystemAudio(true);
    ASSERT_TRUE(awaitVoid(seance.start(false)));
    ASSERT_TRUE(audio->onStop);
    audio->onStop(QStringLiteral("The call's sound stopped."));
    ASSERT_TRUE(spinUntil([&] { return seance.state().is(SeanceState::Case::idle); }));
    heard(QStringLiteral("notification: The call's sound stopped."));
    bar->setError(QStringLiteral("The séance was not sent. Try again."));
    heard(QStringLiteral("notification: The séance was not sent. Try again."));

    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// The séance's Language and call-or-room chips say their chosen value to a reader, after their name.
TEST_F(ScreenReaderPlaces, TheSeanceChipsSayTheirValue) {
    auto* screen = openPlace<SeanceScreen>(Place::seance());
    ASSERT_TRUE(screen);
    Seance& seance = engines->seance();
    struct Case {
        SeanceLanguage language;
        bool call;
        const char* languageHeard;
        const char* whereHeard;
    };
    const Case cases[] = {{SeanceLanguage::english, true, "English", "A call"},
                          {SeanceLanguage::french, false, "French", "In the room"}};
    for (const Case& c : cases) {
        seance.setLanguage(c.language);
        seance.setCaptureSystemAudio(c.call);
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const std::pair<FactChip*, std::pair<const char*, const char*>> chips[] = {
            {screen->languageChip(), {"Language", c.languageHeard}},
            {screen->whereChip(), {"A call or a room", c.whereHeard}}};
        for (const auto& [chip, said] : chips) {
            const std::optional<Seen> seen = reader.of(chip);
            ASSERT_TRUE(seen) << said.first;
            EXPECT_EQ(seen->name, QString::fromUtf8(said.first));
            EXPECT_EQ(seen->description, QString::fromUtf8(said.second)) << said.first;
        }
    }
}

namespace {

// The walk tests' way of giving a control the keys and pressing them.
struct WalkKeys : WalkWindow {
    using WalkWindow::press;
    using WalkWindow::tabInto;
};

// The places whose lists change under the keys, a reader listening from the start.
class ScreenReaderLists : public ScreenReaderPlaces {
protected:
    void SetUp() override {
        ScreenReaderPlaces::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const QString deaf = reader.start();
        ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    }
    void TearDown() override {
        reader.finish();
        EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
        ScreenReaderPlaces::TearDown();
    }

    // The keys as the walk tests give and press them.
    static void tabInto(QWidget* control) { WalkKeys::tabInto(control); }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        WalkKeys::press(key, modifiers);
    }

    // The keys are on a row of `list` (or the field it takes them from), and that row is the object a reader
    // last heard take the focus, said by its words.
    void expectRowLastSpoken(ListView* list, const std::string& what) {
        ASSERT_TRUE(spinUntil([&] { return list->hasKeys() && list->currentRow() >= 0; }, 10000))
            << what << ": the keys are on no row of the list";
        const auto row = [&] {
            QAccessibleInterface* item = list->rowInterface(list->currentRow());
            return item ? std::pair(QStringLiteral("/org/a11y/atspi/accessible/") +
                                        QString::number(QAccessible::uniqueId(item)),
                                    QStringLiteral("list item: ") + item->text(QAccessible::Name))
                        : std::pair(QString(), QString());
        };
        const auto last = [&] { return reader.lastFocus().value_or(std::pair(QString(), QString())); };
        // A reader reads each object it hears over the bus, and on a busy machine it lags: it hears the row
        // in time, what it heard holds for a moment, and it still agrees after that.
        const auto agreed = [&] { return last() == row(); };
        spinUntil(agreed, 10000);
        settled(last, 5000);
        spinUntil(agreed, 10000);
        EXPECT_TRUE(agreed()) << what << ": a reader last heard " << last().second.toStdString() << " ("
                              << last().first.toStdString() << ") while the keys are on "
                              << row().second.toStdString() << " (" << row().first.toStdString() << ")";
    }
    // The menu the menu key opens on the keyboard's row of `list`, and `item` picked in it from the keyboard.
    static void pickFromRowMenu(ListView* list, const QString& item) {
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(list, &menuKey);
        QPointer<QMenu> menu = openedMenu();
        ASSERT_TRUE(menu) << "no menu on the row";
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == item)
                chosen = action;
        ASSERT_TRUE(chosen) << item.toStdString();
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !menu || !menu->isVisible(); }));
    }
    // The words said as they showed since the reader had said `from` things.
    QStringList saidSince(qsizetype from) {
        std::lock_guard guard(reader.lock);
        return reader.spoken.mid(from);
    }
    qsizetype saidSoFar() {
        std::lock_guard guard(reader.lock);
        return reader.spoken.size();
    }

    ShowingReader reader;
};

} // namespace

// The ask box's "@" subjects read as a list of suggestions: Down moves a reader to the highlighted row while
// the caret stays in the field. A menu opened from a button (the entry page's "More") is in the tree as the
// button's child, which reads expanded.
TEST_F(ScreenReaderLists, SuggestionsAndAButtonsMenuAreInTheTree) {
    model().setPlace(Place::chat());
    ChatScreen* chat = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (chat = shownScreen<ChatScreen>()) && chat->composer() &&
               chat->composer()->messageField()->isVisible();
    }));
    QWidget* field = chat->composer()->messageField();
    tabInto(field);
    QTest::keyClick(window->windowHandle(), '@');
    MenuPanel* panel = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            panel = window->findChild<MenuPanel*>();
            return panel && panel->isVisible() && panel->rowCount() > 1;
        },
        10000));
    const auto last = [&] { return reader.lastFocus().value_or(std::pair(QString(), QString())).second; };
    press(Qt::Key_Down);
    ASSERT_TRUE(spinUntil([&] { return panel->lit() == 1; }));
    const QString label = panel->rows().at(1).label;
    EXPECT_TRUE(spinUntil([&] { return last() == QStringLiteral("list item: ") + label; }, 10000))
        << "a reader last heard " << last().toStdString();
    EXPECT_TRUE(field->hasFocus());
    press(Qt::Key_Escape);

    openEntry();
    auto* page = shownScreen<EntryPage>();
    ASSERT_TRUE(page && page->moreButton());
    IconButton* more = page->moreButton();
    tabInto(more);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return MenuAnchor::openMenu(more) != nullptr; }));
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
                         QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(more)));
    const QString seen = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        const AtspiNode button{app.service, path};
        const QList<AtspiNode> children = bus.children(button);
        const QString lastRole =
            children.isEmpty() ? QStringLiteral("nothing") : bus.roleName(children.constLast());
        const bool expanded = AccessibilityBus::holds(bus.states(button), 10);
        return lastRole + (expanded ? QStringLiteral(", expanded") : QStringLiteral(", collapsed"));
    });
    EXPECT_EQ(seen.toStdString(), "popup menu, expanded");
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !MenuAnchor::openMenu(more); }));
}

// A context menu opened by the keys (Shift+F10, as the Menu key and a right click open it) on a chat in the
// sidebar and on the ask box is in the reader's tree while it is open, as a child of the
// widget it was opened from or of the nearest one above it, read as a popup menu with its current item
// focused.
TEST_F(ScreenReaderLists, AContextMenuIsInTheTreeWithItsCurrentItem) {
    openChat(QStringLiteral("welcome-chat"));
    auto* chat = shownScreen<ChatScreen>();
    ASSERT_TRUE(chat && chat->composer());
    struct Case {
        const char* what;
        std::function<QWidget*()> keysOn;
    };
    const Case cases[] = {
        {"a chat in the sidebar", [&]() -> QWidget* { return rail()->recentList(); }},
        {"the ask box", [&]() -> QWidget* { return chat->composer()->messageField(); }},
    };
    const auto pathOf = [](QObject* object) {
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* from = c.keysOn();
        ASSERT_TRUE(from);
        WalkKeys::tabInto(from);
        QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QPointer<QMenu> menu = openedMenu();
        ASSERT_TRUE(menu) << "no menu";
        // A text field's own menu may start on no item (its first ones unavailable).
        spinUntil([&] { return menu->activeAction() != nullptr; }, 2000);
        const int current = int(menu->actions().indexOf(menu->activeAction()));
        const QString currentName =
            current < 0
                ? QStringLiteral("no item focused")
                : QStringLiteral("menu item: ") +
                      QAccessible::queryAccessibleInterface(menu)->child(current)->text(QAccessible::Name);
        QStringList places;
        for (QWidget* up = menu->parentWidget(); up; up = up->parentWidget())
            places.append(pathOf(up));
        const QString menuPath = pathOf(menu);
        const QString seen = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            QString where = QStringLiteral("in no tree");
            for (const QString& place : places)
                for (const AtspiNode& child : bus.children(AtspiNode{app.service, place}))
                    if (child.path == menuPath)
                        where = QStringLiteral("in the tree");
            const AtspiNode node{app.service, menuPath};
            QString focused = QStringLiteral("no item focused");
            for (const AtspiNode& item : bus.children(node))
                if (bus.hasState(item, 12))
                    focused = bus.roleName(item) + QStringLiteral(": ") + bus.name(item);
            return where + QStringLiteral(", ") + bus.roleName(node) + QStringLiteral(", ") + focused;
        });
        EXPECT_EQ(seen.toStdString(), "in the tree, popup menu, " + currentName.toStdString());
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !menu || !menu->isVisible(); }));
    }
}

// What a press adds shows without words: a task in its list, a person or an event as its form closes, a word
// among the dictionary's chips. A reader hears each one added.
TEST_F(ScreenReaderLists, WhatAPressAddsIsHeard) {
    const auto typeKeys = [](const char* text) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at) << "nothing has the keys";
        for (const char* c = text; *c; ++c)
            QTest::keyClick(at->window()->windowHandle(), *c);
    };
    const auto heard = [&](qsizetype from, const QString& what) {
        const QString words = QStringLiteral("notification: \u201c") + what + QStringLiteral("\u201d added");
        EXPECT_TRUE(spinUntil([&] { return saidSince(from).contains(words); }, 10000))
            << words.toStdString() << " not in: " << saidSince(from).join(" / ").toStdString();
    };
    {
        SCOPED_TRACE("a task");
        auto* tasks = openPlace<TasksScreen>(Place::tasks());
        ASSERT_TRUE(tasks);
        tabInto(tasks->addRow()->titleEdit());
        typeKeys("Call Ana");
        const qsizetype from = saidSoFar();
        press(Qt::Key_Return);
        heard(from, QStringLiteral("Call Ana"));
    }
    {
        SCOPED_TRACE("a person");
        auto* people = openPlace<PeopleScreen>(Place::people());
        ASSERT_TRUE(people);
        tabInto(people->addButton());
        press(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return people->form() && people->form()->isVisible(); }));
        PersonForm* form = people->form();
        ASSERT_TRUE(spinUntil([&] {
            QWidget* at = QApplication::focusWidget();
            return at && form->isAncestorOf(at);
        }));
        typeKeys("Zed Quorn");
        ASSERT_TRUE(spinUntil([&] { return form->edited().name == QLatin1String("Zed Quorn"); }))
            << "the name reads " << form->edited().name.toStdString();
        tabInto(form->saveButton());
        const qsizetype from = saidSoFar();
        press(Qt::Key_Return);
        heard(from, QStringLiteral("Zed Quorn"));
    }
    {
        SCOPED_TRACE("an event");
        auto* calendar = openPlace<CalendarScreen>(Place::calendar());
        ASSERT_TRUE(calendar);
        tabInto(calendar->newButton());
        press(Qt::Key_Return);
        EventForm* form = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            form = calendar->editorDialog() ? window->findChild<EventForm*>() : nullptr;
            return form && form->isVisible() && form->titleField()->isVisible();
        }));
        tabInto(form->titleField()->editor());
        typeKeys("Standup");
        ASSERT_TRUE(spinUntil([&] { return form->draft().title == QLatin1String("Standup"); }))
            << "the title reads " << form->draft().title.toStdString();
        tabInto(form->saveButton());
        const qsizetype from = saidSoFar();
        press(Qt::Key_Return);
        heard(from, QStringLiteral("Standup"));
    }
    {
        SCOPED_TRACE("a dictionary word");
        model().setPlace(Place::settings(QStringLiteral("dictionary")));
        DictionaryTab* tab = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* screen = shownScreen<SettingsScreen>();
                tab = screen ? qobject_cast<DictionaryTab*>(screen->tabView()) : nullptr;
                return tab && tab->isVisible() && tab->wordField()->isVisible();
            },
            10000));
        QTest::qWait(300);
        tabInto(tab->wordField()->editor());
        typeKeys("Olvane");
        const qsizetype from = saidSoFar();
        press(Qt::Key_Return);
        heard(from, QStringLiteral("Olvane"));
    }
}

// A list changed in place under the keys (a task deleted, its deletion undone, a person removed, a chat
// deleted) tells a reader which row has the keys now: the row last spoken is the row with the keys.
TEST_F(ScreenReaderLists, TheRowWithTheKeysIsTheRowLastSpoken) {
    TaskListView* tasks = nullptr;
    TaskRow deleted;
    PeopleScreen* people = nullptr;
    RecentList* recents = rail()->recentList();
    const auto chatOnKeys = [&] {
        const int row = recents->currentRow();
        return row >= 0 ? recents->chats().value(recents->lines().value(row).record).id : QString();
    };
    struct Case {
        const char* what;
        std::function<ListView*()> change;
    };
    const QList<Case> cases{
        {"a task deleted",
         [&]() -> ListView* {
             auto* screen = openPlace<TasksScreen>(Place::tasks());
             EXPECT_TRUE(screen &&
                         spinUntil([&] { return screen->isLoaded() && screen->tasks().size() == 4; }, 10000));
             tasks = screen ? screen->list() : nullptr;
             tabInto(tasks);
             if (HasFatalFailure())
                 return nullptr;
             press(Qt::Key_Home);
             press(Qt::Key_Down);
             EXPECT_TRUE(spinUntil([&] { return tasks->keyboardLine() == 1; }));
             deleted = tasks->rows().value(1);
             press(Qt::Key_Delete);
             EXPECT_TRUE(spinUntil([&] { return !tasks->contains(deleted.id); }, 10000));
             return tasks;
         }},
        {"its deletion undone",
         [&]() -> ListView* {
             ToastRow* toast = nullptr;
             auto* host = window->findChild<ToastHost*>();
             EXPECT_TRUE(host && spinUntil([&] {
                             for (ToastRow* row : host->rows())
                                 if (!row->isLeaving() && row->item().text == "Deleted" &&
                                     row->actionButton())
                                     toast = row;
                             return toast != nullptr;
                         }));
             tabInto(toast ? toast->actionButton() : nullptr);
             if (HasFatalFailure())
                 return nullptr;
             press(Qt::Key_Return);
             EXPECT_TRUE(spinUntil([&] { return tasks->contains(deleted.id); }, 10000));
             EXPECT_TRUE(spinUntil([&] {
                 return tasks->rows().value(tasks->keyboardLine()).id == deleted.id;
             })) << "the keys are not back on the task";
             return tasks;
         }},
        {"a person removed",
         [&]() -> ListView* {
             people = openPlace<PeopleScreen>(Place::people());
             EXPECT_TRUE(people && spinUntil([&] {
                             return people->isLoaded() && people->grid()->people().size() >= 2;
                         }));
             tabInto(people ? people->grid() : nullptr);
             if (HasFatalFailure())
                 return nullptr;
             press(Qt::Key_Home);
             const QString removed = people->grid()->people().value(0).id;
             press(Qt::Key_Return);
             EXPECT_TRUE(spinUntil([&] { return people->form() && people->form()->removeButton(); }));
             tabInto(people->form() ? people->form()->removeButton() : nullptr);
             if (HasFatalFailure())
                 return nullptr;
             press(Qt::Key_Return);
             EXPECT_TRUE(spinUntil(
                 [&] {
                     const QList<PersonRow>& shown = people->grid()->people();
                     return std::none_of(shown.begin(), shown.end(),
                                         [&](const PersonRow& p) { return p.id == removed; });
                 },
                 10000));
             // The dialog gives the keys back to the grid once it has gone.
             waitForNoDialog();
             return people->grid();
         }},
        {"a chat deleted",
         [&]() -> ListView* {
             EXPECT_TRUE(spinUntil([&] { return recents->chats().size() >= 3; }));
             tabInto(recents);
             if (HasFatalFailure())
                 return nullptr;
             // The keys go down to the welcome chat's row; each key is handed on by the window in turn.
             for (int i = 0; i < 6 && chatOnKeys() != "welcome-chat"; ++i) {
                 const int was = recents->currentRow();
                 press(Qt::Key_Down);
                 spinUntil([&] { return recents->currentRow() != was; }, 5000);
             }
             if (chatOnKeys() != "welcome-chat") {
                 ADD_FAILURE() << "the keys are on " << chatOnKeys().toStdString();
                 return nullptr;
             }
             pickFromRowMenu(recents, QStringLiteral("Delete"));
             if (HasFatalFailure())
                 return nullptr;
             EXPECT_TRUE(spinUntil(
                 [&] {
                     const QList<ChatSummary>& chats = recents->chats();
                     return std::none_of(chats.begin(), chats.end(),
                                         [](const ChatSummary& c) { return c.id == "welcome-chat"; });
                 },
                 10000))
                 << "toasts: " << toastTexts().toStdString();
             return recents;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListView* list = c.change();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(list);
        expectRowLastSpoken(list, c.what);
    }
    shootBoth(QStringLiteral("reader-lists"), QStringLiteral("chat-deleted"));
}

// Recent chats read the chat shown as selected, wherever the keys are in the list, and none while no chat
// is open.
TEST_F(ScreenReaderPlaces, RecentChatsSelectTheChatShown) {
    RecentList* recents = rail()->recentList();
    const auto selected = [&] {
        TreeReader reader;
        const QString failure = reader.read();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList names;
        for (const Seen& s : reader.seen())
            if (s.role == QLatin1String("list item") && s.parentName == QLatin1String("Recent chats") &&
                s.has(selectedState))
                names.append(s.name);
        return names;
    };
    const auto only = [](const QStringList& names, const QString& title) {
        return names.size() == 1 && names.constFirst().startsWith(title);
    };
    openChat(QStringLiteral("welcome-chat"));
    QStringList now = selected();
    EXPECT_TRUE(only(now, "What Nolvar can do"))
        << "the chat open; selected: " << now.join(" / ").toStdString();

    // The keys on the chat below, not opened.
    QTest::keyClick(recents, Qt::Key_Shift);
    recents->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return recents->hasFocus(); }));
    QTest::keyClick(recents, Qt::Key_Down);
    now = selected();
    EXPECT_TRUE(only(now, "What Nolvar can do"))
        << "the keys on another chat; selected: " << now.join(" / ").toStdString();

    openPlace<TasksScreen>(Place::tasks());
    now = selected();
    EXPECT_TRUE(now.isEmpty()) << "no chat open; selected: " << now.join(" / ").toStdString();
}

// The palette says what changes while the keys stay in its field: the row the arrows reach, the scope
// Ctrl+Tab and Ctrl+Page Up pick, and "Nothing matches."; typing keeps a reader at the caret, the rows it
// changes told as the list's selection, and a key typed after the arrows brings the reader back there.
TEST_F(ScreenReaderLists, ThePaletteSaysItsRowsScopeAndEmptyResult) {
    SearchPalette* palette = openPalette();
    ASSERT_TRUE(palette);
    ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
    // The search for the words and scope answered: the rows change no more.
    const auto answered = [&](const char* kind) {
        ASSERT_TRUE(spinUntil(
            [&] {
                const JSONArray& results = palette->results();
                return !palette->waiting() && !results.empty() &&
                       std::all_of(results.begin(), results.end(), [&](const JSON& r) {
                           return !kind || r["kind"].text() == QLatin1String(kind);
                       });
            },
            10000));
        ASSERT_FALSE(palette->items().isEmpty());
    };
    const auto heardSince = [&](qsizetype from, const QString& words) {
        EXPECT_TRUE(spinUntil([&] { return saidSince(from).contains(words); }, 10000))
            << words.toStdString() << " not in: " << saidSince(from).join(" / ").toStdString();
    };

    const QString fieldPath =
        QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(palette->field())));
    const auto expectReaderAtCaret = [&](const std::string& what) {
        const auto last = [&] { return reader.lastFocus().value_or(std::pair(QString(), QString())); };
        const auto atCaret = [&] { return last().first == fieldPath; };
        spinUntil(atCaret, 10000);
        settled(last, 5000);
        spinUntil(atCaret, 10000);
        EXPECT_EQ(last().first, fieldPath) << what << ": a reader last heard " << last().second.toStdString();
        EXPECT_TRUE(palette->field()->hasFocus()) << what;
    };
    for (const QString& typed : {QStringLiteral("W"), QStringLiteral("hat")}) {
        QWindow* handle = palette->window()->windowHandle();
        for (const QChar c : typed)
            QTest::keyClick(handle, c.toLatin1());
        answered(nullptr);
        expectReaderAtCaret("typed " + typed.toStdString());
    }
    press(Qt::Key_Down);
    expectRowLastSpoken(palette->list(), "Down from the field");
    QTest::keyClick(palette->window()->windowHandle(), ' ');
    expectReaderAtCaret("typed after Down");
    press(Qt::Key_Backspace);
    answered(nullptr);
    press(Qt::Key_Down);
    expectRowLastSpoken(palette->list(), "Down again");

    qsizetype from = saidSoFar();
    press(Qt::Key_Tab, Qt::ControlModifier);
    heardSince(from, QStringLiteral("notification: Chats"));
    answered("chat");
    expectReaderAtCaret("a scope picked");

    from = saidSoFar();
    press(Qt::Key_PageUp, Qt::ControlModifier);
    heardSince(from, QStringLiteral("notification: All"));

    from = saidSoFar();
    QTest::keyClicks(palette->field(), QStringLiteral("zzqx"));
    heardSince(from, QStringLiteral("notification: Nothing matches."));
    EXPECT_TRUE(palette->items().isEmpty());
    shootBoth(QStringLiteral("reader-palette"), QStringLiteral("nothing-matches"));
}

namespace {

// Presses `key` where the keys are now: in an open popup list, or in the window with the focus.
void pressWhereKeysAre(Qt::Key key) {
    QWidget* at = QApplication::activePopupWidget();
    if (!at)
        at = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
    ASSERT_TRUE(at) << "nothing has the keys";
    QTest::keyClick(at->windowHandle(), key);
}

} // namespace

// A select says its value: Down and Up open its list with the keys on the current choice, the reader hears
// each choice the keys reach, and back on the field after a pick it hears the new value with the field. Its
// focus ring goes round the field's border. Share's "Who can open it".
TEST_F(ScreenReaderPlaces, ASelectSaysItsValueByTheKeys) {
    openChat(QStringLiteral("cards-chat"));
    auto* chat = shownScreen<ChatScreen>();
    ASSERT_TRUE(chat);
    keysInto(chat->thread()->shareButton());
    pressWhereKeysAre(Qt::Key_Return);
    ChatShareForm* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = chat->shareForm()) && form->isVisible() && form->isLoaded(); },
                          10000));
    QTest::qWait(400);
    SelectField* who = form->visibilityField();
    QWidget* face = who->focusProxy();
    ASSERT_TRUE(face);

    ShowingReader reader;
    reader.hearFocus();
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const auto heardThat = [&](const std::function<bool(const QStringList&)>& test, const char* what) {
        EXPECT_TRUE(spinUntil([&] { return test(reader.heard()); }, 10000))
            << what << "; heard: " << reader.heard().join(" / ").toStdString();
    };
    const auto heardAnItem = [&](const QString& label, qsizetype times) {
        heardThat(
            [&](const QStringList& heard) {
                return std::count_if(heard.begin(), heard.end(), [&](const QString& said) {
                           return said.contains(QStringLiteral("menu item: ") + label);
                       }) >= times;
            },
            qPrintable(QStringLiteral("the list's item ") + label));
    };
    const auto lastIsTheField = [&](const QString& value) {
        heardThat(
            [&](const QStringList& heard) {
                return !heard.isEmpty() &&
                       heard.constLast() == QStringLiteral("combo box: Who can open it (%1)").arg(value);
            },
            qPrintable(QStringLiteral("the field with ") + value));
    };

    // The keys come to the field from the next one, so the reader hears them arrive.
    keysInto(form->expiryField()->focusProxy());
    keysInto(face);
    lastIsTheField(QStringLiteral("Only you, signed in"));
    // The ring stands outside the field's border all round, as other controls' rings do.
    ASSERT_TRUE(spinUntil([&] { return FocusRing::shared().target() == face; }));
    auto* ring = window->findChild<QFocusFrame*>(QStringLiteral("nolvar-focus-ring"));
    ASSERT_TRUE(ring && ring->isVisible());
    const QRect box(who->mapToGlobal(QPoint()), who->size());
    const QRect around(ring->mapToGlobal(QPoint()), ring->size());
    EXPECT_TRUE(around.left() < box.left() && around.top() < box.top() && around.right() > box.right() &&
                around.bottom() > box.bottom())
        << "the ring " << around.x() << "," << around.y() << " " << around.width() << "x" << around.height()
        << " around the field " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    shootBoth("screen-reader", "select-ring");
    keysInto(face);

    // The list opens with the keys on the current choice; Down moves on, Return picks, and the field the
    // keys come back to says the new value.
    pressWhereKeysAre(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return MenuAnchor::openMenu(face) != nullptr; }));
    heardAnItem(QStringLiteral("Only you, signed in"), 1);
    pressWhereKeysAre(Qt::Key_Down);
    heardAnItem(QStringLiteral("Anyone with the link"), 1);
    pressWhereKeysAre(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !MenuAnchor::openMenu(face); }));
    EXPECT_EQ(who->value(), QVariant(QStringLiteral("public")));
    lastIsTheField(QStringLiteral("Anyone with the link"));

    // Up and Down on the field open the list on its choice, as a combo box's Alt+Down does; Escape closes
    // it with the value as it was.
    qsizetype times = 1;
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        pressWhereKeysAre(key);
        ASSERT_TRUE(spinUntil([&] { return MenuAnchor::openMenu(face) != nullptr; }))
            << "the keys went to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        heardAnItem(QStringLiteral("Anyone with the link"), ++times);
        pressWhereKeysAre(Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !MenuAnchor::openMenu(face); }));
        EXPECT_EQ(who->value(), QVariant(QStringLiteral("public")));
        EXPECT_TRUE(spinUntil([&] { return face->hasFocus(); }));
        lastIsTheField(QStringLiteral("Anyone with the link"));
    }

    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// The account's time zone select opens as one column within the screen that scrolls, the current zone in
// view; letters typed move the keys to the first zone that starts with them, scrolled into view and heard,
// and the same letter again to the next.
TEST_F(ScreenReaderPlaces, TheTimeZoneSelectScrollsAndTypesAhead) {
    model().setPlace(Place::settings(QStringLiteral("account")));
    AccountTab* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* screen = shownScreen<SettingsScreen>();
            tab = screen ? qobject_cast<AccountTab*>(screen->tabView()) : nullptr;
            return tab && tab->isVisible() && tab->profileCard()->zoneField() &&
                   tab->profileCard()->zoneField()->isVisible();
        },
        10000));
    QTest::qWait(400);
    QWidget* face = tab->profileCard()->zoneField()->select()->focusProxy();
    ASSERT_TRUE(face);

    ShowingReader reader;
    reader.hearFocus();
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    keysInto(face);
    pressWhereKeysAre(Qt::Key_Space);
    QMenu* menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = MenuAnchor::openMenu(face)) && menu->activeAction(); }));
    const QRect screen = menu->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(menu->geometry()))
        << "the list reaches " << menu->geometry().width() << "x" << menu->geometry().height()
        << " past a screen of " << screen.width() << "x" << screen.height();
    const auto inView = [&] {
        QAction* active = menu->activeAction();
        return active && menu->rect().contains(menu->actionGeometry(active));
    };
    EXPECT_TRUE(inView()) << "the current zone is out of view";
    struct Case {
        const char* typed;
        const char* lands;
    };
    for (const Case& c : {Case{"eu", "Europe/"}, Case{"pac", "Pacific/"}, Case{"pp", "Pacific/"}}) {
        SCOPED_TRACE(c.typed);
        QAction* before = menu->activeAction();
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(menu->windowHandle(), *k);
        const auto active = [&] { return menu->activeAction() ? menu->activeAction()->text() : QString(); };
        ASSERT_TRUE(spinUntil([&] {
            return menu->activeAction() != before && active().startsWith(QLatin1String(c.lands));
        })) << "the keys are on "
            << active().toStdString();
        EXPECT_TRUE(inView()) << active().toStdString() << " is out of view";
        const QString label = active();
        EXPECT_TRUE(spinUntil([&] {
            const QStringList heard = reader.heard();
            return !heard.isEmpty() && heard.constLast().contains(QStringLiteral("menu item: ") + label);
        })) << "heard: "
            << reader.heard().join(" / ").toStdString();
        // Apart from the next letters.
        QTest::qWait(1100);
    }
    pressWhereKeysAre(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !MenuAnchor::openMenu(face); }));
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// A day or a time picked from the keys is heard with its new value where the keys come back: the new task's
// "When" after a day picked in its month, the event editor's From clock after a time picked from its list.
TEST_F(ScreenReaderPlaces, APickedDayOrTimeIsHeardWithItsNewValue) {
    ShowingReader reader;
    reader.hearFocus();
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    DayPicker* when = nullptr;
    TimeField* from = nullptr;
    struct Case {
        const char* what;
        // Opens the place; the control that opens the picker and takes the keys back.
        std::function<QWidget*()> open;
        std::function<bool()> isOpen;
        // The step from where it opens to what is picked.
        Qt::Key step;
        // Heard as the keys first come, and as they come back from the pick.
        QString arrives;
        std::function<QString()> picked;
    };
    const QList<Case> cases{
        {"the new task's day",
         [&]() -> QWidget* {
             auto* tasks = openPlace<TasksScreen>(Place::tasks());
             when = tasks ? tasks->addRow()->duePicker() : nullptr;
             return when;
         },
         [&] { return when->isOpen(); }, Qt::Key_Right, QStringLiteral("push button: When ()"),
         [&] {
             EXPECT_EQ(when->value().toStdString(), shiftDayKey(when->today(), 1).toStdString());
             return QStringLiteral("push button: When (Tomorrow)");
         }},
        {"the event's start",
         [&]() -> QWidget* {
             auto* calendar = openPlace<CalendarScreen>(Place::calendar());
             click(calendar->newButton());
             EXPECT_TRUE(spinUntil([&] { return calendar->editor() && calendar->editor()->isVisible(); }));
             from = calendar->editor()->fromField();
             return from->clockButton();
         },
         [&] { return from->isOpen(); }, Qt::Key_Down,
         QStringLiteral("push button: From, pick a time (All day)"),
         [&] {
             EXPECT_FALSE(from->value().isEmpty()) << "no time was picked";
             return QStringLiteral("push button: From, pick a time (%1)").arg(from->value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* control = c.open();
        ASSERT_TRUE(control);
        keysInto(control);
        const auto lastHeard = [&](const QString& words) {
            EXPECT_TRUE(spinUntil(
                [&] {
                    const QStringList heard = reader.heard();
                    return !heard.isEmpty() && heard.constLast() == words;
                },
                10000))
                << words.toStdString()
                << " is not the last heard: " << reader.heard().join(" / ").toStdString();
        };
        lastHeard(c.arrives);
        // Return opens it with the keys inside; one step on, and Return picks.
        pressWhereKeysAre(Qt::Key_Return);
        ASSERT_TRUE(spinUntil(c.isOpen));
        pressWhereKeysAre(c.step);
        pressWhereKeysAre(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !c.isOpen() && control->hasFocus(); }));
        lastHeard(c.picked());
    }
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// A status line is spoken as it shows, as a toast is: a chat answer that fails and shows its error as its
// text, the Brain's receipt of a keep that failed, and the sign-in screen's lines.
TEST_F(ScreenReaderPlaces, AStatusLineIsSpokenAsItShows) {
    ShowingReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const auto heard = [&](const QString& words) {
        EXPECT_TRUE(spinUntil([&] { return reader.said(QStringLiteral("notification: ") + words); }, 20000))
            << words.toStdString() << " not in: " << reader.heard().join(" / ").toStdString();
    };

    {
        SCOPED_TRACE("a failed answer");
        openChat(QStringLiteral("cards-chat"));
        auto* chat = shownScreen<ChatScreen>();
        // The chat went from the service meanwhile: the question is refused.
        ASSERT_TRUE(service->database().exec("DELETE FROM chats WHERE id = 'cards-chat'"));
        keysInto(chat->composer()->messageField());
        QTest::keyClicks(chat->composer()->messageField(), "Add one more");
        pressWhereKeysAre(Qt::Key_Return);
        AnswerView* answer = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                answer = chat->thread()->lastAnswer();
                return answer && answer->message().error && !chat->conversation().busy();
            },
            10000));
        heard(answer->message().text);
    }
    {
        SCOPED_TRACE("a failed keep");
        auto* brain = openPlace<BrainScreen>(Place::brain());
        ASSERT_TRUE(brain);
        ASSERT_TRUE(service->database().exec(
            "CREATE TRIGGER refuse_keeps BEFORE INSERT ON brain BEGIN SELECT RAISE(ABORT, 'full'); END"));
        brain->keep(QStringLiteral("note"),
                    JSON::object({{QStringLiteral("kind"), QStringLiteral("note")},
                                  {QStringLiteral("title"), QStringLiteral("Printers")},
                                  {QStringLiteral("summary"), QStringLiteral("Call the printers")}}));
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto& receipts = brain->keeping().receipts();
                return !receipts.isEmpty() && receipts.constLast().state == QLatin1String("failed");
            },
            10000));
        // The receipt says it where it stands, whatever a toast says as well.
        QWidget* line = brain->receiptViews().constLast()->findChild<Settled*>();
        ASSERT_TRUE(line);
        const QString said = QStringLiteral("notification: ") + brain->keeping().receipts().constLast().error;
        EXPECT_TRUE(spinUntil([&] { return reader.saidBy(line, said); }, 20000))
            << said.toStdString() << " not from the receipt in: " << reader.heard().join(" / ").toStdString();
    }
    {
        SCOPED_TRACE("the sign-in screen");
        ASSERT_TRUE(awaitVoid(model().signOut()));
        SignInScreen* screen = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            screen = window->root()->signInScreen();
            return screen && screen->isVisible();
        }));
        browser.opens = false;
        keysInto(screen->signInButton());
        pressWhereKeysAre(Qt::Key_Return);
        heard(QStringLiteral("No web browser could be opened on this computer."));
        ASSERT_TRUE(spinUntil([&] { return !screen->busy(); }));
        browser.opens = true;
        keysInto(screen->signInButton());
        pressWhereKeysAre(Qt::Key_Return);
        heard(QStringLiteral("Continue in your browser. Nolvar carries on here once you're signed in."));
        ASSERT_TRUE(spinUntil([&] { return screen->busy() && model().sheet().waiting(); }));
        ASSERT_TRUE(model().sheet().deliver(QStringLiteral("tesquaar://auth")));
        heard(QStringLiteral("Signing in didn't go through. Try again."));
    }

    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

// A chat whose cards settled long ago opens without saying every past outcome; a settled card is read by
// what it draws, not as the form of its old action; a card that settles while shown is spoken.
TEST_F(ScreenReaderPlaces, AnOldChatsOutcomesAreReadNotSpoken) {
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                        "('settled-chat', 'personal-local', 'Tasks added', '')"));
    const auto settledCard = [](const char* id, const char* state, const char* receipt) {
        QJsonObject message = cardMessage();
        QJsonObject card = message.value("card").toObject();
        card["id"] = id;
        card["state"] = state;
        card["receipt"] = receipt;
        message["card"] = card;
        return message;
    };
    ASSERT_TRUE(service::chatstore::put(db, "settled-chat", 0,
                                        QJsonObject{{"role", "u"}, {"text", "Make two tasks"}}));
    ASSERT_TRUE(service::chatstore::put(db, "settled-chat", 1, settledCard("k-off", "off", "")));
    ASSERT_TRUE(service::chatstore::put(db, "settled-chat", 2,
                                        settledCard("k-done", "done", "Added to your tasks: Book the room")));

    ShowingReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    openChat(QStringLiteral("settled-chat"));
    // The bus brings what shows in order: once a notice given after the chat showed is heard, anything the
    // chat said as it showed has been heard before it.
    model().toasts().present(QStringLiteral("Copied"));
    EXPECT_TRUE(spinUntil([&] { return reader.said(QStringLiteral("notification: Copied")); }, 20000))
        << reader.heard().join(" / ").toStdString();
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
    for (const QString& said : reader.heard())
        EXPECT_FALSE(said.startsWith(QStringLiteral("notification: Cancelled")) ||
                     said.startsWith(QStringLiteral("notification: Added to your tasks")))
            << said.toStdString();

    ActionCard* cancelled = nullptr;
    for (QWidget* row : shownScreen<ChatScreen>()->thread()->rows())
        if (auto* answer = qobject_cast<AnswerView*>(row);
            answer && answer->card() && answer->card()->state() == QLatin1String("off"))
            cancelled = answer->card();
    ASSERT_TRUE(cancelled);
    keysInto(cancelled);
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_EQ(stop.name, QStringLiteral("Cancelled"));
    EXPECT_NE(stop.role, QStringLiteral("form"));

    // A card that settles while its chat is shown is spoken, the chat making its row again for it.
    openChat(QStringLiteral("cards-chat"));
    const auto shownCard = [&](const char* state) -> ActionCard* {
        for (ActionCard* card : shownScreen<ChatScreen>()->findChildren<ActionCard*>())
            if (card->isVisible() && card->state() == QLatin1String(state))
                return card;
        return nullptr;
    };
    ActionCard* open = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (open = shownCard("open")) && open->confirmButton(); }));
    ShowingReader now;
    const QString nowDeaf = now.start();
    ASSERT_TRUE(nowDeaf.isEmpty()) << nowDeaf.toStdString();
    keysInto(open->confirmButton());
    pressWhereKeysAre(Qt::Key_Return);
    ActionCard* done = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (done = shownCard("done")) != nullptr; }, 10000));
    const QString said =
        QStringLiteral("notification: ") + ActionCard::settledText(done->state(), done->receipt());
    EXPECT_TRUE(spinUntil([&] { return now.said(said); }, 20000))
        << said.toStdString() << " not in: " << now.heard().join(" / ").toStdString();
    now.finish();
}

// An info button's points open from the keys: Space or Return on the button puts the keys on the first
// point, Tab walks the points, each read as its text, and Escape gives the keys back to the button.
TEST(ScreenReader, AnInfoButtonsPointsAreReachedAndReadByTheKeys) {
    // The app's keys: Return presses a button as Space does.
    NolvarStyle::install();
    Connector slack;
    slack.kind = QStringLiteral("slack");
    slack.label = QStringLiteral("Slack");
    slack.connected = true;
    slack.can = {QStringLiteral("Reads the channels you pick"),
                 QStringLiteral("Posts a summary where you ask")};
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* card = new ConnectorCard(slack, nullptr, true);
    row->addWidget(card);
    window.resize(700, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    QApplication::setActiveWindow(&window);
    auto* tip = card->findChild<InfoTip*>();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->accessibleName(), QStringLiteral("What Slack can do"));

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        keysInto(tip);
        pressWhereKeysAre(key);
        ASSERT_TRUE(spinUntil([&] { return tip->isOpen(); }));
        ASSERT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && tip->popover() && tip->popover()->isAncestorOf(focus);
        })) << "the keys stayed on "
            << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        WalkPlan plan;
        plan.root = tip->popover();
        FocusWalk walk;
        const QStringList failures = walk.walk(plan);
        EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
        QStringList points;
        for (const FocusStop& stop : walk.forward) {
            points << stop.name;
            EXPECT_EQ(stop.role, QStringLiteral("label")) << stop.name.toStdString();
        }
        EXPECT_EQ(points, slack.can);
        QTest::keyClick(tip->popover()->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !tip->isOpen(); }));
        EXPECT_TRUE(spinUntil([&] { return tip->hasFocus(); }))
            << "the keys went to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
    }
}

// A row says its title as its name and what it shows beside it as its description: a task its due day,
// owner, project and whether it is done; a person their role and company; a Brain entry its kind, day and
// the summary's first line.
TEST_F(ScreenReaderPlaces, RowsSayTheirTitleThenWhatTheyShow) {
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO tasks (id, workspace, title, owner, due, project) VALUES "
                        "('t-deck', 'personal-local', 'Send the deck', 'Sam', '2030-06-14', 'Launch')"));
    ASSERT_TRUE(db.exec("INSERT INTO people (id, workspace, name, role, company) VALUES "
                        "('p-ada', 'personal-local', 'Ada Lovelace', 'Analyst', 'Engines Ltd')"));
    const auto kept =
        await(API().post("/api/brain", JSON::object({{"kind", "note"},
                                                     {"title", "Launch ideas"},
                                                     {"summary", "A film, a demo.\nThen a list."}})));
    ASSERT_TRUE(kept && kept->ok());
    const QString entry = (**kept)["memory"]["id"].text();
    struct Case {
        const char* place;
        std::function<bool()> open;
        const char* name;
        const char* description;
    };
    const QList<Case> cases{
        {"tasks",
         [&] {
             auto* tasks = openPlace<TasksScreen>(Place::tasks());
             return tasks &&
                    spinUntil([&] { return tasks->isLoaded() && tasks->list()->contains("t-deck"); });
         },
         "Send the deck", "Due Friday 14 June 2030 · Sam · Launch · Open"},
        {"people",
         [&] {
             auto* people = openPlace<PeopleScreen>(Place::people());
             return people &&
                    spinUntil([&] { return people->isLoaded() && !people->grid()->people().isEmpty(); });
         },
         "Ada Lovelace", "Analyst · Engines Ltd"},
        {"brain",
         [&] {
             auto* brain = openPlace<BrainScreen>(Place::brain());
             return brain && spinUntil([&] { return brain->list()->rowRect(entry).has_value(); });
         },
         "Launch ideas", "Note · Today · A film, a demo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_TRUE(c.open());
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList rows;
        for (const Seen& s : reader.shown(QStringLiteral("list item")))
            rows.append(s.name + QStringLiteral(" | ") + s.description);
        EXPECT_TRUE(rows.contains(QString::fromUtf8(c.name) + QStringLiteral(" | ") +
                                  QString::fromUtf8(c.description)))
            << rows.join("\n").toStdString();
    }
}

// An integration card says its state after its name: off, on, slow with its health note.
TEST(ScreenReader, AnIntegrationCardSaysItsState) {
    struct Case {
        const char* kind;
        bool connected;
        const char* health;
        const char* note;
        bool opens;
        const char* description;
    };
    const Case cases[] = {
        {"notion", false, "", "", false, "Off"},
        {"slack", true, "", "", true, "On · Opens its options"},
        {"veskan", true, "Slow", "Replies take a minute.", false, "Slow · Replies take a minute."},
    };
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QList<ConnectorCard*> cards;
    for (const Case& c : cases) {
        Connector connector;
        connector.kind = QString::fromUtf8(c.kind);
        connector.label = connector.kind.at(0).toUpper() + connector.kind.mid(1);
        connector.connected = c.connected;
        connector.health = QString::fromUtf8(c.health);
        connector.healthNote = QString::fromUtf8(c.note);
        cards.append(new ConnectorCard(connector, nullptr, c.opens));
        row->addWidget(cards.constLast());
    }
    window.resize(1200, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    TreeReader reader;
    const QString failure = reader.read();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cases[i].kind);
        const std::optional<Seen> seen = reader.of(cards[i]);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->name.toStdString(), cards[i]->connector().label.toStdString());
        EXPECT_EQ(seen->description.toStdString(), cases[i].description);
    }
}

// A control is read as it is drawn: the welcome's sentence as one text, the séance's "Who is here" chip with
// who is there, the event editor's two clocks by their field, each passkey's Remove by its passkey, the
// Export dialog's switches by their labels.
TEST_F(ScreenReaderPlaces, ControlsAreReadAsTheyAreDrawn) {
    auto& db = service->database();
    ASSERT_TRUE(db.exec("INSERT INTO passkeys (id, account, name, created_at) VALUES "
                        "('pk-1', 'local', 'Work laptop', '2026-01-05T10:00:00Z')"));
    // Past the cookie question, the chat's home greets with the welcome.
    ASSERT_TRUE(db.exec("UPDATE accounts SET analytics = 'yes' WHERE id = 'local'"));
    awaitVoid(model().refresh());
    // What a reader hears of an object: its role and name, and its description after a bar when it has one.
    const auto heard = [](const std::optional<Seen>& seen) {
        if (!seen)
            return QStringLiteral("<not in the tree>");
        const QString said = seen->role + QStringLiteral(": ") + seen->name;
        return seen->description.isEmpty() ? said : said + QStringLiteral(" | ") + seen->description;
    };
    // The shown control under `root` that shows or is named `name`.
    const auto named = [](QWidget* root, const QString& name) -> QAbstractButton* {
        for (auto* button : root->findChildren<QAbstractButton*>())
            if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
                return button;
        return nullptr;
    };
    struct Case {
        const char* place;
        // Opens the place; the objects to read there.
        std::function<QList<QObject*>()> open;
        QStringList said;
    };
    Welcome* welcome = nullptr;
    const QList<Case> cases{
        {"the welcome",
         [&]() -> QList<QObject*> {
             openPlace<ChatScreen>(Place::chat());
             EXPECT_TRUE(spinUntil([&] {
                 welcome = window->findChild<Welcome*>();
                 return welcome && welcome->isVisible();
             }));
             return {welcome ? welcome->findChild<BrandLabel*>() : nullptr};
         },
         {"label: Let's set you up. Tell me what you're working on."}},
        {"séance",
         [&]() -> QList<QObject*> {
             engines->seance().setParticipants(QStringLiteral("Ana, Bo, Cy"));
             auto* seance = openPlace<SeanceScreen>(Place::seance());
             return {seance->whoChip()};
         },
         {"push button: Who is here | Ana, Bo and Cy"}},
        {"the event editor",
         [&]() -> QList<QObject*> {
             auto* calendar = openPlace<CalendarScreen>(Place::calendar());
             click(calendar->newButton());
             EXPECT_TRUE(spinUntil([&] { return calendar->editor() && calendar->editor()->isVisible(); }));
             QList<QObject*> clocks;
             for (TimeField* field : calendar->editor()->findChildren<TimeField*>())
                 clocks.append(field->clockButton());
             return clocks;
         },
         {"push button: From, pick a time | All day", "push button: To, pick a time"}},
        {"passkeys",
         [&]() -> QList<QObject*> {
             auto* settings = openPlace<SettingsScreen>(Place::settings(QStringLiteral("account")));
             QList<QObject*> removes;
             EXPECT_TRUE(spinUntil([&] {
                 removes.clear();
                 for (IconButton* button : settings->findChildren<IconButton*>())
                     if (button->isVisible() && button->icon().name == QLatin1String("trash-2"))
                         removes.append(button);
                 return removes.size() == 2;
             }));
             return removes;
         },
         {"push button: Remove This computer's keyring | Remove This computer's keyring",
          "push button: Remove Work laptop | Remove Work laptop"}},
        {"the Export dialog",
         [&]() -> QList<QObject*> {
             openEntry();
             // The page's actions come with its reply, which a loaded machine brings late.
             QAbstractButton* exportButton = nullptr;
             EXPECT_TRUE(spinUntil([&] {
                 return (exportButton = named(shownScreen<EntryPage>(), QStringLiteral("Export"))) != nullptr;
             }));
             if (!exportButton)
                 return {};
             click(exportButton);
             QList<QObject*> switches;
             EXPECT_TRUE(spinUntil([&] {
                 switches.clear();
                 for (MSwitch* toggle : window->findChildren<MSwitch*>())
                     if (toggle->isVisible())
                         switches.append(toggle);
                 return switches.size() == 2;
             }));
             QTest::qWait(400);
             return switches;
         },
         {"check box: The summary and analysis", "check box: The transcript"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const QList<QObject*> objects = c.open();
        ASSERT_FALSE(objects.isEmpty());
        TreeReader reader;
        const QString failure = reader.read();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList said;
        for (QObject* object : objects)
            said.append(heard(object ? reader.of(object) : std::nullopt));
        said.sort();
        EXPECT_EQ(said.join("\n").toStdString(), c.said.join("\n").toStdString());
    }
    shootBoth(QStringLiteral("screen-reader"), QStringLiteral("export-dialog"));
}

// Hiding the sidebar from the keyboard leaves the keys on the button that shows it again, which a reader
// hears by its new name: the bar's toggle, or in full screen the button floating over the content, as the
// sidebar's own Hide button goes with it.
TEST_F(ScreenReaderPlaces, HidingTheSidebarSaysWhereTheKeysWent) {
    ShowingReader reader;
    reader.ears.state = QStringLiteral("focused");
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    MainView* view = mainView();
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
        view->setFullScreen(fullScreen);
        IconButton* hide = fullScreen ? view->hideButton() : view->toggle();
        IconButton* show = fullScreen ? view->showButton() : view->toggle();
        ASSERT_TRUE(spinUntil([&] { return readyToClick(hide); }));
        // From the keyboard: a key was pressed since the pointer was last used.
        QTest::keyClick(hide, Qt::Key_Shift);
        hide->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return hide->hasFocus(); }));
        // What the reader heard before the press is not what tells where the keys went.
        ASSERT_TRUE(spinUntil([&] { return reader.said(QStringLiteral("push button: Hide the sidebar")); }))
            << "not in: " << reader.spoken.join(" / ").toStdString();
        {
            std::lock_guard guard(reader.lock);
            reader.spoken.clear();
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return !view->side()->isVisible(); }));
        settled([] { return QApplication::focusWidget(); }, 5000);
        EXPECT_EQ(QApplication::focusWidget(), show)
            << "the keys went to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(spinUntil([&] { return reader.said(QStringLiteral("push button: Show the sidebar")); }))
            << "not in: " << reader.spoken.join(" / ").toStdString();
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_EQ(stop.name, "Show the sidebar");
        EXPECT_NE(stop.description, "Hide the sidebar");
        EXPECT_TRUE(stop.has(FocusWalk::focusedState)) << "the reader is not told where the keys are";
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return view->sideShown() == 1; }));
    }
    view->setFullScreen(false);
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}
