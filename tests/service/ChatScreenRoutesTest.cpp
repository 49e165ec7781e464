// The chat screen's paths on the standalone service: home chips, a card's decision and its undo, and a
// chat's share link through its life; an entry's follow-up card, decided without a chat, makes its task.

#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

// Shares the request helper of the tests below; the running service, m_app, and the bearer token,
// m_token, come from the base class.
class ChatScreenRoutesTest : public nolvar::test::ServiceAppSetup {
protected:
    // Sends one request with the account's token, checks its status and returns the body as an
    // object. The checks are EXPECTs, so a wrong status is reported with the method, path and body
    // while the test carries on. A body that isn't a JSON object comes back as an empty object,
    // whose fields then read as empty values.
    QJsonObject call(const std::string& method, const std::string& target, const std::string& body,
                     int status) {
        const auto got =
            receive(m_app->port(), method, target, body,
                    {{"Authorization", "Bearer " + m_token}, {"Content-Type", "application/json"}});
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.status, status) << method << " " << target << " " << got.body();
        return QJsonDocument::fromJson(QByteArray::fromStdString(got.body())).object();
    }
};

TEST_F(ChatScreenRoutesTest, HomeCardsUndoAndShareLinks) {
    EXPECT_EQ(call("GET", "/api/home", "", 200)["chips"].toArray().size(), 4);

    const QJsonObject done =
        call("POST", "/api/ask/card",
             R"({"id":"k1","action":"confirm","chat":"welcome-chat","payload":{"title":"Call Ana"}})", 200);
    EXPECT_EQ(done["text"].toString(), QString::fromUtf8("Added “Call Ana”"));
    const std::string undo = done["undo_id"].toString().toStdString();
    // Stops here when no undo id came back, since the undo paths below are built from it.
    ASSERT_FALSE(undo.empty());
    // This card, decided in a chat, takes a second decision under the same id; a follow-up card
    // answers 409 to that, as the next test shows.
    call("POST", "/api/ask/card", R"({"id":"k1","action":"cancel","chat":"welcome-chat","payload":{}})", 200);
    call("POST", "/api/ask/card", R"({"id":"k1","action":"maybe"})", 400);
    call("POST", "/api/ask/card", R"({"id":"k1","action":"confirm","chat":"not-mine"})", 404);
    // An undo id works once: the first call takes the card's effect back, the second gets 409, and
    // an id that was never given out gets 404.
    call("POST", "/api/undo/" + undo, R"({"chat":"welcome-chat"})", 200);
    call("POST", "/api/undo/" + undo, R"({"chat":"welcome-chat"})", 409);
    call("POST", "/api/undo/unknown", R"({})", 404);

    EXPECT_TRUE(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].isNull());
    const QJsonObject made = call("POST", "/api/chats/welcome-chat/share",
                                  R"({"visibility":"public","expires":"7"})", 200)["share"]
                                 .toObject();
    EXPECT_TRUE(made["url"].toString().contains("/s/"));
    EXPECT_EQ(made["visibility"].toString(), "public");
    // The end is only checked to be there; its value is kept in made to compare with the one after
    // "keep".
    EXPECT_FALSE(made["expires_at"].toString().isEmpty());
    // "keep" leaves the end as it is; the link stays the same.
    const QJsonObject kept = call("POST", "/api/chats/welcome-chat/share",
                                  R"({"visibility":"private","expires":"keep"})", 200)["share"]
                                 .toObject();
    // A second POST changes the visibility of the link there is: the same address, now private,
    // and the GET below reads the change back.
    EXPECT_EQ(kept["url"], made["url"]);
    EXPECT_EQ(kept["expires_at"], made["expires_at"]);
    EXPECT_EQ(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].toObject()["visibility"],
              "private");
    call("POST", "/api/chats/welcome-chat/share", R"({"visibility":"everyone","expires":"1"})", 400);
    call("GET", "/api/chats/not-mine/share", "", 404);
    // After the DELETE the GET still answers 200, with a null share, as before the link was made;
    // 404 is for a chat that can't be found.
    call("DELETE", "/api/chats/welcome-chat/share", "", 200);
    EXPECT_TRUE(call("GET", "/api/chats/welcome-chat/share", "", 200)["share"].isNull());
}

TEST_F(ChatScreenRoutesTest, AFollowUpCardMakesItsTaskAndItsUndoTakesItBack) {
    // The two spaces in "Call  Ana" are deliberate to the checks: the card must carry the point's
    // text unchanged.
    call("PATCH", "/api/brain/welcome", R"({"action_items":[{"task":"Call  Ana"}]})", 200);
    const QJsonArray cards = call("GET", "/api/brain/welcome/cards", "", 200)["cards"].toArray();
    ASSERT_EQ(cards.size(), 1);
    const QJsonObject card = cards[0].toObject();
    EXPECT_EQ(card["title"].toString(), "Call  Ana");
    const std::string id = card["id"].toString().toStdString();
    // Asked again, the undecided card is the same one.
    EXPECT_EQ(call("GET", "/api/brain/welcome/cards", "", 200)["cards"].toArray()[0].toObject()["id"],
              card["id"]);
    // Asks the service again at each call, so the same check can be made before and after the
    // undo. It reads the entry's own tasks, which ties the new task to the entry the card came
    // from.
    const auto taskTitles = [this] {
        QStringList titles;
        for (const auto& task : call("GET", "/api/brain/welcome", "", 200)["tasks"].toArray())
            titles << task.toObject()["title"].toString();
        return titles;
    };

    // The title sent with the decision wins over the card's own: the card says "Call  Ana", yet
    // both the reply and the task say "Call Ana today". The chat is empty because the card belongs
    // to an entry.
    const QJsonObject done = call(
        "POST", "/api/ask/card",
        R"({"id":")" + id + R"(","action":"confirm","chat":"","payload":{"title":"Call Ana today"}})", 200);
    EXPECT_EQ(done["text"].toString(), QString::fromUtf8("Added “Call Ana today”"));
    EXPECT_TRUE(taskTitles().contains("Call Ana today"));
    // A card is decided once.
    call("POST", "/api/ask/card", R"({"id":")" + id + R"(","action":"cancel","chat":""})", 409);
    const std::string undo = done["undo_id"].toString().toStdString();
    call("POST", "/api/undo/" + undo, R"({"chat":""})", 200);
    EXPECT_FALSE(taskTitles().contains("Call Ana today"));
    call("POST", "/api/undo/" + undo, R"({"chat":""})", 409);

    // The point is loose again: a new card; putting it aside makes nothing.
    const QJsonArray again = call("GET", "/api/brain/welcome/cards", "", 200)["cards"].toArray();
    ASSERT_EQ(again.size(), 1);
    const std::string second = again[0].toObject()["id"].toString().toStdString();
    // The undo doesn't reopen the decided card; the point gets one with a new id, so the old id
    // stays decided.
    EXPECT_NE(second, id);
    call("POST", "/api/ask/card", R"({"id":")" + second + R"(","action":"cancel","chat":""})", 200);
    // Cancelling is final too: a later confirm gets 409 and makes no task.
    call("POST", "/api/ask/card", R"({"id":")" + second + R"(","action":"confirm","chat":""})", 409);
    EXPECT_FALSE(taskTitles().contains("Call  Ana"));
}

} // namespace
