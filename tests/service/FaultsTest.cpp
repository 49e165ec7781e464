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

using nolvar::service::Database;
using nolvar::service::Fault;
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

    for (const char* bad :
         {"", "{}", "[1]", R"([{"path":"/api/me","status":500}])", R"([{"method":"GET","status":500}])",
          R"([{"method":"GET","path":"api/me","status":500}])", R"([{"method":"GET","path":"/api/me"}])",
          R"([{"method":"GET","path":"/api/me","status":500,"drop":true}])",
          R"([{"method":"GET","path":"/api/me","status":200}])",
          R"([{"method":"GET","path":"/api/me","delay":-5}])",
          R"([{"method":"GET","path":"/api/me","delay":"soon"}])",
          R"([{"method":"GET","path":"/api/me","drop":true,"times":0}])"}) {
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
