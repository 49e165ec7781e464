// Controls as a screen reader meets them: the account tab's fields and selects, a device select, the
// palette's search field and the entry page's rows, read over the accessibility bus (AT-SPI) from another
// thread. The control that takes the focus carries the name, not a panel around it or a label inside it.

#include "brain/entry/EntryPage.h"
#include "design/RowSurface.h"
#include "design/SelectField.h"
#include "integrations/ConnectorCard.h"
#include "settings/ProfileCard.h"
#include "shell/AccountRow.h"
#include "shell/PaletteList.h"
#include "shell/SearchPalette.h"
#include "shell/WorkspaceSwitch.h"

#include "ShellFixture.h"
#include "support/AccessibilityBus.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Every named object of the application with its role, as a reader walking the tree finds them.
struct Reader {
    QString application;
    std::atomic<bool> done = false;
    std::mutex lock;
    QString failure;
    QMultiMap<QString, QString> rolesByName;
    // Pressed once the tree is read: the first object of that name and role, and whether its press ran.
    QString pressName;
    QString pressRole;
    bool pressed = false;

    void read() {
        const QString error = readAll();
        std::lock_guard guard(lock);
        failure = error;
        done = true;
    }
    QString readAll() {
        QString why;
        const auto bus = AccessibilityBus::open(why);
        if (!bus)
            return why;
        const std::optional<AtspiNode> app = bus->application(application);
        if (!app)
            return QStringLiteral("the application is not in the registry");
        walk(*bus, *app, 0);
        if (toPress) {
            const bool ran = bus->doAction(*toPress, 0);
            std::lock_guard guard(lock);
            pressed = ran;
        }
        return {};
    }
    void walk(AccessibilityBus& bus, const AtspiNode& node, int depth) {
        if (depth > 40)
            return;
        const QString name = bus.name(node);
        if (!name.isEmpty()) {
            const QString role = bus.roleName(node);
            std::lock_guard guard(lock);
            rolesByName.insert(name, role);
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
    reader.application = QCoreApplication::applicationName();
    std::thread thread([&] { reader.read(); });
    const bool read = spinUntil([&] { return reader.done.load(); }, 120000);
    thread.join();
    return read ? reader.failure : QStringLiteral("the tree was not read in time");
}

// The device tab's language select, as it is made there.
SelectField* languageField() {
    auto* language = new SelectField(
        {{QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("fr"), QStringLiteral("French")}},
        QStringLiteral("en"));
    language->setAccessibleName(QStringLiteral("Language"));
    return language;
}

class ControlNames : public ShellFixture {};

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
    window.resize(1800, 800);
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
    for (const char* name :
         {"Name", "Pronouns", "What you do", "Time zone", "Language", "Search", "Budget review"}) {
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
// finds their items, as it finds the File menu's.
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

    const std::pair<QWidget*, const char*> menus[] = {{workspaces, "Studio Team"},
                                                      {language->findChild<QAbstractButton*>(), "French"},
                                                      {account, "Sign out"}};
    for (const auto& [button, item] : menus) {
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
        menu->close();
        ASSERT_TRUE(spinUntil([&] { return !QApplication::activePopupWidget(); }));
    }
}

// The keys stay in the search field; Down tells assistive technologies which row is now the one: the list's
// active descendant changes to it, and it reads as selected and focused while the field has the focus.
TEST_F(ControlNames, DownInTheSearchPaletteIsToldToAssistiveTechnologies) {
    signInAs();
    SearchPalette palette(*model);
    palette.show();
    QApplication::setActiveWindow(&palette);
    palette.field()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return palette.field()->hasFocus(); }));
    ASSERT_GE(palette.items().size(), 3);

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
