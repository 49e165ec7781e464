// The service's faults for tests: chosen requests refused, answered late (after a delay or when released,
// abandoned unhandled when the client hangs up first) or dropped, a given number of times, and none unless
// a test sets them.

#include "service/Faults.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <future>
#include <map>

using nolvar::service::Database;
using nolvar::service::Fault;
using nolvar::service::RandomFaults;
using nolvar::service::ServiceApp;
using nolvar::test::fetch;
using nolvar::test::receive;
using nolvar::test::spinUntil;

namespace {

class FaultsTest : public nolvar::test::ServiceAppSetup {
protected:
    httplib::Headers bearer() const { return {{"Authorization", "Bearer " + m_token}}; }
    QString url(const QString& path) const { return QString::fromStdString(m_app->origin()) + path; }

    // The account's name as the service keeps it.
    std::string storedName() {
        const auto rows = m_app->database().query("SELECT name FROM accounts WHERE id = 'local'");
        return rows && !rows->empty() ? Database::text(rows->front()[0]) : "<none>";
    }
    nolvar::test::Received rename(const std::string& name) {
        return receive(m_app->port(), "PATCH", "/api/me", R"({"name":")" + name + R"("})", bearer());
    }
    int taskCount() {
        const auto rows = m_app->database().query("SELECT COUNT(*) FROM tasks WHERE title = 'Call Ada'");
        return rows && !rows->empty() ? int(Database::integer(rows->front()[0])) : -1;
    }
};

TEST(Faults, ReadsAListOfFaults) {
    std::string error;
    const auto faults = Fault::parseList(
        R"([{"method":"patch","path":"/api/tasks/:id","status":422,"error":"No.","times":2},)"
        R"( {"method":"GET","path":"/api/me","delay":3000},{"method":"*","path":"/api/brain","drop":true}])",
        error);
    ASSERT_TRUE(faults) << error;
    ASSERT_EQ(faults->size(), 3u);
    EXPECT_EQ((*faults)[0].method, "PATCH");
    EXPECT_EQ((*faults)[0].kind, Fault::Kind::refuse);
    EXPECT_EQ((*faults)[0].status, 422);
    EXPECT_EQ((*faults)[0].message, "No.");
    EXPECT_EQ((*faults)[0].times, 2);
    EXPECT_EQ((*faults)[1].kind, Fault::Kind::late);
    EXPECT_EQ((*faults)[1].delayMs, 3000);
    EXPECT_EQ((*faults)[1].times, 1);
    EXPECT_EQ((*faults)[2].kind, Fault::Kind::drop);

    // A delay with a status or a drop: a refusal after a while.
    const auto lateRefusals = Fault::parseList(
        R"([{"method":"POST","path":"/api/chats","status":503,"error":"Busy.","delay":2000},)"
        R"( {"method":"GET","path":"/api/me","drop":true,"delay":500}])",
        error);
    ASSERT_TRUE(lateRefusals) << error;
    EXPECT_EQ((*lateRefusals)[0].kind, Fault::Kind::refuse);
    EXPECT_EQ((*lateRefusals)[0].status, 503);
    EXPECT_EQ((*lateRefusals)[0].delayMs, 2000);
    EXPECT_EQ((*lateRefusals)[1].kind, Fault::Kind::drop);
    EXPECT_EQ((*lateRefusals)[1].delayMs, 500);

    // A stalled reply: handled at once, its reply held for the delay.
    const auto stalled =
        Fault::parseList(R"([{"method":"POST","path":"/api/ask","stall":true,"delay":1500}])", error);
    ASSERT_TRUE(stalled) << error;
    EXPECT_EQ((*stalled)[0].kind, Fault::Kind::stall);
    EXPECT_EQ((*stalled)[0].delayMs, 1500);

    // A random mix is read only where it is asked for.
    std::optional<RandomFaults> random;
    ASSERT_TRUE(Fault::parseList(
        R"([{"seed":42,"delay":800,"rate":0.3,"drop":0,"late":1,"path":"/api/chats"}])", error, &random))
        << error;
    ASSERT_TRUE(random);
    EXPECT_EQ(random->seed, 42u);
    EXPECT_EQ(random->maxDelayMs, 800);
    EXPECT_DOUBLE_EQ(random->refuseRate, 0.3);
    EXPECT_DOUBLE_EQ(random->dropShare, 0);
    EXPECT_DOUBLE_EQ(random->lateShare, 1);
    EXPECT_EQ(random->pathPrefix, "/api/chats");
    EXPECT_FALSE(Fault::parseList(R"([{"seed":42}])", error));
    for (const char* bad : {R"([{"seed":-1}])", R"([{"seed":1.5}])", R"([{"seed":1,"rate":1.5}])",
                            R"([{"seed":1,"delay":-1}])", R"([{"seed":1,"path":"api"}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Fault::parseList(bad, error, &random));
    }

    for (const char* bad :
         {"", "{}", "[1]", R"([{"path":"/api/me","status":500}])", R"([{"method":"GET","status":500}])",
          R"([{"method":"GET","path":"api/me","status":500}])", R"([{"method":"GET","path":"/api/me"}])",
          R"([{"method":"GET","path":"/api/me","status":500,"drop":true}])",
          R"([{"method":"GET","path":"/api/me","status":200}])",
          R"([{"method":"GET","path":"/api/me","delay":-5}])",
          R"([{"method":"GET","path":"/api/me","delay":"soon"}])",
          R"([{"method":"GET","path":"/api/me","drop":true,"times":0}])",
          R"([{"method":"GET","path":"/api/me","stall":true}])",
          R"([{"method":"GET","path":"/api/me","stall":true,"status":500,"delay":10}])"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(Fault::parseList(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(FaultsTest, RefusesTheChosenRequestsAGivenNumberOfTimes) {
    // None by default.
    ASSERT_EQ(rename("Ada").status, 200);
    EXPECT_EQ(storedName(), "Ada");

    m_app->faults().add(Fault{"patch", "/api/me", Fault::Kind::refuse, 422, "That name is taken.", 0, 2});
    // Another method or path goes through.
    EXPECT_EQ(receive(m_app->port(), "GET", "/api/me", {}, bearer()).status, 200);
    for (int i = 0; i < 2; ++i) {
        const auto refused = rename("Grace");
        ASSERT_TRUE(refused.ok);
        EXPECT_EQ(refused.status, 422);
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(refused.body())).object(),
                  QJsonObject({{"error", "That name is taken."}}));
        EXPECT_EQ(storedName(), "Ada");
    }
    EXPECT_EQ(rename("Grace").status, 200);
    EXPECT_EQ(storedName(), "Grace");
    EXPECT_EQ(m_app->faults().taken(), 2);

    // A pattern takes any one segment; "*" any method.
    m_app->faults().add(Fault{"*", "/api/tasks/:id", Fault::Kind::refuse, 503, "Busy.", 0, 1});
    EXPECT_EQ(receive(m_app->port(), "DELETE", "/api/tasks/t-1", {}, bearer()).status, 503);
    EXPECT_NE(receive(m_app->port(), "DELETE", "/api/tasks/t-1", {}, bearer()).status, 503);
}

TEST_F(FaultsTest, AKeptAliveConnectionCarriesOnAfterARefusal) {
    m_app->faults().add(Fault{"POST", "/api/tasks", Fault::Kind::refuse, 500, "Not now.", 0, 1});
    httplib::Client client("127.0.0.1", m_app->port());
    client.set_keep_alive(true);
    client.set_default_headers(bearer());
    const std::string body = R"({"title":"Call Ada"})";
    const auto refused = client.Post("/api/tasks", body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    const auto taken = client.Post("/api/tasks", body, "application/json");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200);
    EXPECT_EQ(taskCount(), 1);
}

TEST_F(FaultsTest, AnswersOrRefusesLateAfterADelayOrWhenReleased) {
    m_app->faults().add(Fault{"PATCH", "/api/me", Fault::Kind::late, 500, {}, 400, 1});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(rename("Late").status, 200);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(storedName(), "Late");

    // Held: nothing is handled until the release.
    m_app->faults().add(Fault{"PATCH", "/api/me", Fault::Kind::late, 500, {}, -1, 1});
    auto reply = std::async(std::launch::async, [this] { return rename("Held"); });
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().held() == 1; }));
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(storedName(), "Late");
    m_app->faults().release();
    EXPECT_EQ(reply.get().status, 200);
    EXPECT_EQ(storedName(), "Held");
    EXPECT_EQ(m_app->faults().held(), 0);

    // A refusal held the same way fails only once released, and changes nothing.
    m_app->faults().add(Fault{"PATCH", "/api/me", Fault::Kind::refuse, 503, "Resting.", -1, 1});
    auto refused = std::async(std::launch::async, [this] { return rename("Refused"); });
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().held() == 1; }));
    EXPECT_EQ(refused.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    m_app->faults().release();
    EXPECT_EQ(refused.get().status, 503);
    EXPECT_EQ(storedName(), "Held");
}

TEST_F(FaultsTest, AHeldRequestWhoseClientHangsUpIsNeverHandled) {
    m_app->faults().add(Fault{"POST", "/api/tasks", Fault::Kind::late, 500, {}, -1, 1});
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url("/api/tasks"))};
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + m_token));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.post(request, QByteArray(R"({"title":"Call Ada"})"));
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().held() == 1; }));
    // What a cancelled call does.
    reply->abort();
    reply->deleteLater();
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().abandoned() == 1; }));
    m_app->faults().release();
    EXPECT_EQ(taskCount(), 0);
    // The next one is handled.
    EXPECT_EQ(fetch(manager, "POST", url("/api/tasks"), R"({"title":"Call Ada"})", 5000,
                    QByteArray::fromStdString("Bearer " + m_token))
                  .status,
              200);
    EXPECT_EQ(taskCount(), 1);
}

TEST_F(FaultsTest, DropsTheConnectionWithoutHandlingTheRequest) {
    m_app->faults().add(Fault{"POST", "/api/tasks", Fault::Kind::drop, 500, {}, 0, 1});
    QNetworkAccessManager manager;
    const auto authorization = QByteArray::fromStdString("Bearer " + m_token);
    const auto dropped =
        fetch(manager, "POST", url("/api/tasks"), R"({"title":"Call Ada"})", 5000, authorization);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_NE(dropped.error, QNetworkReply::TimeoutError);
    EXPECT_EQ(taskCount(), 0);
    EXPECT_EQ(
        fetch(manager, "POST", url("/api/tasks"), R"({"title":"Call Ada"})", 5000, authorization).status,
        200);
    EXPECT_EQ(taskCount(), 1);
}

// What a mix draws for a run of requests, as text.
std::string draws(const RandomFaults& random,
                  const std::vector<std::pair<std::string, std::string>>& requests) {
    std::string said;
    std::map<std::string, int> counts;
    for (const auto& [method, path] : requests) {
        const auto fault = random.draw(method, path, counts[method + RandomFaults::shape(path)]++);
        said += !fault                             ? "-"
                : fault->kind == Fault::Kind::late ? "L" + std::to_string(fault->delayMs)
                : fault->kind == Fault::Kind::drop ? "D" + std::to_string(fault->delayMs)
                                                   : "R" + std::to_string(fault->delayMs);
        said += ' ';
    }
    return said;
}

TEST(RandomFaults, TheSameSeedFailsTheSameRequestsTheSameWay) {
    RandomFaults random;
    random.seed = 11;
    random.maxDelayMs = 3000;
    random.refuseRate = 0.2;
    std::vector<std::pair<std::string, std::string>> requests;
    for (int i = 0; i < 200; ++i)
        requests.push_back({i % 3 ? "GET" : "PATCH", "/api/chats/c" + std::to_string(i % 7)});
    const std::string first = draws(random, requests);
    EXPECT_EQ(draws(random, requests), first);
    // Ids the service made read alike: another run's ids fail the same way.
    auto renamed = requests;
    for (auto& request : renamed)
        request.second += "x9Q";
    EXPECT_EQ(draws(random, renamed), first);
    EXPECT_EQ(RandomFaults::shape("/api/chats/5f3a9c/msgs/team-studio"), "/api/chats/:/msgs/team-studio");
    random.seed = 12;
    EXPECT_NE(draws(random, requests), first);

    // Delays run from 0 to the longest, most of them short; about a fifth are refused, some dropped, some
    // late.
    random.seed = 11;
    int delayed = 0, short_ = 0, refused = 0, dropped = 0, lateRefusals = 0, longest = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto fault = random.draw("GET", "/api/brain", i);
        if (!fault)
            continue;
        longest = std::max(longest, fault->delayMs);
        if (fault->kind == Fault::Kind::late) {
            ++delayed;
            short_ += fault->delayMs < 1000 ? 1 : 0;
        } else {
            ++refused;
            dropped += fault->kind == Fault::Kind::drop ? 1 : 0;
            lateRefusals += fault->delayMs > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(short_, delayed / 2);
    EXPECT_GT(longest, 2000);
    EXPECT_LE(longest, 3000);
    EXPECT_NEAR(refused, 400, 80);
    EXPECT_GT(dropped, 0);
    EXPECT_LT(dropped, refused / 2);
    EXPECT_GT(lateRefusals, refused / 4);
    EXPECT_LT(lateRefusals, refused * 3 / 4);
}

TEST_F(FaultsTest, ARandomMixFailsRequestsAsItDrewThem) {
    RandomFaults random;
    random.seed = 5;
    random.maxDelayMs = 300;
    random.refuseRate = 0.5;
    random.dropShare = 0;
    random.pathPrefix = "/api/me";
    m_app->faults().setRandom(random);
    // A listed fault comes first; paths outside the mix go through.
    m_app->faults().add(Fault{"PATCH", "/api/me", Fault::Kind::refuse, 409, "Listed.", 0, 1});
    EXPECT_EQ(rename("First").status, 409);
    EXPECT_EQ(receive(m_app->port(), "GET", "/api/chats", {}, bearer()).status, 200);
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        const auto expected = random.draw("PATCH", "/api/me", i);
        const bool refuses = expected && expected->kind == Fault::Kind::refuse;
        const std::string name = "Name" + std::to_string(i);
        const auto reply = rename(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(reply.status, refuses ? 503 : 200);
        if (refuses) {
            ++refused;
            EXPECT_NE(storedName(), name);
        } else {
            EXPECT_EQ(storedName(), name);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(int(m_app->faults().drawnRefusals().size()), refused);
}

TEST_F(FaultsTest, ARefusalGivenADelayComesLate) {
    std::string error;
    const auto faults = Fault::parseList(
        R"([{"method":"PATCH","path":"/api/me","status":503,"error":"Busy.","delay":400}])", error);
    ASSERT_TRUE(faults) << error;
    m_app->faults().add(faults->front());
    QElapsedTimer clock;
    clock.start();
    const auto refused = rename("Late");
    EXPECT_EQ(refused.status, 503);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(storedName().find("Late"), std::string::npos);
}

TEST_F(FaultsTest, StoppingEndsAHeldRequest) {
    m_app->faults().add(Fault{"GET", "/api/me", Fault::Kind::late, 500, {}, -1, 1});
    auto reply = std::async(std::launch::async,
                            [this] { return receive(m_app->port(), "GET", "/api/me", {}, bearer()); });
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().held() == 1; }));
    QElapsedTimer clock;
    clock.start();
    m_app->stop();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_NE(reply.get().status, 200);
}

} // namespace
