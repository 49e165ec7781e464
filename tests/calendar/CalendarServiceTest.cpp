// nolvar-service's calendar paths, with their state in SQLite: the events listed from two days back, an
// event added, moved, removed and brought back, a locked one refused, the connections, the sync and the
// members of a space.

#include "client/API.h"
#include "client/Reading.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using namespace nolvar;

namespace {

JSON parseService(const char* text) {
    return JSON::parse(QByteArray(text));
}

// The first listed event with this title.
JSON eventTitled(const JSON& reply, const QString& title) {
    for (const JSON& event : readList(reply["events"]))
        if (event["title"].text() == title)
            return event;
    return JSON();
}

} // namespace

class CalendarService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        app = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->start(0, error)) << error;
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
        store->items.insert(TokenStore::deviceTokenKey, QString::fromStdString(app->issueToken(
                                                            service::ServiceApp::localAccount, "tests")));
        API::setTokenStore(store);
    }
    void TearDown() override {
        app.reset();
        qunsetenv("NOLVAR_ORIGIN");
    }

    JSON ok(QCoro::Task<Result<JSON>>&& task) {
        const auto reply = test::await(std::move(task));
        EXPECT_TRUE(reply && reply->ok())
            << (reply && !reply->ok() ? reply->failure().description().toStdString() : "");
        return reply && reply->ok() ? **reply : JSON();
    }
    QString refusal(QCoro::Task<Result<JSON>>&& task) {
        const auto reply = test::await(std::move(task));
        if (!reply || reply->ok())
            return QStringLiteral("(no refusal)");
        return reply->failure().description();
    }

    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> app;
    std::shared_ptr<test::MemoryTokenStore> store = std::make_shared<test::MemoryTokenStore>();
};

TEST_F(CalendarService, EventsAreAddedMovedRemovedAndBroughtBack) {
    const API api;
    const JSON first = ok(api.get("/api/events"));
    const QString today = first["today"].text();
    EXPECT_EQ(today.size(), 10);
    EXPECT_FALSE(readList(first["events"]).empty()) << "a first run has events to show";
    EXPECT_EQ(eventTitled(first, "Design review")["source"].text(), "Work");
    EXPECT_EQ(eventTitled(first, "Design review")["source_color"].text(), "#0d9e74");
    EXPECT_TRUE(readFlag(eventTitled(first, "Offsite")["all_day"]));

    const QString day = QDate::fromString(today, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    JSON body =
        parseService(R"({"title":"Kick-off","start_time":"23:30","duration_min":90,"calendar":"","location":"Hall",
        "notes":"","team":"","project":"","guests":[{"email":"zed@mail.io","name":"zed@mail.io","junk":1},"odd"]})");
    body.set("start_date", day);
    const JSON added = ok(api.post("/api/events", body))["event"];
    const QString id = added["id"].text();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(added["start_at"].text(), day + "T23:30");
    EXPECT_EQ(added["end_at"].text(),
              QDate::fromString(day, Qt::ISODate).addDays(1).toString(Qt::ISODate) + "T01:00");
    EXPECT_EQ(added["guests"], parseService(R"([{"email":"zed@mail.io","name":"zed@mail.io"}])"));
    EXPECT_EQ(eventTitled(ok(api.get("/api/events")), "Kick-off")["id"].text(), id);

    const QString path = "/api/events/" + API::segment(id);
    JSON move = parseService(R"({"title":"Kick-off","location":"Hall B"})");
    move.set("start_at", day + "T10:00");
    move.set("end_at", day + "T11:00");
    const JSON moved = ok(api.patch(path, move))["event"];
    EXPECT_EQ(moved["start_at"].text(), day + "T10:00");
    EXPECT_EQ(moved["location"].text(), "Hall B");
    EXPECT_EQ(moved["guests"], added["guests"]) << "keys not sent are kept";

    JSON backwards = move;
    backwards.set("end_at", day + "T09:00");
    EXPECT_EQ(refusal(api.patch(path, backwards)), "That day or time isn't one we can read.");
    EXPECT_EQ(refusal(api.post("/api/events", parseService(R"({"title":"  ","start_date":"2025-01-01"})"))),
              "Give the event a title.");
    EXPECT_EQ(refusal(api.post("/api/events", parseService(R"({"title":"x","start_date":"2025-02-30"})"))),
              "That day or time isn't one we can read.");
    EXPECT_EQ(refusal(api.post("/api/events",
                               parseService(R"({"title":"x","start_date":"2025-02-03","team":"someone-else"})"))),
              "That space is not one of yours.");

    const QString undo = ok(api.del(path))["undo_id"].text();
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_TRUE(eventTitled(ok(api.get("/api/events")), "Kick-off").isNull());
    EXPECT_EQ(refusal(api.del(path)), "That event is gone.");
    ok(api.post("/api/undo/" + API::segment(undo), JSON(JSON::Object{})));
    EXPECT_EQ(eventTitled(ok(api.get("/api/events")), "Kick-off")["id"].text(), id);
    EXPECT_EQ(refusal(api.post("/api/undo/" + API::segment(undo), JSON(JSON::Object{}))),
              "There is nothing to undo.");
    EXPECT_TRUE(undo.startsWith("event-"));
}

// The calendar's undo path answers only its own ids: a task's removal is still undone by the tasks' path.
// An event's end is its start plus its length on the clock, whatever the server's zone does that night.
TEST_F(CalendarService, AnEndIsWorkedOutAcrossAClockChange) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris"); // clocks go from 02:00 to 03:00 on 29 March 2026
    tzset();
    const API api;
    const struct {
        const char* time;
        int minutes;
        const char* end;
    } cases[] = {{"01:30", 60, "2026-03-29T02:30"},
                 {"02:30", 60, "2026-03-29T03:30"},
                 {"01:00", 120, "2026-03-29T03:00"},
                 {"23:30", 60, "2026-03-30T00:30"}};
    for (const auto& c : cases) {
        JSON body = JSON::object({{"title", "Night shift"}, {"start_date", "2026-03-29"}});
        body.set("start_time", QString::fromUtf8(c.time));
        body.set("duration_min", c.minutes);
        const JSON added = ok(api.post("/api/events", body))["event"];
        EXPECT_EQ(added["end_at"].text(), c.end) << c.time;
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST_F(CalendarService, OtherAreasUndoTheirOwn) {
    const API api;
    const QString task = ok(api.post("/api/tasks", parseService(R"({"title":"Book the room"})")))["id"].text();
    ASSERT_FALSE(task.isEmpty());
    const QString undo = ok(api.del("/api/tasks/" + API::segment(task)))["undo_id"].text();
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_FALSE(undo.startsWith("event-"));
    ok(api.post("/api/undo/" + API::segment(undo), JSON(JSON::Object{})));
}

TEST_F(CalendarService, ALockedEventIsKeptAsItsCalendarHasIt) {
    const API api;
    const JSON holiday = eventTitled(ok(api.get("/api/events")), "Bank holiday");
    ASSERT_TRUE(readFlag(holiday["locked"]));
    const QString path = "/api/events/" + API::segment(holiday["id"].text());
    EXPECT_EQ(refusal(api.patch(path, parseService(R"({"title":"Mine now"})"))),
              "This event can't be changed here.");
    EXPECT_EQ(refusal(api.del(path)), "This event can't be removed here.");
    EXPECT_EQ(ok(api.patch(path, parseService("{}")))["event"]["title"].text(), "Bank holiday");
}

TEST_F(CalendarService, ConnectionsSyncAndMembers) {
    const API api;
    const JSON calendars = ok(api.get("/api/calendars"));
    const JSONArray connections = readList(calendars["connections"]);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0]["label"].text(), "Work account");
    EXPECT_EQ(readList(connections[0]["calendars"]).size(), 3u);

    const JSON sync = ok(api.post("/api/calendars/sync", JSON(JSON::Object{})));
    EXPECT_EQ(sync["connected"].integer(), 1);
    EXPECT_FALSE(readFlag(sync["changed"]));

    auto& db = app->database();
    ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('studio', 'Studio', 'team')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES ('bea', 'bea@studio.example', "
                "'Bea Moreau', 'studio')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO members (workspace, account) VALUES ('studio', 'local'), ('studio', 'bea')"));
    const JSONArray members = readList(ok(api.get("/api/members", {}, "studio"))["members"]);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]["name"].text(), "Bea Moreau");
    EXPECT_EQ(members[0]["email"].text(), "bea@studio.example");
    EXPECT_EQ(refusal(api.get("/api/members", {}, "elsewhere")), "That space is not one of yours.");
    EXPECT_EQ(refusal(api.get("/api/members")), "That space is not one of yours.");
}
