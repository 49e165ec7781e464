#include "client/CallbackLink.h"
#include "client/Notices.h"
#include "platform/SingleInstance.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/Door.h"
#include "support/DoorBrowser.h"
#include "tests/session/SessionFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <httplib.h>

using namespace nolvar;
using namespace nolvar::test;
using service::ServiceApp;

namespace {

// The app against the standalone service on loopback, reached through a second launch as the browser's
// callback would reach it.
class SignInEndToEndTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        std::string error;
        app = ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->start(0, error)) << error;
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
        instance = std::make_unique<SingleInstance>(dir.filePath("nolvar.socket"));
        ASSERT_TRUE(instance->listen());
        // What the app does with a link from a second launch.
        QObject::connect(instance.get(), &SingleInstance::linkReceived, [this](const QString& link) {
            if (!isCallbackLink(link) || !model->sheet().deliver(link))
                model->openLink(link);
        });
    }
    void TearDown() override {
        instance.reset();
        app.reset();
        SessionFixture::TearDown();
    }

    httplib::Client web() const { return httplib::Client("127.0.0.1", app->port()); }

    // The browser on the door page: the link it is sent to, which a failed door leaves empty.
    std::string followDoor(const QUrl& door) {
        std::string link = test::followDoor(app->port(), door);
        EXPECT_FALSE(link.empty()) << door.toString().toStdString();
        return link;
    }

    int storedTokens() {
        const auto rows = app->database().query("SELECT COUNT(*) FROM tokens");
        return rows ? int(service::Database::integer(rows->front()[0])) : -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<ServiceApp> app;
    std::unique_ptr<SingleInstance> instance;
};

} // namespace

TEST_F(SignInEndToEndTest, SignInStartAgainAndSignOut) {
    ASSERT_TRUE(awaitVoid(model->boot()));
    ASSERT_EQ(model->phase(), AppModel::Phase::signedOut);

    std::optional<std::optional<Door::Error>> signedIn;
    auto signInNow = [&]() -> QCoro::Task<> { signedIn = co_await model->signIn(); };
    auto run = signInNow();
    ASSERT_TRUE(spinUntil([&] { return !browser.opened.isEmpty(); }));
    const std::string callback = followDoor(browser.opened[0]);
    ASSERT_EQ(callback.rfind("tesquaar://auth?code=", 0), 0u) << callback;
    // The browser hands the callback to a second launch of the app, which hands it over and exits.
    EXPECT_EQ(await(SingleInstance::handOff(dir.filePath("nolvar.socket"), QString::fromStdString(callback))),
              true);
    ASSERT_TRUE(spinUntil([&] { return signedIn.has_value(); }));
    ASSERT_FALSE(*signedIn) << (*signedIn)->description().toStdString();

    EXPECT_EQ(model->phase(), AppModel::Phase::signedIn);
    ASSERT_TRUE(model->me());
    EXPECT_EQ(model->me()->account.email, "you@nolvar.local");
    ASSERT_EQ(model->recents().size(), 2);
    EXPECT_EQ(model->recents()[0].id, "welcome-chat");
    EXPECT_EQ(calendar.starts, 1);
    EXPECT_EQ(calendar.calls, QStringList({"email you@nolvar.local", "start"}));
    EXPECT_EQ(feed.starts, 1);
    const QString token = store->items.value(TokenStore::deviceTokenKey);
    EXPECT_EQ(token.size(), 43);
    EXPECT_EQ(storedTokens(), 1);
    // The cached profile sits in a settings file that only the user can read.
    EXPECT_EQ(JSON::parse(ProfileCache::read().value_or("")), model->me()->raw);
    EXPECT_EQ(QFile::permissions(ProfileCache::fileName()) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    // A later start is signed in from the store and the cache before any reply.
    auto later = std::make_unique<AppModel>(clock);
    later->setWidgetFeedPort(&feed);
    bool booted = false;
    auto bootNow = [&]() -> QCoro::Task<> {
        co_await later->boot();
        booted = true;
    };
    auto boot = bootNow();
    EXPECT_EQ(later->phase(), AppModel::Phase::signedIn);
    EXPECT_EQ(later->me(), model->me());
    ASSERT_TRUE(spinUntil([&] { return booted; }));
    model.reset();

    // Signing out ends the device's token on the service and forgets it here.
    ASSERT_TRUE(awaitVoid(later->signOut()));
    EXPECT_EQ(later->phase(), AppModel::Phase::signedOut);
    EXPECT_FALSE(store->items.contains(TokenStore::deviceTokenKey));
    EXPECT_FALSE(ProfileCache::read());
    EXPECT_EQ(storedTokens(), 0);
}

TEST_F(SignInEndToEndTest, RefusedTokenSignsOutWithTheSentence) {
    store->items.insert(TokenStore::deviceTokenKey,
                        QString::fromStdString(app->issueToken("local", "tests")));
    ASSERT_TRUE(awaitVoid(model->boot()));
    ASSERT_EQ(model->phase(), AppModel::Phase::signedIn);

    // The device is signed out on the service; the next call of a screen finds out.
    ASSERT_TRUE(app->database().exec("DELETE FROM tokens"));
    const auto reply = await(API().get("/api/chats"));
    ASSERT_TRUE(reply && !reply->ok());
    settle();
    EXPECT_EQ(model->phase(), AppModel::Phase::signedOut);
    EXPECT_FALSE(store->items.contains(TokenStore::deviceTokenKey));
    EXPECT_FALSE(ProfileCache::read());
    EXPECT_EQ(toastTexts(), QStringList{"You're signed out. Sign in again."});
}

TEST_F(SignInEndToEndTest, TheServiceChecksTheDoorAndTheProofKey) {
    auto client = web();
    const QString verifier = Door::makeVerifier();
    const QString challenge = Door::challenge(verifier);
    for (const auto& target : {std::string("/app/auth/door?app=evil&challenge=") + challenge.toStdString(),
                               std::string("/app/auth/door?app=tesquaar&challenge=short")}) {
        const auto page = client.Get(target);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 400) << target;
    }

    const auto redeem = [&](const std::string& code, const QString& proof) {
        const auto body =
            JSON::object({{"code", QString::fromStdString(code)}, {"verifier", proof}}).encoded();
        const auto reply = client.Post("/app/auth/redeem", body.toStdString(), "application/json");
        return reply ? reply->status : 0;
    };
    const auto codeOf = [&](const std::string& location) {
        return QUrlQuery(QUrl(QString::fromStdString(location))).queryItemValue("code").toStdString();
    };
    const std::string door =
        "/app/auth/door?app=tesquaar&challenge=" + challenge.toStdString() + "&device=Tests";
    // A wrong verifier is refused, and the code is spent with it.
    const std::string first = codeOf(followDoor(QUrl(app->origin().c_str() + QString::fromStdString(door))));
    EXPECT_EQ(redeem(first, Door::makeVerifier()), 400);
    EXPECT_EQ(redeem(first, verifier), 400);
    const std::string second = codeOf(followDoor(QUrl(app->origin().c_str() + QString::fromStdString(door))));
    EXPECT_EQ(redeem(second, verifier), 200);
    EXPECT_EQ(redeem(second, verifier), 400);
    EXPECT_EQ(storedTokens(), 1);

    // Every /api/ path but the analytics wants a device token.
    EXPECT_EQ(client.Get("/api/me")->status, 401);
    EXPECT_EQ(client.Post("/api/auth/signout", "{}", "application/json")->status, 401);
}
