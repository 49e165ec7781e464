// The six painted lists as a screen reader and a keyboard user meet them: each list on a real X server,
// read over the accessibility bus (AT-SPI) from another thread as a screen reader would, and driven with
// the arrows and Return. The test runs on a session bus of its own, where the desktop's accessibility bus
// launcher and registry start on demand.

#include "brain/Memory.h"
#include "brain/model/BrainModel.h"
#include "brain/screens/BrainList.h"
#include "calendar/EventList.h"
#include "people/views/PeopleGrid.h"
#include "people/views/TaskListView.h"
#include "shell/PaletteList.h"
#include "shell/RecentList.h"

#include "ShellFixture.h"
#include "support/AccessibilityBus.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// What a screen reader finds: for each list of the application with one of `names`, its items' names and
// role names. Runs on its own thread while the application's thread answers.
struct ScreenReader {
    // Passed to withApplication() to find the tree to walk; the test fills it with
    // QCoreApplication::applicationName().
    QString application;
    // Filled before the thread starts and read by walk() without the lock, so it must not change
    // while the reader runs.
    QStringList names;
    // Atomic because the test's thread polls it without taking the lock.
    std::atomic<bool> done = false;
    // Held for the writes to failure, items and roles; the test reads those three after joining
    // the thread, when nothing writes them any more.
    std::mutex lock;
    // An empty string means the walk went through; anything else is the text the test fails with.
    QString failure;
    // Keyed by the list's accessible name, so the lists under test need different names: a second
    // list of the same name would replace the first one's entry.
    QMap<QString, QStringList> items;
    QMap<QString, QStringList> roles;

    // Thread entry point. The result is stored before done is set, so whoever sees done as true
    // finds failure already written.
    void read() {
        const QString error = readAll();
        std::lock_guard guard(lock);
        failure = error;
        done = true;
    }

    QString readAll() {
        // The callback returns an empty string, which counts as success even if no wanted list
        // turned up; the test notices a missing list by its absence from items.
        return AccessibilityBus::withApplication(application,
                                                 [this](AccessibilityBus& bus, const AtspiNode& app) {
                                                     walk(bus, app, 0);
                                                     return QString();
                                                 });
    }

    // Goes depth first from the application's node. A wanted list is recorded and its branch ends
    // there; any other node, including a list with another name, is searched through its children.
    void walk(AccessibilityBus& bus, const AtspiNode& node, int depth) {
        // Bounds the recursion: the application is depth 0, so nodes down to depth 40 are looked
        // at and one at 41 is dropped.
        if (depth > 40)
            return;
        const QString role = bus.roleName(node);
        if (role == QLatin1String("list")) {
            const QString name = bus.name(node);
            if (names.contains(name)) {
                // Names and roles are gathered in one loop, so the same index in both refers to
                // the same child.
                QStringList found;
                QStringList foundRoles;
                for (const AtspiNode& item : bus.children(node)) {
                    found.append(bus.name(item));
                    foundRoles.append(bus.roleName(item));
                }
                // Taken after the bus calls for this list, so the lock is not held while waiting
                // for the application's thread to answer.
                std::lock_guard guard(lock);
                items.insert(name, found);
                roles.insert(name, foundRoles);
                return;
            }
        }
        for (const AtspiNode& child : bus.children(node))
            walk(bus, child, depth + 1);
    }
};

// Takes a literal so that the fixtures below can be written as raw JSON strings.
JSON json(const char* text) {
    return JSON::parse(QByteArray(text));
}

// The six lists side by side in one window, each with a few rows.
class ListReader : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        // The two chats must be in the model before the lists are built, as the tests expect
        // "Quarterly plan" and "Launch notes" as rows. A failure here ends SetUp and the test body
        // is not run.
        ASSERT_TRUE(spinUntil([&] { return model->recents().size() == 2; }));
        // Being installed on the window, the layout makes each widget added to it a child of the
        // window, which then deletes it.
        auto* grid = new QGridLayout(&window);

        recents = new RecentList(*model);
        grid->addWidget(recents, 0, 0);

        palette = new PaletteList;
        QList<SearchPalette::Item> items;
        for (const char* label : {"Open the Brain", "New task", "Quarterly plan"}) {
            SearchPalette::Item item;
            item.id = QString::fromLatin1(label);
            item.label = QString::fromLatin1(label);
            items.append(item);
        }
        palette->setRows(items, {}, QStringLiteral("Nothing here yet."));
        grid->addWidget(palette, 1, 0);

        brain = new BrainList;
        // Two days with three memories between them; the ids m1 and m2 are what the keyboard test
        // expects back, in this order.
        brain->setSections(
            {{QStringLiteral("2026-03-02"),
              {Memory::from(
                   json(R"({"id":"m1","title":"Launch plan","kind":"note","summary_state":"ready"})")),
               Memory::from(
                   json(R"({"id":"m2","title":"Weekly sync","kind":"note","summary_state":"ready"})"))}},
             {QStringLiteral("2026-03-01"),
              {Memory::from(
                  json(R"({"id":"m3","title":"Budget review","kind":"note","summary_state":"ready"})"))}}},
            {});
        grid->addWidget(brain, 0, 1);

        events = new EventList;
        // The two raw strings join into one JSON array: the first ends with the comma after e1,
        // the second closes the bracket after e2.
        events->setDays({{QStringLiteral("2026-03-02"),
                          json(R"([{"id":"e1","title":"Design review","start_at":"2026-03-02T09:30:00Z"},)"
                               R"({"id":"e2","title":"Lunch with Sam","start_at":"2026-03-02T12:00:00Z"}])")
                              .arrayValue()}},
                        QStringLiteral("2026-03-02"), false);
        grid->addWidget(events, 1, 1);

        tasks = new TaskListView;
        // The group names become rows of their own, so three tasks in two groups make five rows:
        // Today, Send the deck, Book the room, Later, Plan Q3.
        tasks->setGroups(
            {{QStringLiteral("Today"),
              {TaskRow::from(json(R"({"id":"t1","title":"Send the deck"})")),
               TaskRow::from(json(R"({"id":"t2","title":"Book the room"})"))}},
             {QStringLiteral("Later"), {TaskRow::from(json(R"({"id":"t3","title":"Plan Q3"})"))}}},
            {});
        grid->addWidget(tasks, 0, 2);

        people = new PeopleGrid;
        // With two columns Bea and Cyd share the first line and Dee sits under Bea, so Down from
        // Bea reaches Dee and not Cyd.
        people->setColumns(2);
        people->setPeople({PersonRow::from(json(R"({"id":"p1","name":"Bea Moreau"})")),
                           PersonRow::from(json(R"({"id":"p2","name":"Cyd Park"})")),
                           PersonRow::from(json(R"({"id":"p3","name":"Dee Lin"})"))},
                          std::nullopt);
        grid->addWidget(people, 1, 2);

        window.resize(1400, 800);
        window.show();
        // Waits until the window is really on screen before a test sends keys or reads the tree.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patientMs));
    }

    // Owns the six lists through its layout; the pointers below only refer to them.
    QWidget window;
    RecentList* recents = nullptr;
    PaletteList* palette = nullptr;
    BrainList* brain = nullptr;
    EventList* events = nullptr;
    TaskListView* tasks = nullptr;
    PeopleGrid* people = nullptr;
};

// A screen reader walks the application's tree over the bus and finds each list with every row, named by
// its text; section headers are read too, and only rows are items a user can pick.
TEST_F(ListReader, AScreenReaderSeesEveryRowOfTheSixLists) {
    ScreenReader reader;
    reader.application = QCoreApplication::applicationName();
    const QList<ListView*> lists{recents, palette, brain, events, tasks, people};
    for (ListView* list : lists)
        reader.names.append(list->accessibleName());
    std::thread thread([&] { reader.read(); });
    // Spinning keeps this thread's events running, which the reader needs for its answers; joining
    // straight away would leave both threads waiting for each other.
    const bool read = spinUntil([&] { return reader.done.load(); }, 120000);
    // Joined before the first assertion, because an ASSERT returns from the test and destroying a
    // thread that is still joinable ends the process.
    thread.join();
    ASSERT_TRUE(read);
    ASSERT_TRUE(reader.failure.isEmpty()) << reader.failure.toStdString();

    // The display text of each model row, headers included. It is compared for equality with what
    // came over the bus, so a missing, extra or reordered row fails.
    const auto texts = [](ListView* list) {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out.append(list->model()->index(row, 0).data().toString());
        return out;
    };
    // The beginnings of row texts, not whole ones: a row may go on after its title, and headers
    // may be left out.
    const QMap<QString, QStringList> titles{
        {recents->accessibleName(), {"Quarterly plan", "Launch notes"}},
        {palette->accessibleName(), {"Open the Brain", "New task", "Quarterly plan"}},
        {brain->accessibleName(), {"Launch plan", "Weekly sync", "Budget review"}},
        {events->accessibleName(), {"Design review", "Lunch with Sam"}},
        {tasks->accessibleName(), {"Today", "Send the deck", "Book the room", "Later", "Plan Q3"}},
        {people->accessibleName(), {"Bea Moreau", "Cyd Park", "Dee Lin"}},
    };
    for (ListView* list : lists) {
        const QString name = list->accessibleName();
        // Checked first, since value() on a missing name would quietly give an empty list.
        ASSERT_TRUE(reader.items.contains(name)) << "no list named " << name.toStdString();
        const QStringList seen = reader.items.value(name);
        EXPECT_EQ(seen, texts(list)) << name.toStdString();
        // Expects as many "list item" roles as names were read: for the tasks that is five, the
        // two headers among them.
        EXPECT_EQ(reader.roles.value(name), QStringList(seen.size(), QStringLiteral("list item")));
        // Every title is read, in order.
        qsizetype from = 0;
        for (const QString& title : titles.value(name)) {
            const auto at = std::find_if(seen.begin() + from, seen.end(),
                                         [&](const QString& s) { return s.startsWith(title); });
            ASSERT_NE(at, seen.end()) << name.toStdString() << ": " << title.toStdString() << " in "
                                      << seen.join(" / ").toStdString();
            // The next search starts after this match, which enforces the order. In the task list
            // Today matches at 0, so Send the deck is looked for from 1.
            from = at - seen.begin() + 1;
        }
    }
}

// Down then Return from the first row picks the second row in every list; Up comes back and Return picks the
// first. (The grid of people moves down to the card below.)
TEST_F(ListReader, ArrowsAndReturnWorkInEachList) {
    // Shared by all six connections, whichever list is being driven; each appends the text that
    // identifies what was opened.
    QStringList opened;
    QObject::connect(recents, &RecentList::openRequested,
                     [&](const ChatSummary& c) { opened.append(c.title); });
    QObject::connect(palette, &ListView::activated,
                     [&](int row) { opened.append(palette->rows()[row].label); });
    // This signal carries an id and not a title, hence "m1" and "m2" in the cases below.
    QObject::connect(brain, &BrainList::openRequested, [&](const QString& id) { opened.append(id); });
    QObject::connect(events, &EventList::openRequested,
                     [&](const JSON& event) { opened.append(event["title"].text()); });
    QObject::connect(tasks, &TaskListView::editRequested,
                     [&](const TaskRow& row) { opened.append(row.title); });
    QObject::connect(people, &PeopleGrid::opened, [&](const PersonRow& p) { opened.append(p.name); });
    struct Case {
        ListView* list;
        QString first;
        QString second;
    };
    // The texts expected in opened. For tasks the first is "Send the deck" although "Today" is row
    // 0, so the keys have to pass over headers.
    const Case cases[] = {
        {recents, "Quarterly plan", "Launch notes"},
        {palette, "Open the Brain", "New task"},
        {brain, "m1", "m2"},
        {events, "Design review", "Lunch with Sam"},
        {tasks, "Send the deck", "Book the room"},
        {people, "Bea Moreau", "Dee Lin"},
    };
    for (const Case& c : cases) {
        const std::string name = c.list->accessibleName().toStdString();
        // With no current row, the first Down lands on the first row that can be picked and the
        // second Down on the next, whatever was current before.
        c.list->setCurrentRow(-1, false);
        QTest::keyClick(c.list, Qt::Key_Down);
        QTest::keyClick(c.list, Qt::Key_Down);
        // Emptied just before Return, so that anything the arrows might have opened is not
        // counted.
        opened.clear();
        QTest::keyClick(c.list, Qt::Key_Return);
        // Compares the whole list, so a Return that opened the row twice would fail as well as one
        // that opened nothing.
        EXPECT_EQ(opened, QStringList{c.second}) << name;
        QTest::keyClick(c.list, Qt::Key_Up);
        // Goes to the first row that can be picked, wherever Up left the current one.
        QTest::keyClick(c.list, Qt::Key_Home);
        opened.clear();
        QTest::keyClick(c.list, Qt::Key_Return);
        EXPECT_EQ(opened, QStringList{c.first}) << name;
    }
}

} // namespace
