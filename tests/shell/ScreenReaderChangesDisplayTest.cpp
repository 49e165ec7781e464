// What a screen reader hears change, read over the accessibility bus (AT-SPI) from another thread as a reader
// reads it: the sidebar's row for the place shown turning selected, a tab list reached by Tab saying its
// chosen tab, the usage measures read as tabs, a dialog saying what it explains, and an entry's settled
// cards not spoken again when the page is made anew.

#include "app/Walk.h"
#include "ask/views/ActionCard.h"
#include "brain/entry/EntryPage.h"
#include "brain/screens/BrainScreen.h"
#include "brain/views/FreeText.h"
#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/Segmented.h"
#include "design/TokenLabel.h"
#include "people/views/TasksScreen.h"
#include "settings/SettingsScreen.h"
#include "shell/PaletteList.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "support/AccessibilityBus.h"
#include "support/MainWindowFixture.h"
#include "support/ReaderThread.h"
#include "usage/MeasurePicker.h"
#include "usage/UsageTab.h"
#include "workspace/LeavePart.h"
#include "workspace/WorkspaceTab.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QHash>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

// The events a reader asked for, as the bus brings them: "kind|value|service|path" for a state that changed,
// "focus|1|service|path" for the focus.
class ChangeEars : public QObject {
    Q_OBJECT
public:
    QStringList heard() {
        std::lock_guard guard(m_lock);
        return m_heard;
    }

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2)
            return;
        std::lock_guard guard(m_lock);
        m_heard.append(arguments[0].toString() + QLatin1Char('|') + QString::number(arguments[1].toInt()) +
                       QLatin1Char('|') + message.service() + QLatin1Char('|') + message.path());
    }
    // Only a description that changed is taken: "description|0|service|path".
    void propertyChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.isEmpty() || arguments[0].toString() != QLatin1String("accessible-description"))
            return;
        std::lock_guard guard(m_lock);
        m_heard.append(QStringLiteral("description|0|") + message.service() + QLatin1Char('|') +
                       message.path());
    }
    void focus(const QDBusMessage& message) {
        std::lock_guard guard(m_lock);
        m_heard.append(QStringLiteral("focus|1|") + message.service() + QLatin1Char('|') + message.path());
    }

private:
    std::mutex m_lock;
    QStringList m_heard;
};

#include "ScreenReaderChangesDisplayTest.moc"

namespace nolvar::test::changes {

namespace {

constexpr quint32 selectedState = 23;

// The bus path of `object`'s accessible.
QString pathOf(QObject* object) {
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    return iface
               ? QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface))
               : QString();
}

// One event as the reader took it: what changed, to what, on which object, and that object read then as
// "role: name".
struct Heard {
    QString kind;
    int value = 0;
    QString path;
    QString words;
};

// A screen reader's thread: it asks for the selected, showing and focus events and reads each object they
// come from as they come, keeping each object's role once read as a reader does, until it is told to stop.
class ChangeReader {
public:
    // Starts listening on a thread of its own; empty once it listens, else why it does not.
    QString start() {
        return m_thread.start(
            [this](AccessibilityBus& bus, const AtspiNode& app) { return listen(bus, app); });
    }
    // Stops it; empty when it went well, else what went wrong.
    QString finish() { return m_thread.finish(); }

    QList<Heard> heard() { return m_heard.all(); }
    qsizetype count() { return m_heard.mark(); }
    // What was heard of `kind` since `from` events, as "role: name" (with "=0" when it turned off).
    QStringList said(const QString& kind, qsizetype from = 0) {
        QStringList out;
        const QList<Heard> all = heard();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].kind == kind)
                out.append(all[i].value ? all[i].words : all[i].words + QStringLiteral(" =0"));
        return out;
    }
    // The object last heard taking the focus, as "role: name".
    QString lastFocus() {
        const QStringList focused = said(QStringLiteral("focus"));
        return focused.isEmpty() ? QString() : focused.constLast();
    }
    // Whether the object at `path` was last heard turning selected (true) or not (false); none when never.
    std::optional<bool> selectedHeard(const QString& path) {
        std::optional<bool> last;
        for (const Heard& h : heard())
            if (h.kind == QLatin1String("selected") && h.path == path)
                last = h.value != 0;
        return last;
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
        if (!bus.registerEvent(QStringLiteral("object:state-changed:selected")) ||
            !bus.registerEvent(QStringLiteral("object:state-changed:showing")) ||
            !bus.registerEvent(QStringLiteral("object:property-change:accessible-description")) ||
            !bus.registerEvent(QStringLiteral("focus:")))
            return QStringLiteral("the registry took no listener");
        // The application has read the new listeners once it answers a call that came after them.
        bus.name(app);
        m_thread.listening();
        qsizetype read = 0;
        QHash<QString, QString> roles;
        while (!m_thread.stopping()) {
            const QStringList events = m_ears.heard();
            for (; read < events.size(); ++read) {
                const QStringList parts = events[read].split(QLatin1Char('|'));
                const QString kind = parts.value(0);
                if (kind != QLatin1String("selected") && kind != QLatin1String("showing") &&
                    kind != QLatin1String("focus") && kind != QLatin1String("description"))
                    continue;
                // Only what starts showing is read of the showing events, as a reader does.
                if (kind == QLatin1String("showing") && parts.value(1) != QLatin1String("1"))
                    continue;
                const AtspiNode node{parts.value(2), parts.value(3)};
                // A reader's AT-SPI library keeps an object's role once read, until the object says its role
                // changed.
                if (!roles.contains(node.path))
                    roles.insert(node.path, bus.roleName(node));
                // A description that changed is read as the reader reads it again: the new words.
                Heard h{kind, parts.value(1).toInt(), node.path,
                        kind == QLatin1String("description")
                            ? bus.description(node)
                            : roles.value(node.path) + QStringLiteral(": ") + bus.name(node)};
                m_heard.append(h);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    ChangeEars m_ears;
    HeardLog<Heard> m_heard;
    // Last, so the thread ends before what it uses.
    ReaderThread m_thread;
};

// The real main window against nolvar-service, the account in a team space.
class ReaderHearsChanges : public WalkWindow {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        workInStudio();
        ASSERT_FALSE(HasFatalFailure());
        startApp();
    }

    template <typename Screen> Screen* openPlace(const Place& place) {
        model().setPlace(place);
        Screen* screen = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (screen = shownScreen<Screen>()) && screen->isVisible(); }, 10000));
        if (screen)
            waitStill(screen);
        return screen;
    }
};

} // namespace

// The sidebar's row of the place shown is heard turning selected, and the row of the place left turning
// unselected: a reader does not keep "Tasks, selected" while Settings shows.
TEST_F(ReaderHearsChanges, TheSidebarsSelectedRowFollowsThePlace) {
    ChangeReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    RailRow* tasks = sidebarRow(QStringLiteral("Tasks"));
    RailRow* settings = rail()->settingsRow();
    ASSERT_TRUE(tasks && settings);
    struct Case {
        const char* what;
        RailRow* click;
        RailRow* left;
    };
    const Case cases[] = {{"to Tasks", tasks, nullptr}, {"to Settings", settings, tasks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(c.click);
        ASSERT_TRUE(spinUntil([&] { return c.click->isActive(); }));
        const QString path = pathOf(c.click);
        EXPECT_TRUE(spinUntil([&] { return reader.selectedHeard(path) == true; }, 10000))
            << "heard: " << reader.said(QStringLiteral("selected")).join(" / ").toStdString();
        if (c.left) {
            const QString leftPath = pathOf(c.left);
            EXPECT_TRUE(spinUntil([&] { return reader.selectedHeard(leftPath) == false; }, 10000))
                << "heard: " << reader.said(QStringLiteral("selected")).join(" / ").toStdString();
        }
    }
    const QString failure = reader.finish();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// A button whose label changes tells readers its description changed with it: a reader that keeps what it
// read hears "Show the sidebar" after the sidebar is hidden, not "Show the sidebar, Hide the sidebar".
TEST_F(ReaderHearsChanges, AButtonsNewLabelIsHeardInItsDescription) {
    ChangeReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    QWidget* toggle = controlNamed(window, QStringLiteral("Hide the sidebar"));
    ASSERT_TRUE(toggle);
    const QString path = pathOf(toggle);
    const auto described = [&](const QString& words) {
        const QList<Heard> all = reader.heard();
        return std::any_of(all.cbegin(), all.cend(), [&](const Heard& h) {
            return h.kind == QLatin1String("description") && h.path == path && h.value == 0 &&
                   h.words == words;
        });
    };
    for (const char* now : {"Show the sidebar", "Hide the sidebar"}) {
        SCOPED_TRACE(now);
        tabInto(toggle);
        press(Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return toggle->accessibleName() == QLatin1String(now); }));
        EXPECT_TRUE(spinUntil([&] { return described(QLatin1String(now)); }, 10000))
            << "heard: " << reader.said(QStringLiteral("description")).join(" / ").toStdString();
    }
    const QString failure = reader.finish();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// A tab list that Tab reaches says its chosen tab: the object a reader last hears take the focus is that
// tab, after the list.
TEST_F(ReaderHearsChanges, ATabListReachedByTabSaysItsChosenTab) {
    ChangeReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
    };
    const QList<Case> cases{
        {"the Brain's kind",
         [&]() -> QWidget* {
             auto* brain = openPlace<BrainScreen>(Place::brain());
             return brain ? brain->kindPicker() : nullptr;
         }},
        {"the Brain's space",
         [&]() -> QWidget* {
             auto* brain = openPlace<BrainScreen>(Place::brain());
             EXPECT_TRUE(brain && spinUntil([&] { return brain->spacePicker() != nullptr; }, 10000));
             return brain ? brain->spacePicker() : nullptr;
         }},
        {"the tasks",
         [&]() -> QWidget* {
             auto* tasks = openPlace<TasksScreen>(Place::tasks());
             return tasks ? tasks->listSwitch() : nullptr;
         }},
        {"the palette's scopes",
         [&]() -> QWidget* {
             window->root()->paletteLayer()->setOpen(true);
             SearchPalette* palette = nullptr;
             EXPECT_TRUE(spinUntil([&] { return (palette = shownChild<SearchPalette>(window)) != nullptr; }));
             if (palette)
                 waitStill(palette);
             return palette ? palette->tabStrip() : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* control = c.open();
        ASSERT_TRUE(control);
        auto* tabs = dynamic_cast<DrawnTabList*>(control);
        ASSERT_TRUE(tabs);
        const QString chosen = QStringLiteral("page tab: ") + tabs->tabLabel(tabs->chosenTab());
        tabInto(control);
        ASSERT_FALSE(HasFatalFailure());
        // Qt tells the list's focus before anything queued after it: the tab told last stays last.
        spinUntil([&] { return reader.lastFocus() == chosen; }, 10000);
        EXPECT_EQ(reader.lastFocus().toStdString(), chosen.toStdString())
            << "took the focus: " << reader.said(QStringLiteral("focus")).join(" / ").toStdString();
        // Away from it, so the next one is reached anew.
        control->clearFocus();
    }
    const QString failure = reader.finish();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// Usage's measures read as the page tabs of a tab list, the measure shown selected, not as check boxes; a
// measure picked is heard turning selected.
TEST_F(ReaderHearsChanges, UsagesMeasuresReadAsTabs) {
    auto* settings = openPlace<SettingsScreen>(Place::settings(QStringLiteral("usage")));
    ASSERT_TRUE(settings);
    usage::UsageTab* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            tab = qobject_cast<usage::UsageTab*>(settings->tabView());
            return tab && tab->picker() && tab->picker()->isVisible();
        },
        10000));
    usage::MeasurePicker* picker = tab->picker();
    const QString pickerPath = pathOf(picker);
    // The picker and its shown children as a reader reads them: "role: name", "(selected)" after a selected
    // one.
    const auto readPicker = [&] {
        QStringList read;
        const QString failure = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            const AtspiNode list{app.service, pickerPath};
            read.append(bus.roleName(list) + QStringLiteral(": ") + bus.name(list));
            for (const AtspiNode& child : bus.children(list)) {
                const QList<quint32> states = bus.states(child);
                if (!AccessibilityBus::holds(states, 25))
                    continue;
                const QString name = bus.name(child).section(QLatin1Char(','), 0, 0);
                read.append(bus.roleName(child) + QStringLiteral(": ") + name +
                            (AccessibilityBus::holds(states, selectedState) ? QStringLiteral(" (selected)")
                                                                            : QString()));
            }
            return QString();
        });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return read.join(QStringLiteral("\n")).toStdString();
    };
    EXPECT_EQ(readPicker(), "page tab list: Measure\npage tab: Tokens (selected)\npage tab: Requests");

    ChangeReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    usage::MeasureButton* requests = picker->button(usage::Measure::calls);
    usage::MeasureButton* tokens = picker->button(usage::Measure::tokens);
    click(requests);
    EXPECT_TRUE(spinUntil([&] { return reader.selectedHeard(pathOf(requests)) == true; }, 10000))
        << "heard: " << reader.said(QStringLiteral("selected")).join(" / ").toStdString();
    EXPECT_TRUE(spinUntil([&] { return reader.selectedHeard(pathOf(tokens)) == false; }, 10000))
        << "heard: " << reader.said(QStringLiteral("selected")).join(" / ").toStdString();
    const QString failure = reader.finish();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(readPicker(), "page tab list: Measure\npage tab: Tokens\npage tab: Requests (selected)");
}

// A dialog says what it explains with its title: the dialog carries it as its description, and it is text a
// reader reaches in the dialog. "Delete for good?" from an entry's menu, About from the Help menu, and
// leaving the workspace from its settings tab.
TEST_F(ReaderHearsChanges, ADialogSaysWhatItExplains) {
    DialogHost* host = DialogHost::of(window->root());
    ASSERT_TRUE(host);
    struct Case {
        const char* title;
        std::function<void()> open;
        const char* explains;
    };
    const QList<Case> cases{
        {"Delete for good?",
         [&] {
             const QString id = QString::fromStdString(query("SELECT id FROM brain ORDER BY id LIMIT 1"));
             ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + id));
             EntryPage* page = nullptr;
             ASSERT_TRUE(spinUntil(
                 [&] {
                     page = shownScreen<EntryPage>();
                     return page && page->isVisible() && page->moreButton() &&
                            readyToClick(page->moreButton());
                 },
                 10000));
             click(page->moreButton());
             pick(openedMenu(), QStringLiteral("Delete"));
         },
         "It leaves the Brain, its share link stops working, and Nolvar forgets it. Archive keeps it out of "
         "the way instead."},
        {"About Nolvar", [&] { window->action(QStringLiteral("about"))->trigger(); },
         "Your assistant for the working day. Version "},
        {"Leave Studio?",
         [&] {
             auto* settings = openPlace<SettingsScreen>(Place::settings(QStringLiteral("workspace")));
             ASSERT_TRUE(settings);
             WorkspaceTab* tab = nullptr;
             ASSERT_TRUE(spinUntil(
                 [&] {
                     tab = qobject_cast<WorkspaceTab*>(settings->tabView());
                     return tab && readyToClick(tab->leavePart()->leaveButton());
                 },
                 10000));
             click(tab->leavePart()->leaveButton());
         },
         "What you kept in your personal space stays yours. An owner can add you back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open();
        ASSERT_FALSE(HasFatalFailure());
        DialogCard* card = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            const auto entries = host->entries();
            card = entries.isEmpty() ? nullptr : qobject_cast<DialogCard*>(entries.last().content.data());
            return card && card->isVisible() && card->titleLabel()->text() == QString::fromUtf8(c.title);
        }));
        waitStill(host);
        const QString hostPath = pathOf(host);
        QString said;
        QStringList texts;
        const QString failure = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
            const AtspiNode dialog{app.service, hostPath};
            said = bus.roleName(dialog) + QStringLiteral(": ") + bus.name(dialog) + QStringLiteral(" | ") +
                   bus.description(dialog);
            // Every text shown in the dialog.
            QList<AtspiNode> walk{dialog};
            for (int i = 0; i < walk.size() && i < 400; ++i) {
                const AtspiNode node = walk[i];
                if (i > 0 && !AccessibilityBus::holds(bus.states(node), 25))
                    continue;
                if (bus.roleName(node) == QLatin1String("label"))
                    texts.append(bus.name(node));
                walk.append(bus.children(node));
            }
            return QString();
        });
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QString explains = QString::fromUtf8(c.explains);
        EXPECT_TRUE(said.startsWith(QStringLiteral("dialog: ") + QString::fromUtf8(c.title) +
                                    QStringLiteral(" | ") + explains))
            << said.toStdString();
        const QString joined = texts.join(QLatin1Char(' '));
        EXPECT_TRUE(joined.contains(explains)) << "the texts read: " << texts.join(" / ").toStdString();
        // Escape closes it, as a person leaves it.
        press(Qt::Key_Escape);
        waitForNoDialog();
    }
}

// Saving an entry's title or day makes its page anew: the follow-up cards that settled before ("Cancelled",
// "Undone") move into it and are not spoken again; only an outcome that comes now is.
TEST_F(ReaderHearsChanges, AnEntrysOldOutcomesAreNotSpokenAgainWhenItIsSaved) {
    auto& db = service->database();
    ASSERT_TRUE(
        db.exec("INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, workspace_id) "
                "VALUES ('m-sync', 'Launch sync', '', 'meeting', '2026-03-02', '', "
                "'We set the launch plan.', 'personal-local')"));
    ASSERT_TRUE(db.exec("INSERT INTO brain_points (memory_id, position, kind, text, owner) VALUES "
                        "('m-sync', 0, 'action', 'Send the deck', ''), "
                        "('m-sync', 1, 'action', 'Book the studio', '')"));
    auto* page = openPlace<EntryPage>(Place::entry(QStringLiteral("m-sync")));
    ASSERT_TRUE(page);
    const auto cardsButton = [&]() -> MButton* {
        for (MButton* button : page->findChildren<MButton*>())
            if (button->isVisible() && button->text() == "Turn into tasks and contacts")
                return button;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return page->model()->loaded() && cardsButton(); }, 10000));
    click(cardsButton());
    ASSERT_TRUE(spinUntil([&] { return page->followUpCards().size() == 2; }, 10000));
    waitStill(page);

    ChangeReader reader;
    const QString deaf = reader.start();
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();
    const auto heard = [&](const QString& words, qsizetype from) {
        return spinUntil([&] { return reader.said(QStringLiteral("showing"), from).contains(words); }, 20000);
    };
    // One card cancelled, the other added and undone, each spoken as it settles.
    const auto card = [&](int index) { return page->followUpCards().value(index); };
    ASSERT_TRUE(spinUntil(
        [&] { return card(0) && card(0)->cancelButton() && readyToClick(card(0)->cancelButton()); }));
    click(card(0)->cancelButton());
    EXPECT_TRUE(heard(QStringLiteral("notification: Cancelled"), 0))
        << reader.said(QStringLiteral("showing")).join(" / ").toStdString();
    ASSERT_TRUE(spinUntil(
        [&] { return card(1) && card(1)->confirmButton() && readyToClick(card(1)->confirmButton()); }));
    click(card(1)->confirmButton());
    ASSERT_TRUE(
        spinUntil([&] { return card(1)->undoButton() && readyToClick(card(1)->undoButton()); }, 10000));
    click(card(1)->undoButton());
    EXPECT_TRUE(heard(QStringLiteral("notification: Undone"), 0))
        << reader.said(QStringLiteral("showing")).join(" / ").toStdString();
    waitStill(page);

    struct Case {
        const char* what;
        std::function<void()> save;
        std::function<bool()> saved;
    };
    const Case cases[] = {
        {"the title saved",
         [&] {
             FreeText* title = page->titleText();
             ASSERT_TRUE(title);
             title->beginEditing();
             ASSERT_TRUE(spinUntil([&] { return title->isEditing() && QApplication::focusWidget(); }));
             press(Qt::Key_A, Qt::ControlModifier);
             for (const char letter : std::string("Launch sync, week 2"))
                 QTest::keyClick(window->windowHandle(), letter);
             press(Qt::Key_Return);
         },
         [&] { return page->model()->memory().title == QLatin1String("Launch sync, week 2"); }},
        {"the day saved",
         [&] { page->model()->saveMeetingDate(QStringLiteral("2026-03-03"), QStringLiteral("2026-03-02")); },
         [&] { return page->model()->memory().meetingDate == QLatin1String("2026-03-03"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype from = reader.count();
        const QList<ActionCard*> before = page->followUpCards();
        c.save();
        // The page is made anew, the cards moved into it.
        ASSERT_TRUE(spinUntil(
            [&] {
                const QList<ActionCard*> now = page->followUpCards();
                return c.saved() && page->model()->busy().isEmpty() && now == before &&
                       std::all_of(now.begin(), now.end(),
                                   [](ActionCard* card) { return card->isVisible(); });
            },
            10000));
        waitStill(page);
        // The bus brings what shows in order: once a notice given after the save is heard, whatever the new
        // page said as it showed has been heard before it.
        model().toasts().present(QStringLiteral("Saved %1").arg(c.what));
        EXPECT_TRUE(heard(QStringLiteral("notification: Saved %1").arg(c.what), from));
        const QStringList said = reader.said(QStringLiteral("showing"), from);
        for (const QString& words : said)
            EXPECT_FALSE(words == QLatin1String("notification: Cancelled") ||
                         words == QLatin1String("notification: Undone"))
                << words.toStdString() << " in: " << said.join(" / ").toStdString();
    }
    const QString failure = reader.finish();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

} // namespace nolvar::test::changes
