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

    // A reply lost once the request was handled: refused with a status, or dropped, a stream's after some
    // of its pieces.
    const auto lost =
        Fault::parseList(R"([{"method":"POST","path":"/api/tasks","status":503,"after":true},)"
                         R"( {"method":"POST","path":"/api/tasks","drop":true,"after":true,"delay":300},)"
                         R"( {"method":"POST","path":"/api/ask","drop":true,"after":true,"pieces":3}])",
                         error);
    ASSERT_TRUE(lost) << error;
    EXPECT_EQ((*lost)[0].kind, Fault::Kind::refuseAfter);
    EXPECT_EQ((*lost)[0].status, 503);
    EXPECT_EQ((*lost)[1].kind, Fault::Kind::dropAfter);
    EXPECT_EQ((*lost)[1].delayMs, 300);
    EXPECT_EQ((*lost)[2].kind, Fault::Kind::dropAfter);
    EXPECT_EQ((*lost)[2].pieces, 3);
    for (const auto& fault : *lost)
        EXPECT_TRUE(fault.acts());
    EXPECT_FALSE((*lateRefusals)[0].acts());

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
    ASSERT_TRUE(Fault::parseList(R"([{"seed":3,"after":0.5}])", error, &random)) << error;
    EXPECT_DOUBLE_EQ(random->afterShare, 0.5);
    for (const char* bad :
         {R"([{"seed":-1}])", R"([{"seed":1.5}])", R"([{"seed":1,"rate":1.5}])", R"([{"seed":1,"after":2}])",
          R"([{"seed":1,"delay":-1}])", R"([{"seed":1,"path":"api"}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Fault::parseList(bad, error, &random));
    }

    for (const char* bad : {"",
                            "{}",
                            "[1]",
                            R"([{"path":"/api/me","status":500}])",
                            R"([{"method":"GET","status":500}])",
                            R"([{"method":"GET","path":"api/me","status":500}])",
                            R"([{"method":"GET","path":"/api/me"}])",
                            R"([{"method":"GET","path":"/api/me","status":500,"drop":true}])",
                            R"([{"method":"GET","path":"/api/me","status":200}])",
                            R"([{"method":"GET","path":"/api/me","delay":-5}])",
                            R"([{"method":"GET","path":"/api/me","delay":"soon"}])",
                            R"([{"method":"GET","path":"/api/me","drop":true,"times":0}])",
                            R"([{"method":"GET","path":"/api/me","stall":true}])",
                            R"([{"method":"GET","path":"/api/me","stall":true,"status":500,"delay":10}])",
                            R"([{"method":"GET","path":"/api/me","after":true}])",
                            R"([{"method":"GET","path":"/api/me","after":true,"delay":10}])",
                            R"([{"method":"GET","path":"/api/me","stall":true,"after":true,"delay":10}])",
                            R"([{"method":"GET","path":"/api/me","drop":true,"pieces":2}])",
                            R"([{"method":"GET","path":"/api/me","status":500,"after":true,"pieces":2}])",
                            R"([{"method":"GET","path":"/api/me","drop":true,"after":true,"pieces":-1}])"}) {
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

// A reply lost after the service stored the change: the client hears a refusal or a dropped connection,
// and the task is there all the same.
TEST_F(FaultsTest, AReplyLostAfterTheRequestWasHandledLeavesItsChangeStored) {
    struct Case {
        const char* name;
        Fault::Kind kind;
        int delayMs;
    };
    const Case cases[] = {{"refused", Fault::Kind::refuseAfter, 0},
                          {"refused after a while", Fault::Kind::refuseAfter, 300},
                          {"dropped", Fault::Kind::dropAfter, 0},
                          {"dropped after a while", Fault::Kind::dropAfter, 300}};
    QNetworkAccessManager manager;
    const auto authorization = QByteArray::fromStdString("Bearer " + m_token);
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->faults().add(Fault{"POST", "/api/tasks", c.kind, 502, "Lost.", c.delayMs, 1});
        QElapsedTimer clock;
        clock.start();
        const auto lost =
            fetch(manager, "POST", url("/api/tasks"), R"({"title":"Call Ada"})", 5000, authorization);
        EXPECT_GE(clock.elapsed(), c.delayMs);
        if (c.kind == Fault::Kind::refuseAfter) {
            EXPECT_EQ(lost.status, 502);
            EXPECT_EQ(QJsonDocument::fromJson(lost.body).object(), QJsonObject({{"error", "Lost."}}));
        } else {
            // Qt may end a reply whose connection closed right after its head as whole, short of what its
            // head declared; nothing of the reply arrives either way.
            EXPECT_NE(lost.error, QNetworkReply::TimeoutError);
            EXPECT_TRUE(lost.body.isEmpty()) << lost.body.constData();
        }
        EXPECT_EQ(taskCount(), ++stored);
    }
    // The connection after it carries on.
    EXPECT_EQ(fetch(manager, "GET", url("/api/tasks"), {}, 5000, authorization).status, 200);
}

// An answer's stream cut after some of its pieces: the client has the chat and the first words, then the
// connection drops without the stream's end; the question and its whole answer are stored.
TEST_F(FaultsTest, AnAnswersStreamBreaksHalfway) {
    const auto messages = [this] {
        const auto rows = m_app->database().query("SELECT COUNT(*) FROM chat_messages");
        return rows && !rows->empty() ? Database::integer(rows->front()[0]) : -1;
    };
    const auto before = messages();
    m_app->faults().add(Fault{"POST", "/api/ask", Fault::Kind::dropAfter, 500, {}, 0, 1, 3});
    const auto cut = receive(m_app->port(), "POST", "/api/ask",
                             R"({"question":"Tell me about the rivers of Spain"})", bearer());
    const std::string said = cut.body();
    EXPECT_FALSE(cut.ok) << "the stream ended as a whole one: " << said;
    EXPECT_NE(said.find("\"chat\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"d\""), std::string::npos) << said;
    EXPECT_EQ(said.find("[DONE]"), std::string::npos) << said;
    EXPECT_EQ(said.find("\"done\""), std::string::npos) << said;
    EXPECT_EQ(messages(), before + 2);

    // Unfaulted, the same question streams to its end.
    const auto whole = receive(m_app->port(), "POST", "/api/ask",
                               R"({"question":"Tell me about the rivers of Spain"})", bearer());
    EXPECT_TRUE(whole.ok);
    EXPECT_NE(whole.body().find("[DONE]"), std::string::npos);
}

// A mix that loses replies after handling stores what it refused, and says so.
TEST_F(FaultsTest, ARandomMixCanLoseRepliesAfterStoring) {
    RandomFaults random;
    random.seed = 9;
    random.maxDelayMs = 0;
    random.refuseRate = 0.5;
    random.dropShare = 0;
    random.afterShare = 1;
    random.pathPrefix = "/api/me";
    m_app->faults().setRandom(random);
    int refused = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "Name" + std::to_string(i);
        SCOPED_TRACE(name);
        refused += rename(name).status == 503 ? 1 : 0;
        EXPECT_EQ(storedName(), name);
    }
    EXPECT_GT(refused, 0);
    const auto drawn = m_app->faults().drawnRefusals();
    ASSERT_EQ(int(drawn.size()), refused);
    for (const auto& refusal : drawn)
        EXPECT_TRUE(refusal.handled);
}

class RepeatedChangesTest : public FaultsTest {
protected:
    // A task added with a key, as the app sends a change it may send again.
    nolvar::test::Received add(const std::string& key, const std::string& title = "Call Ada",
                               httplib::Headers as = {}) {
        if (as.empty())
            as = bearer();
        as.emplace("Idempotency-Key", key);
        return receive(m_app->port(), "POST", "/api/tasks", R"({"title":")" + title + R"("})", as);
    }
    static QString idOf(const nolvar::test::Received& reply) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body()))
            .object()
            .value("id")
            .toString();
    }
};

// A change sent again with its key is answered as the first one was and stores nothing new; only the
// account's own key, a success, and the same change count.
TEST_F(RepeatedChangesTest, AChangeSentAgainWithItsKeyIsStoredOnce) {
    const auto first = add("k1");
    ASSERT_EQ(first.status, 200);
    const auto again = add("k1");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body(), first.body());
    EXPECT_EQ(taskCount(), 1);

    // As a client that takes compressed replies sends it, the reply given again reads the same.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url("/api/tasks"))};
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + m_token));
    request.setRawHeader("Idempotency-Key", "k1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.post(request, QByteArray(R"({"title":"Call Ada"})"));
    ASSERT_TRUE(spinUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll().toStdString(), first.body());
    reply->deleteLater();
    EXPECT_EQ(taskCount(), 1);

    // Another key is another change; no key at all, as before.
    EXPECT_NE(idOf(add("k2")), idOf(first));
    EXPECT_EQ(receive(m_app->port(), "POST", "/api/tasks", R"({"title":"Call Ada"})", bearer()).status, 200);
    EXPECT_EQ(taskCount(), 3);

    // The key of another change is refused, and changes nothing.
    EXPECT_EQ(add("k1", "Call Bea").status, 422);
    EXPECT_EQ(taskCount(), 3);

    // Another account's key of the same text is its own.
    const auto bea = nolvar::test::signInThroughDoor(m_app->port(), std::string("bea@example.com"));
    const auto beas = add("k1", "Call Ada", bea);
    EXPECT_EQ(beas.status, 200);
    EXPECT_NE(idOf(beas), idOf(first));
    EXPECT_EQ(taskCount(), 4);

    // A refusal before the service acted keeps nothing: the same key is handled when it comes again.
    m_app->faults().add(Fault{"POST", "/api/tasks", Fault::Kind::refuse, 503, "Busy.", 0, 1});
    EXPECT_EQ(add("k3").status, 503);
    EXPECT_EQ(taskCount(), 4);
    EXPECT_EQ(add("k3").status, 200);
    EXPECT_EQ(taskCount(), 5);
}

// The change of a reply lost after storing, sent again with its key: the client hears what the first
// stored, and the service holds it once, whether the first reply was refused or dropped.
TEST_F(RepeatedChangesTest, AChangeWhoseReplyWasLostIsAnsweredWhenSentAgain) {
    const std::pair<const char*, Fault::Kind> kinds[] = {{"refused", Fault::Kind::refuseAfter},
                                                         {"dropped", Fault::Kind::dropAfter}};
    int stored = 0;
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        const std::string key = std::string("lost-") + name;
        m_app->faults().add(Fault{"POST", "/api/tasks", kind, 503, "Lost.", 0, 1});
        const auto lost = add(key);
        EXPECT_FALSE(lost.ok && lost.status == 200);
        EXPECT_EQ(taskCount(), ++stored);
        const auto again = add(key);
        EXPECT_EQ(again.status, 200);
        EXPECT_FALSE(idOf(again).isEmpty());
        EXPECT_EQ(taskCount(), stored);
    }
}

// Sent again while the first one's reply is still held back, the change takes what the first stored.
TEST_F(RepeatedChangesTest, AChangeSentAgainWhileTheFirstReplyIsHeldTakesWhatItStored) {
    m_app->faults().add(Fault{"POST", "/api/tasks", Fault::Kind::stall, 500, {}, -1, 1});
    auto first = std::async(std::launch::async, [this] { return add("held"); });
    ASSERT_TRUE(spinUntil([&] { return m_app->faults().held() == 1; }));
    const auto second = add("held");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(taskCount(), 1);
    m_app->faults().release();
    const auto firstReply = first.get();
    EXPECT_EQ(firstReply.status, 200);
    EXPECT_EQ(second.body(), firstReply.body());
    EXPECT_EQ(taskCount(), 1);
}

} // namespace
