#pragma once

#include "client/TokenStore.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "support/BrowserPlayer.h"
#include "support/ServiceFixture.h"

#include <QSettings>

#include <memory>

namespace nolvar::test {

// A profile reply: two workspaces, the given role and previews.
inline std::string shellProfile(const std::string& role = "member", const std::string& previews = "[]",
                                bool welcome = false, const std::string& name = "Ada Lovelace") {
    return R"({"account":{"id":"acc-1","email":"ada@example.com","name":")" + name + R"(","role":")" + role +
           R"(","analytics":"yes","craft":"design"},"crafts":[{"id":"design","connect":["slack","notion"]}],)"
           R"("welcome":)" +
           (welcome ? std::string("true") : std::string("false")) + R"(,"personal":"p1","previews":)" +
           previews +
           R"(,"workspace":{"id":"w1","name":"Personal","kind":"personal"},)"
           R"("workspaces":[{"id":"w1","name":"Personal","kind":"personal"},{"id":"w2","name":"Studio Team"}]})";
}

inline const std::string shellRecents =
    R"({"chats":[{"id":"c1","title":"Quarterly plan","updated_at":"2020-03-01T09:00:00Z"},)"
    R"({"id":"c2","title":"Launch notes"}]})";

// The app state over the stand-in service, with nothing cached and the settings emptied.
class ShellFixture : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        QSettings().clear();
        ProfileCache::remove();
        model = std::make_unique<AppModel>(clock);
    }
    void TearDown() override {
        model.reset();
        ProfileCache::remove();
        QSettings().clear();
        ServiceFixture::TearDown();
    }

    void signInAs(const std::string& profile = shellProfile()) {
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        service.on("GET", "/api/me", standin::Reply::json(200, profile));
        service.on("GET", "/api/chats", standin::Reply::json(200, shellRecents));
        ASSERT_TRUE(awaitVoid(model->boot()));
        ASSERT_EQ(model->phase(), AppModel::Phase::signedIn);
    }

    BrowserPlayer browser;
    std::unique_ptr<AppModel> model;
};

} // namespace nolvar::test

namespace nolvar::test {

// A JSON reply given after a delay.
inline standin::Reply delayed(int status, const std::string& body, int ms) {
    standin::Reply reply = standin::Reply::json(status, body);
    reply.delayMs = ms;
    return reply;
}

} // namespace nolvar::test
