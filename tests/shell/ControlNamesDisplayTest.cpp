// Controls as a screen reader meets them: the account tab's fields and selects, a device select, the
// palette's search field, the entry page's rows and the event editor's fields, read over the accessibility
// bus (AT-SPI) from another thread. The control that takes the focus carries the name, not a panel around it
// or a label inside it.

#include "ask/composer/LimitsRing.h"
#include "ask/views/ActionCard.h"
#include "brain/entry/EntryPage.h"
#include "calendar/EventForm.h"
#include "client/Card.h"
#include "client/JSON.h"
#include "design/FocusRing.h"
#include "design/MButton.h"
#include "design/MenuKeys.h"
#include "design/RowSurface.h"
#include "design/Segmented.h"
#include "design/SelectField.h"
#include "design/ShareLink.h"
#include "integrations/ConnectorCard.h"
#include "people/views/TaskListView.h"
#include "settings/ProfileCard.h"
#include "shell/AccountRow.h"
#include "shell/PaletteList.h"
#include "shell/SearchPalette.h"
#include "shell/Theme.h"
#include "shell/WorkspaceSwitch.h"

#include "ShellFixture.h"
#include "support/AccessibilityBus.h"
#include "support/Await.h"
#include "support/FocusWalk.h"
#include "support/ManualScheduler.h"
#include "support/ReaderThread.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Every named object of the application with its role, as a reader walking the tree finds them.
struct Reader {
    std::mutex lock;
    QMultiMap<QString, QString> rolesByName;
    // Whether each named button or page tab reads as selected.
    QMap<QString, bool> selectedButtons;
    // Whether each named menu item reads as checked.
    QMap<QString, bool> checkedItems;
    // Pressed once the tree is read: the first object of that name and role, and whether its press ran.
    QString pressName;
    QString pressRole;
    bool pressed = false;

    // Reads the tree, then presses what it is told to.
    QString read(AccessibilityBus& bus, const AtspiNode& app) {
        walk(bus, app, 0);
        if (toPress) {
            const bool ran = bus.doAction(*toPress, 0);
            std::lock_guard guard(lock);
            pressed = ran;
        }
        return QString();
    }
    void walk(AccessibilityBus& bus, const AtspiNode& node, int depth) {
        if (depth > 40)
            return;
        const QString name = bus.name(node);
        if (!name.isEmpty()) {
            const QString role = bus.roleName(node);
            const bool tab = role == QLatin1String("push button") || role == QLatin1String("page tab");
            const bool selected = tab && bus.hasState(node, 23);
            const QList<quint32> states =
                role.contains(QLatin1String("menu item")) ? bus.states(node) : QList<quint32>();
            std::lock_guard guard(lock);
            rolesByName.insert(name, role);
            if (tab)
                selectedButtons.insert(name, selected);
            // AT-SPI's checked state (4).
            if (!states.isEmpty())
                checkedItems.insert(name, states[0] >> 4 & 1u);
            if (!toPress && !pressName.isEmpty() && name == pressName && role == pressRole)
                toPress = node;
        }
        for (const AtspiNode& child : bus.children(node))
            walk(bus, child, depth + 1);
    }

private:
    std::optional<AtspiNode> toPress;
};

// Reads the whole tree on another thread while this one serves the bus; empty when it could, else why not.
QString readTree(Reader& reader) {
    return onBus([&](AccessibilityBus& bus, const AtspiNode& app) { return reader.read(bus, app); }, 120000);
}

// The device tab's language select, as it is made there.
SelectField* languageField() {
    auto* language = new SelectField(
        {{QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("fr"), QStringLiteral("French")}},
        QStringLiteral("en"));
    language->setAccessibleName(QStringLiteral("Language"));
    return language;
}

class ControlNames : public ShellFixture {
protected:
    // The search palette on screen with the keys in its field, over three results or more.
    std::unique_ptr<SearchPalette> shownPalette() {
        signInAs();
        auto palette = std::make_unique<SearchPalette>(*model);
        palette->show();
        QApplication::setActiveWindow(palette.get());
        palette->field()->setFocus();
        EXPECT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        EXPECT_GE(palette->items().size(), 3);
        return palette;
    }
};

} // namespace

// What a screen reader hears of the focus: the objects the applications say took it ("focus:", and
// "object:state-changed:focused" turning on), in the order the bus brings them to this object's thread.
class FocusEars : public QObject {
    Q_OBJECT
public:
    QList<AtspiNode> heard() {
        std::lock_guard guard(m_lock);
        return m_heard;
    }

public slots:
    void focus(const QDBusMessage& message) { record(message); }
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == QLatin1String("focused") &&
            arguments[1].toInt() == 1)
            record(message);
    }

private:
    void record(const QDBusMessage& message) {
        std::lock_guard guard(m_lock);
        m_heard.append({message.service(), message.path()});
    }

    std::mutex m_lock;
    QList<AtspiNode> m_heard;
};

namespace {

// A screen reader's thread: it asks for focus events, tells when the application sends them, and then
// names each object the ears heard take the focus, until it is told to stop.
struct FocusReader {
    FocusEars* ears = nullptr;
    HeardLog<QString> names;
    // Last, so the thread ends before what it uses.
    ReaderThread thread;

    QString listenAndName(AccessibilityBus& bus, const AtspiNode& app) {
        if (!bus.listen(QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), ears,
                        SLOT(focus(QDBusMessage))) ||
            !bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), ears,
                        SLOT(stateChanged(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        if (!bus.registerEvent(QStringLiteral("focus:")) ||
            !bus.registerEvent(QStringLiteral("object:state-changed:focused")))
            return QStringLiteral("the registry took no listener");
        // The application has read the new listeners once it answers a call that came after them.
        bus.name(app);
        thread.listening();
        qsizetype named = 0;
        while (!thread.stopping()) {
            const QList<AtspiNode> heard = ears->heard();
            for (; named < heard.size(); ++named)
                names.append(bus.name(heard[named]));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    bool heardName(const QString& name) { return names.all().contains(name); }

    // Listens on a thread of its own until finish(); empty once it listens, else why it does not.
    QString start(FocusEars* on) {
        ears = on;
        return thread.start(
            [this](AccessibilityBus& bus, const AtspiNode& app) { return listenAndName(bus, app); });
    }
    void finish() { thread.finish(); }
    QString failure() { return thread.failure(); }
};

} // namespace

TEST_F(ControlNames, TheControlThatTakesTheFocusCarriesTheName) {
    signInAs();
    service.on("GET", "/api/settings",
               standin::Reply::json(
                   200, R"({"settings":{"timezone":"Europe/Paris","timezoneAuto":false},"can_edit":true})"));
    service.on("GET", "/api/brain/:id",
               standin::Reply::json(
                   200, R"({"memory":{"kind":"note","title":"Launch"},"can_write":true,)"
                        R"("related":[{"id":"r1","title":"Budget review","meeting_date":"2026-03-01"}]})"));
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* profile = new ProfileCard(*model);
    row->addWidget(profile);
    SelectField* language = languageField();
    row->addWidget(language);
    auto* palette = new SearchPalette(*model);
    row->addWidget(palette);
    auto* entry = new EntryPage(*model, QStringLiteral("e1"), std::make_shared<ManualScheduler>());
    row->addWidget(entry);
    // A form whose fields are named by their labels alone.
    row->addWidget(
        new EventForm(*model, JSON::parse(QByteArray("{}")), JSON(), {model.get(), [] {}, {}, [] {}}));
    window.resize(2300, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    ASSERT_TRUE(spinUntil([&] { return profile->isLoaded(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return entry->relatedRows().size() == 1; }, 10000));
    language->setValue(QStringLiteral("fr"));
    QCoreApplication::processEvents();

    Reader reader;
    const QString failure = readTree(reader);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // A panel or a label with the name is not enough: the reader lands on the field or the button.
    const QStringList notControls{"filler", "panel", "label", "unknown", ""};
    for (const char* name : {"Name", "Pronouns", "What you do", "Time zone", "Language", "Search",
                             "Budget review", "Day", "Where"}) {
        const QStringList roles = reader.rolesByName.values(QString::fromUtf8(name));
        const bool onAControl = std::any_of(roles.begin(), roles.end(),
                                            [&](const QString& role) { return !notControls.contains(role); });
        EXPECT_TRUE(onAControl) << name << " is on: " << roles.join(", ").toStdString();
    }
}

// A connector card that opens its options is a button to a reader, and its press opens them; a card that
// opens nothing is not one.
TEST_F(ControlNames, ACardThatOpensItsOptionsIsAButton) {
    Connector slack;
    slack.kind = QStringLiteral("slack");
    slack.label = QStringLiteral("Slack");
    slack.connected = true;
    Connector notion;
    notion.kind = QStringLiteral("notion");
    notion.label = QStringLiteral("Notion");
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* opening = new ConnectorCard(slack, nullptr, true);
    row->addWidget(opening);
    row->addWidget(new ConnectorCard(notion));
    int opened = 0;
    QObject::connect(opening, &ConnectorCard::openRequested, &window, [&](const Connector& c) {
        EXPECT_EQ(c.kind, QStringLiteral("slack"));
        ++opened;
    });
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Reader reader;
    reader.pressName = QStringLiteral("Slack");
    reader.pressRole = QStringLiteral("push button");
    const QString failure = readTree(reader);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(reader.rolesByName.values(QStringLiteral("Slack")).contains(QStringLiteral("push button")))
        << reader.rolesByName.values(QStringLiteral("Slack")).join(", ").toStdString();
    EXPECT_FALSE(reader.rolesByName.values(QStringLiteral("Notion")).contains(QStringLiteral("push button")));
    EXPECT_TRUE(reader.pressed);
    EXPECT_TRUE(spinUntil([&] { return opened == 1; }));
}

// The app's own popup menus, while open, are in the tree as the button's child: a screen reader walking it
// finds their items, as it finds the File menu's, and the ticked one reads as checked.
TEST_F(ControlNames, AnOpenPopupMenuIsInTheTree) {
    signInAs();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* workspaces = new WorkspaceSwitch(*model);
    row->addWidget(workspaces);
    SelectField* language = languageField();
    row->addWidget(language);
    auto* account = new AccountRow(*model);
    row->addWidget(account);
    window.resize(900, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // With each menu, its rows that read as checked (a drawn tick) or not.
    struct Menu {
        QWidget* button;
        const char* item;
        QMap<QString, bool> ticks;
    };
    const Menu menus[] = {
        {workspaces, "Studio Team", {{"Personal", true}, {"Studio Team", false}}},
        {language->findChild<QAbstractButton*>(), "French", {{"English", true}, {"French", false}}},
        {account, "Sign out", {{"Same as this device", true}, {"Light", false}, {"Dark", false}}}};
    for (const auto& [button, item, ticks] : menus) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QMenu* menu = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        Reader reader;
        const QString failure = readTree(reader);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QStringList roles = reader.rolesByName.values(QString::fromUtf8(item));
        EXPECT_TRUE(
            std::any_of(roles.begin(), roles.end(),
                        [](const QString& role) { return role.contains(QLatin1String("menu item")); }))
            << item << " is on: " << roles.join(", ").toStdString();
        for (auto it = ticks.begin(); it != ticks.end(); ++it) {
            ASSERT_TRUE(reader.checkedItems.contains(it.key()))
                << it.key().toStdString() << " is no menu item";
            EXPECT_EQ(reader.checkedItems.value(it.key()), it.value()) << it.key().toStdString();
        }
        menu->close();
        ASSERT_TRUE(spinUntil([&] { return !QApplication::activePopupWidget(); }));
    }
}

// The keys stay in the search field; Down tells assistive technologies which row is now the one: the list's
// active descendant changes to it, and it reads as selected and focused while the field has the focus.
TEST_F(ControlNames, DownInTheSearchPaletteIsToldToAssistiveTechnologies) {
    const auto shown = shownPalette();
    ASSERT_FALSE(HasFailure());
    SearchPalette& palette = *shown;

    static QList<std::pair<QAccessible::Event, int>> told;
    static QObject* list = nullptr;
    list = palette.list();
    told.clear();
    ASSERT_TRUE(QAccessible::isActive());
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->object() == list)
            told.append({event->type(), event->child()});
    });
    palette.handleKey(Qt::Key_Down, {});
    palette.handleKey(Qt::Key_Down, {});
    QAccessible::installUpdateHandler(nullptr);

    QList<int> descendants;
    for (const auto& [type, child] : told)
        if (type == QAccessible::ActiveDescendantChanged)
            descendants.append(child);
    EXPECT_EQ(descendants, QList<int>({1, 2}));
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(palette.list())->child(2);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->state().selected);
    EXPECT_TRUE(row->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(palette.list())->child(1)->state().focused);
}

// A segmented picker reads as one page tab per segment, the chosen one selected, whoever chose it.
TEST_F(ControlNames, EachSegmentSaysWhetherItIsSelected) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* picker = new Segmented(
        QList<SegmentOption>{{"", "Every kind"}, {"note", "Only notes"}, {"seance", "Only séances"}}, "note");
    row->addWidget(picker);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    const auto readSelected = [&] {
        Reader reader;
        const QString failure = readTree(reader);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        QList<bool> out;
        for (const QString& label : picker->labels()) {
            EXPECT_TRUE(reader.selectedButtons.contains(label)) << label.toStdString() << " is no button";
            out << reader.selectedButtons.value(label, false);
        }
        return out;
    };
    EXPECT_EQ(readSelected(), QList<bool>({false, true, false}));
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center());
    EXPECT_EQ(readSelected(), QList<bool>({false, false, true}));
}

// A button is read by the title it shows, also after the title changed: the share form's main button and an
// action card's Review.
TEST_F(ControlNames, AButtonIsReadByTheTitleItShows) {
    signInAs();
    const std::optional<Card> card = Card::from(
        JSON::parse(QByteArray(R"({"id":"k1","verb":"create_routine","title":"Gym","state":"open","fields":[)"
                               R"({"key":"duration_min","label":"Length","value":"45","suffix":"min"}]})")));
    ASSERT_TRUE(card);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* share = new ShareButtons;
    column->addWidget(share);
    auto* action = new ActionCard(*model, *card, "c1", {});
    column->addWidget(action);
    window.resize(600, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MButton* review = nullptr;
    for (MButton* button : action->findChildren<MButton*>())
        if (button->text() == "Review")
            review = button;
    ASSERT_TRUE(review);

    const auto buttons = [] {
        Reader reader;
        const QString failure = readTree(reader);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList names;
        for (const char* name : {"Make a link", "Save and copy", "Review", "Done"})
            if (reader.rolesByName.values(name).contains("push button"))
                names << name;
        return names;
    };
    EXPECT_EQ(buttons(), (QStringList{"Make a link", "Review"}));
    share->setHasLink(true);
    review->click();
    ASSERT_EQ(review->text(), "Done");
    EXPECT_EQ(buttons(), (QStringList{"Save and copy", "Done"}));
    share->setHasLink(false);
    review->click();
    EXPECT_EQ(buttons(), (QStringList{"Make a link", "Review"}));
}

// The usage limits open from the ring by the keys, each limit a stop read with its figures; Escape gives
// the keys back to the ring.
TEST_F(ControlNames, TheUsageLimitsAreReachedAndReadByTheKeys) {
    signInAs();
    service.on("GET", "/api/limits",
               standin::Reply::json(200, R"({"label":"Pro","rows":[{"label":"Asks","part":0.456},)"
                                         R"({"label":"Séances","part":1}]})"));
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    row->addWidget(before);
    auto* ring = new LimitsRing;
    row->addWidget(ring);
    window.resize(500, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(spinUntil([&] { return ring->width() == 30; }));
    ring->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return ring->hasFocus(); }));

    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return ring->isOpen(); }));
    QWidget* first = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        first = QApplication::focusWidget();
        return first && ring->popover()->isAncestorOf(first);
    })) << "the keys stayed on "
        << FocusWalk::describe(QApplication::focusWidget()).toStdString();
    // Tab goes round the limits, each read over the bus with its figures.
    WalkPlan plan;
    plan.root = ring->popover();
    FocusWalk walk;
    const QStringList failures = walk.walk(plan);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    QStringList heard;
    for (const FocusStop& stop : walk.forward)
        heard << stop.name;
    EXPECT_EQ(heard, (QStringList{"Asks, 46%", "Séances, 100%"}));

    QTest::keyClick(ring->popover()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !ring->isOpen(); }));
    EXPECT_TRUE(spinUntil([&] { return ring->hasFocus(); }))
        << "the keys went to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
}

// The keys stay in the search field while Down moves the highlighted result; a screen reader listening on
// the bus hears each highlighted row take the focus, by its name, as it does in a completer's popup.
TEST_F(ControlNames, AScreenReaderHearsTheResultThatDownHighlights) {
    const auto shown = shownPalette();
    ASSERT_FALSE(HasFailure());
    SearchPalette& palette = *shown;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette.list());
    const QString second = list->child(1)->text(QAccessible::Name);
    const QString third = list->child(2)->text(QAccessible::Name);
    ASSERT_FALSE(second.isEmpty());

    FocusEars ears;
    FocusReader reader;
    const QString deaf = reader.start(&ears);
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();

    QTest::keyClick(palette.field(), Qt::Key_Down);
    const bool heardSecond = spinUntil([&] { return reader.heardName(second); });
    QTest::keyClick(palette.field(), Qt::Key_Down);
    const bool heardThird = spinUntil([&] { return reader.heardName(third); });
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
    EXPECT_TRUE(heardSecond) << second.toStdString()
                             << " not in: " << reader.names.all().join(" / ").toStdString();
    EXPECT_TRUE(heardThird) << third.toStdString()
                            << " not in: " << reader.names.all().join(" / ").toStdString();
    EXPECT_TRUE(palette.field()->hasFocus());
}

// A popup menu opened from the keys (Space on its button, Shift+F10 on a task's line) puts them on its
// checked item (the space in use, the theme, the language), else on its first; a reader listening on the
// bus hears it take them.
TEST_F(ControlNames, AMenuOpenedFromTheKeysHasTheKeysOnItsCurrentItem) {
    // The team space in use, below Personal; the theme the device's, below Light and Dark.
    std::string profile = shellProfile();
    const std::string personal = R"("workspace":{"id":"w1","name":"Personal","kind":"personal"})";
    profile.replace(profile.find(personal), personal.size(),
                    R"("workspace":{"id":"w2","name":"Studio Team"})");
    signInAs(profile);
    storeTheme(rawValue(Theme::system));
    // As the app starts: the keys' watchers.
    FocusRing::shared();
    MenuKeys::install();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* workspaces = new WorkspaceSwitch(*model);
    row->addWidget(workspaces);
    SelectField* language = languageField();
    language->setValue(QStringLiteral("fr"));
    row->addWidget(language);
    auto* account = new AccountRow(*model);
    row->addWidget(account);
    auto* tasks = new TaskListView;
    TaskRow task;
    task.id = QStringLiteral("t1");
    task.title = QStringLiteral("Send the deck");
    tasks->setGroups({TaskGroup{QStringLiteral("Open"), {task}}}, nullptr);
    row->addWidget(tasks);
    window.resize(1200, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    FocusEars ears;
    FocusReader reader;
    const QString deaf = reader.start(&ears);
    ASSERT_TRUE(deaf.isEmpty()) << deaf.toStdString();

    struct Case {
        QWidget* control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* item;
    };
    const Case cases[] = {
        {workspaces, Qt::Key_Space, Qt::NoModifier, "Studio Team"},
        {language->findChild<QAbstractButton*>(), Qt::Key_Space, Qt::NoModifier, "French"},
        {account, Qt::Key_Space, Qt::NoModifier, "Same as this device"},
        {tasks, Qt::Key_F10, Qt::ShiftModifier, "Edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FocusWalk::describe(c.control).toStdString());
        ASSERT_TRUE(c.control);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return c.control->hasFocus(); }));
        if (c.control == tasks)
            QTest::keyClick(window.windowHandle(), Qt::Key_Down);
        QTest::keyClick(window.windowHandle(), c.key, c.modifiers);
        QMenu* menu = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        QAction* first = nullptr;
        for (QAction* action : menu->actions())
            if (!first && action->isEnabled() && action->isVisible() && !action->isSeparator())
                first = action;
        ASSERT_TRUE(first);
        const QString item = c.item ? QString::fromUtf8(c.item) : first->text();
        EXPECT_TRUE(spinUntil([&] { return menu->activeAction() && menu->activeAction()->text() == item; }))
            << "the keys are on "
            << (menu->activeAction() ? menu->activeAction()->text().toStdString() : "nothing");
        EXPECT_TRUE(spinUntil([&] { return reader.heardName(item); }))
            << item.toStdString() << " not in: " << reader.names.all().join(" / ").toStdString();
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !QApplication::activePopupWidget(); }));
    }
    reader.finish();
    EXPECT_TRUE(reader.failure().isEmpty()) << reader.failure().toStdString();
}

#include "ControlNamesDisplayTest.moc"
