// What a screen reader is told of what happened, read over the accessibility bus (AT-SPI) from another thread
// as a reader reads it while keys go in through the window: an answer coming and done, the "@" list's
// suggestion and the box it gives back, labels set again unchanged not told again, a word removed, a note
// kept in the Brain, a calendar switch waiting for its change, and a button busy with its press.

#include "app/Walk.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MenuPanel.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/views/ReceiptView.h"
#include "brain/screens/BrainScreen.h"
#include "design/RailRow.h"
#include "design/Spoken.h"
#include "integrations/CalendarList.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "settings/SettingsScreen.h"
#include "support/AccessibilityBus.h"
#include "support/ReaderThread.h"
#include "workspace/DictionaryTab.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoroTimer>
#include <QDBusMessage>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>

using namespace nolvar;
using namespace nolvar::test;

// The events a reader asked for, as the bus brings them: "showing|service|path" for what starts showing,
// "focus|service|path" for the focus, "name|service|path" for a name or description said to change.
class OutcomeEars : public QObject {
    Q_OBJECT
public:
    QStringList heard() {
        std::lock_guard guard(m_lock);
        return m_heard;
    }

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == QLatin1String("showing") &&
            arguments[1].toInt() == 1)
            add(QStringLiteral("showing"), message);
    }
    void focus(const QDBusMessage& message) { add(QStringLiteral("focus"), message); }
    void propertyChanged(const QDBusMessage& message) {
        const QString property = message.arguments().value(0).toString();
        if (property == QLatin1String("accessible-name") ||
            property == QLatin1String("accessible-description"))
            add(QStringLiteral("name"), message);
    }

private:
    void add(const QString& kind, const QDBusMessage& message) {
        std::lock_guard guard(m_lock);
        m_heard.append(kind + QLatin1Char('|') + message.service() + QLatin1Char('|') + message.path());
    }

    std::mutex m_lock;
    QStringList m_heard;
};

#include "ReaderHearsOutcomesDisplayTest.moc"

namespace nolvar::test::outcomes {

namespace {

QString pathOf(QObject* object) {
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    return iface
               ? QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface))
               : QString();
}

// One event as a reader took it: its kind, the object's path, and the object read then as "role: name".
struct Heard {
    QString kind;
    QString path;
    QString words;
};

// A screen reader's thread: it hears what shows, what takes the focus and what says its name changed, and
// reads each object as it comes.
class OutcomeReader {
public:
    QString start() {
        return m_thread.start(
            [this](AccessibilityBus& bus, const AtspiNode& app) { return listen(bus, app); });
    }
    QString finish() { return m_thread.finish(); }

    qsizetype mark() { return m_heard.mark(); }
    // The words of `kind` heard since `from`.
    QStringList said(const QString& kind, qsizetype from = 0) {
        QStringList out;
        const QList<Heard> all = m_heard.all();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].kind == kind)
                out.append(all[i].words);
        return out;
    }
    bool hears(const QString& kind, const QString& words, qsizetype from = 0, int limitMs = 20000) {
        return spinUntil([&] { return said(kind, from).contains(words); }, limitMs);
    }
    QString lastFocus() {
        const QStringList focused = said(QStringLiteral("focus"));
        return focused.isEmpty() ? QString() : focused.constLast();
    }
    // How often the object at `path` said its name or description changed since `from`.
    int renamed(const QString& path, qsizetype from) {
        int count = 0;
        const QList<Heard> all = m_heard.all();
        for (qsizetype i = from; i < all.size(); ++i)
            count += all[i].kind == QLatin1String("name") && all[i].path == path ? 1 : 0;
        return count;
    }

private:
    QString listen(AccessibilityBus& bus, const AtspiNode& app) {
        if (!bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                        &m_ears, SLOT(stateChanged(QDBusMessage))) ||
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"),
                        &m_ears, SLOT(propertyChanged(QDBusMessage))) ||
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), &m_ears,
                        SLOT(focus(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        if (!bus.registerEvent(QStringLiteral("object:state-changed:showing")) ||
            !bus.registerEvent(QStringLiteral("object:property-change")) ||
            !bus.registerEvent(QStringLiteral("focus:")))
            return QStringLiteral("the registry took no listener");
        bus.name(app);
        m_thread.listening();
        qsizetype read = 0;
        while (!m_thread.stopping()) {
            const QStringList events = m_ears.heard();
            for (; read < events.size(); ++read) {
                const QStringList parts = events[read].split(QLatin1Char('|'));
                const AtspiNode node{parts.value(1), parts.value(2)};
                const QString words = parts.value(0) == QLatin1String("name")
                                          ? QString()
                                          : bus.roleName(node) + QStringLiteral(": ") + bus.name(node);
                m_heard.append({parts.value(0), node.path, words});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    OutcomeEars m_ears;
    HeardLog<Heard> m_heard;
    // Last, so the thread ends before what it uses.
    ReaderThread m_thread;
};

// The real main window against nolvar-service, a reader listening from the start.
class ReaderHearsOutcomes : public WalkWindow {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        startApp();
        ASSERT_FALSE(HasFatalFailure());
        const QString deaf = reader.start();
        ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    }
    void TearDown() override {
        const QString failure = reader.finish();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        WalkWindow::TearDown();
    }

    template <typename Screen> Screen* openPlace(const Place& place) {
        goLeavingEdits(place);
        Screen* screen = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (screen = shownScreen<Screen>()) && screen->isVisible(); }, 10000));
        if (screen)
            waitStill(screen);
        return screen;
    }
    // A new chat's ask box, with the keys.
    Composer* askBox() {
        auto* chat = openPlace<ChatScreen>(Place::chat());
        EXPECT_TRUE(chat && chat->composer());
        if (!chat || !chat->composer())
            return nullptr;
        tabInto(chat->composer()->messageField());
        return chat->composer();
    }
    static void typeKeys(const char* text) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at) << "nothing has the keys";
        for (const char* c = text; *c; ++c)
            QTest::keyClick(at->window()->windowHandle(), *c);
    }

    OutcomeReader reader;
};

} // namespace

// An answer is heard as it starts coming and as it is done, as notifications: the keys stay in the ask box.
TEST_F(ReaderHearsOutcomes, AnAnswerIsHeardComingAndDone) {
    Composer* box = askBox();
    ASSERT_TRUE(box);
    typeKeys("What is on today");
    const qsizetype from = reader.mark();
    press(Qt::Key_Return);
    auto* chat = shownScreen<ChatScreen>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([&] { return chat->conversation().busy(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !chat->conversation().busy(); }, 30000));
    for (const char* words : {"notification: Nolvar is answering", "notification: Answer complete"})
        EXPECT_TRUE(reader.hears(QStringLiteral("showing"), QString::fromUtf8(words), from))
            << words << " not in: " << reader.said(QStringLiteral("showing"), from).join(" / ").toStdString();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && chat->composer() && chat->composer()->isAncestorOf(focus))
        << "the keys left the ask box";
}

// The "@" list says its current suggestion as it opens; Escape closes it and a reader is back in the box.
TEST_F(ReaderHearsOutcomes, TheSubjectListSaysItsSuggestionAndGivesBackTheBox) {
    Composer* box = askBox();
    ASSERT_TRUE(box);
    QWidget* field = box->messageField();
    const QString fieldWords = QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    typeKeys("@");
    MenuPanel* panel = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            panel = window->findChild<MenuPanel*>();
            return panel && panel->isVisible() && panel->rowCount() > 0;
        },
        10000));
    const QString suggestion = QStringLiteral("list item: ") + panel->rows().at(panel->lit()).label;
    EXPECT_TRUE(spinUntil([&] { return reader.lastFocus() == suggestion; }, 10000))
        << "a reader last heard " << reader.lastFocus().toStdString() << ", not " << suggestion.toStdString();
    EXPECT_TRUE(field->hasFocus());
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(
        spinUntil([&] { return reader.lastFocus().endsWith(QStringLiteral(": ") + fieldWords); }, 10000))
        << "a reader last heard " << reader.lastFocus().toStdString() << ", not the box";
}

// A control whose label is set again unchanged tells a reader nothing: typing in the ask box leaves Send and
// Dictate as they were heard, and a sidebar row named again by its timer says nothing.
TEST_F(ReaderHearsOutcomes, ALabelSetAgainUnchangedIsNotToldAgain) {
    Composer* box = askBox();
    ASSERT_TRUE(box);
    // The first letter turns Send on; what follows changes nothing a reader hears.
    typeKeys("P");
    ASSERT_TRUE(spinUntil([&] { return box->sendButton()->isEnabled(); }));
    QTest::qWait(300);
    const qsizetype from = reader.mark();
    typeKeys("lan the week");
    // A sidebar row's label set again as a running séance's row sets it each second.
    RailRow* row = sidebarRow(QStringLiteral("Tasks"));
    ASSERT_TRUE(row);
    for (int tick = 0; tick < 3; ++tick)
        row->setLabel(row->label());
    QTest::qWait(1000);
    struct Case {
        const char* what;
        QWidget* control;
    };
    const Case cases[] = {
        {"Send", box->sendButton()}, {"Dictate", box->dictateButton()}, {"a sidebar row", row}};
    for (const Case& c : cases)
        EXPECT_EQ(reader.renamed(pathOf(c.control), from), 0) << c.what << " said its name changed";
}

// A word removed from the dictionary is heard going.
TEST_F(ReaderHearsOutcomes, ARemovedWordIsHeard) {
    auto* screen = openPlace<SettingsScreen>(Place::settings(QStringLiteral("dictionary")));
    ASSERT_TRUE(screen);
    DictionaryTab* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            tab = qobject_cast<DictionaryTab*>(screen->tabView());
            return tab && tab->isVisible() && tab->wordField()->isVisible();
        },
        10000));
    tabInto(tab->wordField()->editor());
    typeKeys("Olvane");
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return tab->wordRemovers().size() == 1; }, 10000));
    tabInto(tab->wordRemovers().constFirst());
    const qsizetype from = reader.mark();
    press(Qt::Key_Return);
    const QString words = QStringLiteral("notification: ") + removedWords(QStringLiteral("Olvane"));
    EXPECT_TRUE(reader.hears(QStringLiteral("showing"), words, from))
        << words.toStdString()
        << " not in: " << reader.said(QStringLiteral("showing"), from).join(" / ").toStdString();
}

// A note kept from the Brain is heard as it is kept and once it is.
TEST_F(ReaderHearsOutcomes, ANoteKeptInTheBrainIsHeard) {
    auto* brain = openPlace<BrainScreen>(Place::brain());
    ASSERT_TRUE(brain);
    // The keep is held until the reader heard it begin.
    service->faults().add(service::Fault{"POST", "/api/brain", service::Fault::Kind::late, 500, {}, -1, 1});
    brain->showComposer(QStringLiteral("note"));
    ASSERT_TRUE(spinUntil([&] { return brain->composer() && brain->composer()->textField()->hasFocus(); }));
    typeKeys("Call the venue");
    const qsizetype from = reader.mark();
    press(Qt::Key_Return, Qt::ControlModifier);
    const QString keeping = QStringLiteral("notification: Keeping the note");
    EXPECT_TRUE(reader.hears(QStringLiteral("showing"), keeping, from))
        << "not in: " << reader.said(QStringLiteral("showing"), from).join(" / ").toStdString();
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    service->faults().release();
    ReceiptView* line = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            const QList<ReceiptView*> views = brain->receiptViews();
            line = views.isEmpty() ? nullptr : views.constLast();
            return line && line->line().tone == Settled::Tone::done;
        },
        20000));
    const QString kept = QStringLiteral("notification: ") + line->line().text;
    EXPECT_TRUE(reader.hears(QStringLiteral("showing"), kept, from))
        << kept.toStdString()
        << " not in: " << reader.said(QStringLiteral("showing"), from).join(" / ").toStdString();
}

// A calendar switch pressed reads what was asked while the change waits, and says it waits; refused, it reads
// as it was.
TEST_F(ReaderHearsOutcomes, ACalendarSwitchReadsWhatWasAskedWhileItWaits) {
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    bool waiting = false;
    bool answered = false;
    // The change is held until the test lets it go.
    const auto hold = [](bool* waiting, bool* answered) -> QCoro::Task<> {
        *waiting = true;
        while (!*answered) {
            auto tick = QCoro::sleepFor(std::chrono::milliseconds(20));
            co_await std::move(tick);
        }
        *waiting = false;
    };
    auto* list = new CalendarList(
        JSON::parse(QByteArray(R"({"kind":"google","calendars":[{"id":"w","name":"Work","on":true}]})")),
        [&](const JSON&, const JSON&, bool) { return hold(&waiting, &answered); });
    layout->addWidget(list);
    holder.resize(400, 120);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, patientMs));
    activateOther(holder);
    auto* toggle = list->findChild<QAbstractButton*>();
    ASSERT_TRUE(toggle);
    tabInto(toggle);
    press(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return waiting; }));
    const QString path = pathOf(toggle);
    const auto read = [&] {
        return onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            const AtspiNode node{app.service, path};
            return (AccessibilityBus::holds(bus.states(node), 4) ? QStringLiteral("checked")
                                                                 : QStringLiteral("not checked")) +
                   QStringLiteral(", ") + bus.description(node);
        });
    };
    EXPECT_EQ(read().toStdString(), "not checked, Turning off");
    answered = true;
    ASSERT_TRUE(spinUntil([&] { return !waiting; }));
    ASSERT_TRUE(spinUntil([&] { return toggle->isChecked(); }));
    EXPECT_EQ(read().toStdString(), "checked, ");
}

// A button busy with its press is heard busy while the service has not answered, and no longer once it has.
TEST_F(ReaderHearsOutcomes, AButtonWaitingForItsPressIsHeardBusy) {
    auto* tasks = openPlace<TasksScreen>(Place::tasks());
    ASSERT_TRUE(tasks);
    tabInto(tasks->addRow()->titleEdit());
    typeKeys("Water the plants");
    QAbstractButton* add = nullptr;
    for (auto* button : tasks->addRow()->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Add"))
            add = button;
    ASSERT_TRUE(add && add->text() == QStringLiteral("Add"));
    const QString path = pathOf(add);
    // ATSPI_STATE_BUSY.
    const auto busy = [&] {
        return onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
                   return AccessibilityBus::holds(bus.states(AtspiNode{app.service, path}), 3)
                              ? QStringLiteral("busy")
                              : QStringLiteral("not busy");
               }) == QLatin1String("busy");
    };
    EXPECT_FALSE(busy());
    service->faults().add(service::Fault{"POST", "/api/tasks", service::Fault::Kind::late, 500, {}, -1, 1});
    tabInto(add);
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    EXPECT_TRUE(spinUntil(busy, 5000)) << "the pressed Add is not heard busy";
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return tasks->addRow()->title().isEmpty(); }, 10000));
    EXPECT_TRUE(spinUntil([&] { return !busy(); }, 5000)) << "Add is still heard busy once added";
}

} // namespace nolvar::test::outcomes
