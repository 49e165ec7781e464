#include "session/Door.h"
#include "client/AppInfo.h"
#include "client/LinkComponents.h"
#include "tests/session/SessionFixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class DoorTest : public SessionFixture {
protected:
    // Runs a flow, answering the page it opens in the browser with the callback (none: the user cancels).
    template <typename T>
    std::optional<T> playBrowser(QCoro::Task<T>&& flow, std::optional<QString> callback) {
        // Stays empty until the flow ends, so an empty return means that the flow never finished,
        // not that it failed.
        std::optional<T> result;
        // The task is taken by value, so the coroutine owns the flow while it is suspended; the
        // result is written through the closure.
        auto run = [&](QCoro::Task<T> task) -> QCoro::Task<> { result.emplace(co_await std::move(task)); };
        auto running = run(std::move(flow));
        // Waits for either sign of progress, because a flow that can't open a browser ends without
        // the sheet ever waiting. The cancel below then comes after the result is set and doesn't
        // change it.
        if (!spinUntil([&] { return sheet.waiting() || result; }))
            return result;
        if (callback)
            EXPECT_TRUE(sheet.deliver(*callback));
        else
            sheet.cancel();
        // A delivered callback needn't end the flow: a sign-in still has to redeem its code with
        // the service, which takes more turns of the event loop.
        spinUntil([&] { return result.has_value(); });
        return result;
    }

    // Gives nothing on success and the error otherwise. The flow's own result is already optional,
    // so playBrowser's answer is doubly so: the outer layer says whether the flow ended, the inner
    // whether it failed. A flow that never ended is turned into an error so that it can't pass for
    // a success.
    std::optional<Door::Error> signIn(std::optional<QString> callback) {
        auto result = playBrowser(Door::signIn(&sheet), std::move(callback));
        return result ? *result : Door::Error(Door::Refusal::failed);
    }

    // Gives a default JSON value when no such request was logged, so a comparison with an expected
    // object fails instead of reading a missing request.
    JSON lastBody(const std::string& method, const std::string& path) {
        auto request = service.last(method, path);
        return request ? JSON::parse(QByteArray::fromStdString(request->body)) : JSON();
    }

    WebSheet sheet{browser.opener()};
};

} // namespace

TEST(ProofKeyTest, VerifierAndChallenge) {
    // The example of the proof-key standard.
    EXPECT_EQ(Door::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // A SHA-256 digest is 32 bytes; its 256 bits at 6 bits a character need 43 characters without
    // padding, which is the length of a challenge. The verifier is held to the same length and
    // alphabet.
    const QRegularExpression alphabet("^[A-Za-z0-9_-]{43}$");
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString verifier = Door::makeVerifier();
        EXPECT_TRUE(alphabet.match(verifier).hasMatch()) << verifier.toStdString();
        EXPECT_TRUE(alphabet.match(Door::challenge(verifier)).hasMatch());
        seen.insert(verifier);
    }
    // A set drops duplicates, so a single repeated verifier would leave fewer than 50.
    EXPECT_EQ(seen.size(), 50);
    EXPECT_FALSE(Door::deviceName().isEmpty());
}

TEST_F(DoorTest, SignInOpensTheDoorAndRedeemsTheCode) {
    service.on("POST", "/app/auth/redeem", Reply::json(200, R"({"token":"tok-new"})"));
    // The link carries two codes and the first one counts: the redeem body below must hold c-1.
    EXPECT_FALSE(signIn("tesquaar://auth?code=c-1&code=c-2"));
    EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey), "tok-new");

    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl door = browser.opened[0];
    EXPECT_EQ(door.toString(QUrl::RemoveQuery), service.origin() + "/app/auth/door");
    // Query items sorted by name.
    EXPECT_TRUE(door.query().startsWith("app=tesquaar&challenge=")) << door.query().toStdString();
    const QUrlQuery query(door);
    const JSON body = lastBody("POST", "/app/auth/redeem");
    // The verifier is random, so the test derives the challenge again from the one sent to the
    // service and compares it with the one in the page address. This ties the two halves of the
    // flow together.
    EXPECT_EQ(query.queryItemValue("challenge"), Door::challenge(body["verifier"].text()));
    EXPECT_EQ(query.queryItemValue("device"), Door::deviceName());
    // The verifier is copied from the body itself, since its value was checked above; what this
    // comparison adds is the exact set of fields and the values of the others.
    EXPECT_EQ(body, JSON::object({{"code", "c-1"},
                                  {"verifier", body["verifier"]},
                                  {"device", Door::deviceName()},
                                  {"os", systemVersionLabel()},
                                  {"app_version", appVersionLabel()}}));
    EXPECT_FALSE(sheet.waiting());
}

TEST_F(DoorTest, SignInFailures) {
    struct Case {
        const char* name;
        std::optional<QString> callback;
        // Empty where the flow must end before the service is asked; redeemSent is false in the
        // same rows.
        std::optional<Reply> redeem;
        std::optional<Door::Error> expected;
        bool redeemSent;
    };
    // The body holds no token, yet this row expects offline and not the failed that a complete
    // reply without a token gives: a broken reply must be told apart from a bad one.
    Reply cut = Reply::json(200, "{}");
    cut.cut = true;
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt, Door::Error(Cancelled{}), false},
        {"empty code", "tesquaar://auth?code=", std::nullopt, Door::Error(Door::Refusal::failed), false},
        {"no code", "tesquaar://auth?error=x", std::nullopt, Door::Error(Door::Refusal::failed), false},
        {"inactive", "tesquaar://auth?code=c", Reply::json(403, R"({"error":"no"})"),
         Door::Error(Door::Refusal::inactive), true},
        {"server failure", "tesquaar://auth?code=c", Reply::json(500, R"({"error":"down"})"),
         Door::Error(Door::Refusal::failed), true},
        {"refused", "tesquaar://auth?code=c", Reply::json(401, R"({"error":"no"})"),
         Door::Error(Door::Refusal::failed), true},
        {"offline", "tesquaar://auth?code=c", cut, Door::Error(APIError::offline()), true},
        {"no token", "tesquaar://auth?code=c", Reply::json(200, R"({"ok":true})"),
         Door::Error(Door::Refusal::failed), true},
        {"null token", "tesquaar://auth?code=c", Reply::json(200, R"({"token":null})"),
         Door::Error(Door::Refusal::failed), true},
        {"empty token", "tesquaar://auth?code=c", Reply::json(200, R"({"token":""})"),
         Door::Error(Door::Refusal::failed), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearLog();
        // Put back for each case, because the refused one clears it and the next cases expect to
        // find it.
        store->items.insert(TokenStore::deviceTokenKey, "old");
        if (c.redeem)
            service.on("POST", "/app/auth/redeem", *c.redeem);
        const auto failure = signIn(c.callback);
        EXPECT_EQ(failure, c.expected);
        EXPECT_EQ(service.count("POST", "/app/auth/redeem"), c.redeemSent ? 1 : 0);
        // A failed sign-in leaves an earlier token alone, but for the client's own handling of a 401.
        EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey),
                  std::string(c.name) == "refused" ? "" : "old");
    }
    EXPECT_EQ(describe(Door::Refusal::inactive), "This account can't sign in. Write to support@nolvar.com.");

    // Without a browser, nothing is sent and the sentence says so rather than inviting another try.
    service.clearLog();
    // The opener now reports failure, so the flow ends by itself with noBrowser before the helper
    // cancels. It is set back afterwards because the fake browser keeps the setting.
    browser.opens = false;
    EXPECT_EQ(signIn(std::nullopt), Door::Error(Door::Refusal::noBrowser));
    browser.opens = true;
    EXPECT_EQ(service.count("POST", "/app/auth/redeem"), 0);
    EXPECT_EQ(describe(Door::Refusal::noBrowser), "No web browser could be opened on this computer.");
}

TEST_F(DoorTest, OneFlowWaitsAtATime) {
    // A callback with no flow waiting is ignored (which links are callbacks, the caller decides).
    EXPECT_FALSE(sheet.deliver("tesquaar://auth?code=stray"));
    std::optional<WebSheet::Ending> first, second;
    // Named lambdas: a coroutine keeps using its closure, which must outlive it.
    const QUrl addressA("https://example.com/a");
    const QUrl addressB("https://example.com/b");
    auto openA = [&]() -> QCoro::Task<> { first = co_await sheet.open(addressA); };
    auto openB = [&]() -> QCoro::Task<> { second = co_await sheet.open(addressB); };
    // The coroutine runs up to its first wait at the call, so the sheet is waiting before any
    // event is processed.
    auto a = openA();
    EXPECT_TRUE(sheet.waiting());
    // A second flow takes the place of the first, which ends as cancelled; the callback delivered
    // next goes to the second alone.
    auto b = openB();
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->kind, WebSheet::Ending::Kind::cancelled);
    EXPECT_TRUE(sheet.deliver("tesquaar://auth?code=1"));
    ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, (WebSheet::Ending{WebSheet::Ending::Kind::callback, "tesquaar://auth?code=1"}));

    // No browser can be started: the flow ends at once; only web pages are ever opened.
    browser.opens = false;
    EXPECT_EQ(await(sheet.open(QUrl("https://example.com/c")))->kind, WebSheet::Ending::Kind::failed);
    browser.opens = true;
    EXPECT_EQ(await(sheet.open(QUrl("file:///etc/passwd")))->kind, WebSheet::Ending::Kind::failed);
    // The addresses ending in a, b and c make three. The fake browser lists an address even when
    // it declines to open it, so the count shows that the file address never reached it.
    EXPECT_EQ(browser.opened.size(), 3);
}

TEST_F(DoorTest, ConnectorAuthorisation) {
    struct Case {
        const char* name;
        const char* space;
        std::optional<std::string> start;
        std::optional<QString> callback;
        std::optional<std::string> finish;
        std::optional<QString> label;
        std::optional<Door::Error> error;
        // What the finish request must carry. State, code and error are always sent, with an empty
        // string for one the callback lacks; a repeated item counts by its first value, and
        // unknown ones such as extra are dropped.
        JSON finishBody;
    };
    const std::string page = R"({"url":"https://example.com/grant?x=1"})";
    const Case cases[] = {
        {"granted", "s1", page, "tesquaar://connect?state=st&state=other&code=k&extra=1",
         R"({"label":"Mail"})", "Mail", std::nullopt,
         JSON::object({{"state", "st"}, {"code", "k"}, {"error", ""}})},
        {"denied", "", page, "tesquaar://connect?state=st&error=access_denied",
         R"({"error":"Access was not granted."})", std::nullopt,
         Door::Error(APIError::message("Access was not granted.", 400)),
         JSON::object({{"state", "st"}, {"code", ""}, {"error", "access_denied"}})},
        {"no query", "", page, "tesquaar://connect", R"({"ok":true})", "", std::nullopt,
         JSON::object({{"state", ""}, {"code", ""}, {"error", ""}})},
        {"cancelled", "", page, std::nullopt, std::nullopt, std::nullopt, Door::Error(Cancelled{}), JSON()},
        {"no page", "", R"({"url":""})", std::nullopt, std::nullopt, std::nullopt,
         Door::Error(Door::Refusal::failed), JSON()},
        {"not a web page", "", R"({"url":"file:///etc/passwd"})", std::nullopt, std::nullopt, std::nullopt,
         Door::Error(Door::Refusal::failed), JSON()},
        {"plain http elsewhere", "", R"({"url":"http://example.com/grant"})", std::nullopt, std::nullopt,
         std::nullopt, Door::Error(Door::Refusal::failed), JSON()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearLog();
        browser.opened.clear();
        service.on("POST", "/api/connectors/:id/start", Reply::json(200, *c.start));
        const bool finishes = c.finish.has_value();
        // The status follows the expected outcome. In the denied row the 400 reply's own sentence
        // becomes the error, and finish is still posted although the callback brought no code.
        if (c.finish)
            service.on("POST", "/api/connectors/:id/finish", Reply::json(c.error ? 400 : 200, *c.finish));
        std::optional<Outcome<QString, Door::Error>> outcome;
        // Only rows that reach the browser need an ending played. The others are refused on the
        // address in the start reply, so awaiting them is enough.
        if (c.callback || std::string(c.name) == "cancelled")
            outcome = playBrowser(Door::connect("mail/x", QString(c.space), &sheet), c.callback);
        else
            outcome = await(Door::connect("mail/x", QString(c.space), &sheet));
        ASSERT_TRUE(outcome);
        if (c.label) {
            ASSERT_TRUE(outcome->ok());
            EXPECT_EQ(outcome->value(), *c.label);
        } else {
            ASSERT_FALSE(outcome->ok());
            EXPECT_EQ(outcome->error(), *c.error);
        }
        const auto start = service.last("POST", "/api/connectors/:id/start");
        ASSERT_TRUE(start);
        // The slash in the identifier is percent-encoded, so mail/x stays one path segment and
        // still matches the :id route.
        EXPECT_EQ(start->path, "/api/connectors/mail%2Fx/start");
        EXPECT_EQ(start->body, R"({"app":true})");
        // An empty space sends no header at all, rather than a header with an empty value.
        EXPECT_EQ(start->header("x-nolvar-space"),
                  *c.space ? std::optional<std::string>(c.space) : std::nullopt);
        EXPECT_EQ(browser.opened.size(), c.callback || std::string(c.name) == "cancelled" ? 1 : 0);
        const auto finish = service.last("POST", "/api/connectors/:id/finish");
        EXPECT_EQ(finish.has_value(), finishes);
        if (finish) {
            EXPECT_EQ(JSON::parse(QByteArray::fromStdString(finish->body)), c.finishBody);
            // The space goes with the start request alone, even in the row that names s1.
            EXPECT_FALSE(finish->header("x-nolvar-space"));
        }
    }
    // Plain http is accepted for loopback hosts only, whatever the port; elsewhere a page needs
    // https.
    for (const char* page : {"https://example.com/a", "http://127.0.0.1:8765/app/connect/x",
                             "http://localhost/x", "http://[::1]:9/x"})
        EXPECT_TRUE(Door::isConnectPage(QUrl(page))) << page;
    // The second address merely begins like the loopback one, so the whole host has to be compared
    // and not its start.
    for (const char* page :
         {"http://example.com/a", "http://127.0.0.1.example.com/", "https:///nohost", "ftp://x/"})
        EXPECT_FALSE(Door::isConnectPage(QUrl(page))) << page;
    // Without an identifier nothing is sent.
    service.clearLog();
    EXPECT_FALSE(await(Door::connect("", std::nullopt, &sheet))->ok());
    EXPECT_TRUE(service.requests().empty());
}
