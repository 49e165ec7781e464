// The chat screen's paths on the standalone service: home chips, a card's decision and its undo, and a
// chat's share link through its life.

#include "service/ServiceApp.h"
#include "tests/service/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

class ChatScreenRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        std::string error;
        m_app = ServiceApp::create(m_dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(m_app) << error;
        ASSERT_TRUE(m_app->start(0, error)) << error;
        m_token = m_app->issueToken(ServiceApp::localAccount, "tests");
    }
    QJsonObject call(const std::string& method, const std::string& target, const std::string& body,
                     int status) {
        const auto got =
            receive(m_app->port(), method, target, body,
                    {{"Authorization", "Bearer " + m_token}, {"Content-Type", "application/json"}});
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.status, status) << method << " " << target << " " << got.body();
        return QJsonDocument::fromJson(QByteArray::fromStdString(got.body())).object();
    }
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceApp> m_app;
    std::string m_token;
};

TEST_F(ChatScreenRoutesTest, HomeCardsUndoAndShareLinks) {
    EXPECT_EQ(call("GET", "/api/home", "", 200)["chips"].toArray().size(), 4);

    const QJsonObject done =
        call("POST", "/api/ask/card",
             R"({"id":"k1","action":"confirm","chat":"welcome-chat","payload":{"title":"Call Ana"}})", 200);
    EXPECT_EQ(done["text"].toString(), QString::fromUtf8("Added “Call Ana”"));
    const std::string undo = done["undo_id"].toString().toStdString();
    ASSERT_FALSE(undo.empty());
    call("POST", "/api/ask/card", R"({"id":"k1","action":"cancel","chat":"welcome-chat","payload":{}})", 200);
    call("POST", "/api/ask/card", R"({"id":"k1","action":"maybe"})", 400);
    call("POST", "/api/ask/card", R"({"id":"k1","action":"confirm","chat":"not-mine"})", 404);
    call("POST", "/api/undo/" + undo, R"({"chat":"welcome-chat"})", 200);
    call("POST", "/api/undo/" + undo, R"({"chat":"welcome-chat"})", 409);
    call("POST", "/api/undo/unknown", R"({})", 404);

    EXPECT_TRUE(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].isNull());
    const QJsonObject made = call("POST", "/api/chats/welcome-chat/share",
                                  R"({"visibility":"public","expires":"7"})", 200)["share"]
                                 .toObject();
    EXPECT_TRUE(made["url"].toString().contains("/s/"));
    EXPECT_EQ(made["visibility"].toString(), "public");
    EXPECT_FALSE(made["expires_at"].toString().isEmpty());
    // "keep" leaves the end as it is; the link stays the same.
    const QJsonObject kept = call("POST", "/api/chats/welcome-chat/share",
                                  R"({"visibility":"private","expires":"keep"})", 200)["share"]
                                 .toObject();
    EXPECT_EQ(kept["url"], made["url"]);
    EXPECT_EQ(kept["expires_at"], made["expires_at"]);
    EXPECT_EQ(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].toObject()["visibility"],
              "private");
    call("POST", "/api/chats/welcome-chat/share", R"({"visibility":"everyone","expires":"1"})", 400);
    call("GET", "/api/chats/not-mine/share", "", 404);
    call("DELETE", "/api/chats/welcome-chat/share", "", 200);
    EXPECT_TRUE(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].isNull());
}

} // namespace
