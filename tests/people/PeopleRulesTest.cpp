// The records of tasks and people, the task list's buckets, the directory's text rules and what the widget
// feed puts into the glance: tables of cases.

#include "people/GlanceRules.h"
#include "people/PeopleText.h"
#include "people/PersonRow.h"
#include "people/TaskGroups.h"
#include "people/TaskRow.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// An empty doneAt makes the row an open task, which is the default here.
TaskRow task(const QString& id, const QString& due, const QString& doneAt = {}) {
    TaskRow row;
    row.id = id;
    row.title = "T" + id;
    row.due = due;
    row.doneAt = doneAt;
    return row;
}

// Keeps the order of the rows, so comparisons against it check sorting as well as membership.
QStringList ids(const QList<TaskRow>& rows) {
    QStringList out;
    for (const TaskRow& row : rows)
        out.append(row.id);
    return out;
}

} // namespace

TEST(TaskRowTest, ReadsLeniently) {
    const JSON reply = JSON::parse(QByteArray(
        R"({"tasks":[{"id":17,"title":"Call Ann","due":"2026-03-02","done_at":true,"owner":null,"project":[1]},)"
        R"("not an object"]})"));
    // Numbers and booleans are read as text (17 becomes "17", true becomes "true"), while null and
    // arrays become empty. An element that is no object still yields a default row, so the count
    // is 2 and not 1.
    const QList<TaskRow> rows = TaskRow::rows(reply);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "17");
    EXPECT_EQ(rows[0].doneAt, "true");
    // Any text in doneAt counts as done, even "true" in place of a date.
    EXPECT_FALSE(rows[0].isOpen());
    EXPECT_EQ(rows[0].owner, "");
    EXPECT_EQ(rows[0].project, "");
    EXPECT_EQ(rows[1], TaskRow());
    EXPECT_TRUE(rows[1].isOpen());

    // A list may also arrive as a string holding JSON, which is parsed a second time and gives 2
    // rows. Text that does not parse, an object in place of the list, a missing key and a bare
    // top-level array each give no rows.
    const struct {
        const char* reply;
        int rows;
    } cases[] = {
        {R"({"tasks":"[{\"id\":\"a\"},{\"id\":\"b\"}]"})", 2},
        {R"({"tasks":"not json"})", 0},
        {R"({"tasks":{"id":"a"}})", 0},
        {R"({"other":[]})", 0},
        {R"([{"id":"a"}])", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskRow::rows(JSON::parse(QByteArray(c.reply))).size(), c.rows) << c.reply;
}

TEST(PersonRowTest, ReadsLeniently) {
    // The list is again a string holding JSON, with a numeric id, a null role, an object as
    // company and a stray 7 that becomes a default row.
    const QList<PersonRow> rows = PersonRow::rows(JSON::parse(
        QByteArray(R"({"people":"[{\"id\":42,\"name\":\"Ann\",\"role\":null,\"company\":{}},7]"})")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "42");
    EXPECT_EQ(rows[0].name, "Ann");
    EXPECT_EQ(rows[0].role, "");
    EXPECT_EQ(rows[0].company, "");
    EXPECT_EQ(rows[1], PersonRow());
    EXPECT_TRUE(PersonRow::rows(JSON::parse(QByteArray(R"({"people":{"id":1}})"))).isEmpty());
}

// With today at 2026-03-10, the week runs up to and including the 17th, and the 18th is Later.
// Days are compared as text, so "2026-03-10T09:00" is not equal to today and sorts just after it,
// which puts it in This week.
TEST(TaskGroupsTest, BucketsByDueDayAsText) {
    const QString today = "2026-03-10";
    // The rows are shuffled across buckets. Inside a bucket they keep this order and are not
    // sorted by due day: "late" from 2026-03-09 stays ahead of "late2" from 2025-12-31.
    const QList<TaskRow> rows{task("none", ""),           task("later", "2026-03-18"),
                              task("week", "2026-03-17"), task("today", today),
                              task("late", "2026-03-09"), task("timed", "2026-03-10T09:00"),
                              task("today2", today),      task("late2", "2025-12-31")};
    const QList<TaskGroup> groups = taskGroups(rows, false, today);
    // Fatal, because the loop below indexes five groups.
    ASSERT_EQ(groups.size(), 5);
    const struct {
        const char* name;
        QStringList ids;
    } expected[] = {{"Late", {"late", "late2"}},
                    {"Today", {"today", "today2"}},
                    {"This week", {"week", "timed"}},
                    {"Later", {"later"}},
                    {"No date", {"none"}}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(groups[i].name, expected[i].name);
        EXPECT_EQ(ids(groups[i].rows), expected[i].ids) << expected[i].name;
    }
    // Empty buckets are dropped; the done list is one group in reply order, or none.
    EXPECT_EQ(taskGroups({task("a", "")}, false, today).size(), 1);
    // In the done list the due day plays no part: a past date and an empty one share the group.
    const QList<TaskGroup> done = taskGroups({task("b", "2026-01-01", "x"), task("a", "", "y")}, true, today);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].name, "Done");
    EXPECT_EQ(ids(done[0].rows), QStringList({"b", "a"}));
    EXPECT_TRUE(taskGroups({}, true, today).isEmpty());
    EXPECT_TRUE(taskGroups({}, false, today).isEmpty());
}

TEST(GlanceRulesTest, OpenTasksSortedByDueFirstTwelve) {
    // Together with the ten rows added below there are 15 rows, 14 of them open. Sorted by due day
    // they run d1, d4, d4b, x0 to x9, undated; the cut at twelve drops x9 and undated.
    QList<TaskRow> rows{task("undated", ""), task("d4", "2026-03-04"),
                        task("done", "2026-01-01", "2026-03-01"), task("d1", "2026-03-01"),
                        task("d4b", "2026-03-04")};
    for (int i = 0; i < 10; ++i)
        rows.append(task(QString("x%1").arg(i), "2026-04-01"));
    const QList<GlanceTask> picked = glanceTasks(rows);
    ASSERT_EQ(picked.size(), 12);
    QStringList got;
    for (const GlanceTask& t : picked)
        got.append(t.id);
    // d4 and d4b share a day and keep their input order, so the sort must be stable.
    EXPECT_EQ(got.mid(0, 4), QStringList({"d1", "d4", "d4b", "x0"}));
    EXPECT_FALSE(got.contains("done"));
    EXPECT_FALSE(got.contains("undated")) << "undated rows sort after every dated one";
    EXPECT_EQ(picked[0], (GlanceTask{"d1", "Td1", "2026-03-01", ""}));
    EXPECT_TRUE(glanceTasks({task("a", "", "done")}).isEmpty());
}

TEST(GlanceRulesTest, StripMarkdown) {
    // Hashes, asterisks, brackets, backticks, underscores and ">" go, while the list hyphen stays.
    // Runs of spaces, tabs and line breaks shrink to one space and the ends are trimmed. The cut
    // counts 160 whole characters: after 159 letters the emoji still fits, although it takes two
    // UTF-16 units, and the "b" is dropped. Cutting by QString length would split the emoji in
    // half.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"## Plan\n\n- **Ship** the [beta]", "Plan - Ship the beta"},
        {"  `code` > quote_d  ", "code quoted"},
        {"tab\there\r\nand  more", "tab here and more"},
        {"", ""},
        {QString(300, 'a'), QString(160, 'a')},
        {QString(159, 'a') + QString::fromUtf8("\xF0\x9F\x91\x8D") + "b",
         QString(159, 'a') + QString::fromUtf8("\xF0\x9F\x91\x8D")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripMarkdown(c.in), c.out) << c.in.toStdString();
}

TEST(GlanceRulesTest, EntriesFromTheBrainReply) {
    // One arg() call replaces each %1 in the template, so entry 1 gets id m1, title E1 and day
    // 2026-03-01. Every entry ends in a comma, and the id-only one appended after the loop closes
    // the array validly.
    QString memories;
    for (int i = 0; i < 8; ++i)
        memories += QString(R"({"id":"m%1","title":"E%1","created_at":"2026-03-0%1T10:00:00Z"},)").arg(i + 1);
    memories += R"({"id":"last"})";
    const QList<GlanceEntry> entries = glanceEntries(JSON::parse("{\"memories\":[" + memories + "]}"));
    // Nine entries go in and the first six come out, in reply order.
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[0].id, "m1");
    EXPECT_EQ(entries[5].id, "m6");
    EXPECT_EQ(entries[0].day, "2026-03-01");
    // The reply names no kind and no progress for these, so both checks read defaults.
    EXPECT_EQ(entries[0].kind, "seance");
    EXPECT_EQ(entries[0].progressTotal, 1);

    const GlanceEntry entry = glanceEntry(JSON::parse(QByteArray(
        R"({"id":"e","kind":"note","meeting_date":"2026-02-02","created_at":"2026-03-03T00:00:00Z",)"
        R"("summary":"# Hi *there*","summary_state":"pending",)"
        R"("summary_progress":"{\"done\":-2,\"total\":0,\"at\":\"2026-03-03T10:00:00Z\"}"})")));
    // The meeting date wins over created_at when both are present.
    EXPECT_EQ(entry.day, "2026-02-02");
    EXPECT_EQ(entry.kind, "note");
    EXPECT_EQ(entry.summary, "Hi there");
    EXPECT_EQ(entry.state, "pending");
    // The progress arrives as a string holding JSON. Its done of -2 is raised to 0 and its total
    // of 0 to 1, so the total can serve as a divisor.
    EXPECT_EQ(entry.progressDone, 0);
    EXPECT_EQ(entry.progressTotal, 1);
    ASSERT_TRUE(entry.progressAt.has_value());
    EXPECT_TRUE(glanceEntries(JSON::parse(QByteArray(R"({"memories":{}})"))).isEmpty());
}

TEST(PeopleTextTest, RoleLineLinkTextAndSearch) {
    const auto person = [](QString name, QString role, QString company, QString notes = {}) {
        PersonRow row;
        row.name = name;
        row.role = role;
        row.company = company;
        row.notes = notes;
        // Everyone has the same address, so a search for part of it that finds nobody proves that
        // e-mails are not searched.
        row.email = "only@mail.example";
        return row;
    };
    // The dot separates the two parts only when both are there.
    EXPECT_EQ(roleLine(person("A", "CEO", "Acme")), QString::fromUtf8("CEO \u00B7 Acme"));
    EXPECT_EQ(roleLine(person("A", "", "Acme")), "Acme");
    EXPECT_EQ(roleLine(person("A", "CEO", "")), "CEO");
    EXPECT_EQ(roleLine(person("A", "", "")), "No role yet");

    const struct {
        const char* in;
        const char* out;
    } links[] = {{"https://WWW.example.com/", "example.com"},
                 {"http://example.com//", "example.com/"},
                 {"www.linkedin.com/in/ann/", "linkedin.com/in/ann"},
                 {"HTTPS://x.org", "x.org"},
                 {"ftp://x.org/", "ftp://x.org"}};
    for (const auto& c : links)
        EXPECT_EQ(linkText(c.in), c.out) << c.in;

    const QList<PersonRow> people{person("Ann Lee", "Designer", "Acme", "met at the fair"),
                                  person("Bob Stone", "", "Globex")};
    const auto names = [&](const QString& q) {
        QStringList out;
        for (const PersonRow& p : filterPeople(people, q))
            out.append(p.name);
        return out;
    };
    EXPECT_EQ(names("  ANN  "), QStringList({"Ann Lee"}));
    // The query is one phrase matched against the fields joined by spaces, so it may run from the
    // end of the name into the role.
    EXPECT_EQ(names("lee designer"), QStringList({"Ann Lee"}));
    // Bob's joined text reads "Bob Stone  Globex", with two spaces that the single one in the
    // query does not match.
    EXPECT_EQ(names("stone globex"), QStringList()) << "the empty role leaves two spaces";
    EXPECT_EQ(names("fair"), QStringList({"Ann Lee"}));
    EXPECT_EQ(names("mail.example"), QStringList());
    // A query of spaces is trimmed to nothing and filters nobody out.
    EXPECT_EQ(names(" "), QStringList({"Ann Lee", "Bob Stone"}));
}
