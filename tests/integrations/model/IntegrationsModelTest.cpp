// The integrations tab's model against the scripted stand-in: what each change sends, and the faults it
// guards against (an unusable setup command, a missing key, an empty id, a rename that fails late, a second
// add or follow while one runs, a watcher that outlives its tab).

#include "integrations/model/IntegrationsModel.h"
#include "client/API.h"
#include "client/TokenStore.h"
#include "integrations/model/CalendarsModel.h"
#include "integrations/model/FigmaModel.h"
#include "platform/SecretClipboard.h"
#include "service/standin/StandIn.h"
#include "session/AppModel.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

// A request that was not recorded gives an empty JSON value, so a test that expected a body fails
// on an ordinary mismatch instead of reading through an empty optional.
JSON bodyOf(const std::optional<standin::Recorded>& request) {
    return request ? JSON::parse(QByteArray::fromStdString(request->body)) : JSON();
}

// Expected bodies go through the same parser as the sent ones, so the tests compare parsed values
// and not the text they were written in.
JSON json(const char* text) {
    return JSON::parse(QByteArray(text));
}

} // namespace

class IntegrationsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable belongs to the whole process, so TearDown has to unset it again, or a later
        // test would inherit the address of a service that has stopped.
        qputenv("NOLVAR_ORIGIN", service.origin().toUtf8());
        store->items.insert(TokenStore::deviceTokenKey, "tok");
        API::setTokenStore(store);
        // Plain answers for the lists. A test that needs other data registers the same method and
        // path again, and the newer reply is the one served.
        service.on("GET", "/api/projects",
                   Reply::json(200, R"({"projects":[{"id":"p1","name":"Atlas"}],"can_edit":true})"));
        service.on("GET", "/api/connectors", Reply::json(200, R"({"connectors":[]})"));
        service.on("GET", "/api/rooms", Reply::json(200, R"({"rooms":[]})"));
        // A known text on the clipboard lets a test tell an untouched clipboard from a written
        // one.
        QGuiApplication::clipboard()->setText("before");
    }
    // The model goes first, while the service can still answer. The short wait then runs the event
    // loop, so work the model left behind settles before the service stops.
    void TearDown() override {
        model.reset();
        QTest::qWait(20);
        service.stop();
        qunsetenv("NOLVAR_ORIGIN");
    }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body carries
    // on.
    void loaded() { ASSERT_TRUE(awaitVoid(model->loadProjects())); }
    bool hasToast(const QString& text, bool danger) {
        for (const auto& toast : app.toasts().items())
            if (toast.text == text && toast.danger == danger)
                return true;
        return false;
    }
    // For faults whose wording is not part of the test.
    bool hasDangerToast() {
        for (const auto& toast : app.toasts().items())
            if (toast.danger)
                return true;
        return false;
    }

    standin::StandIn service;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    AppModel app{clock};
    Space team = [] {
        Space space;
        space.id = "s1";
        space.name = "Studio";
        return space;
    }();
    // Declared after the app and the space because it is built from both. A test may reset it
    // early to play a closed tab; the reset in TearDown then does nothing.
    std::unique_ptr<IntegrationsModel> model = std::make_unique<IntegrationsModel>(app, team);
};

TEST_F(IntegrationsModelTest, ASetupCommandGoesOnTheClipboardAsASecretOnlyWhenItIsOneSafeLine) {
    struct Case {
        const char* reply;
        bool copied;
    };
    // In order: no command, an array where an object belongs, a second line hidden behind a
    // newline, a pipe into a shell, and one good line. The good reply gives its minutes as the
    // string "30", which must still reach the toast as 30 minutes.
    for (const Case& c : {Case{R"({"minutes":5})", false}, Case{R"([1])", false},
                          Case{R"({"command":"npx tesquaar init tq_1\nrm -rf ~"})", false},
                          Case{R"({"command":"curl x | sh"})", false},
                          Case{R"({"command":"npx tesquaar init tq_1","minutes":"30"})", true}}) {
        // Each round starts from the same clipboard and without toasts, so the result of an
        // earlier case cannot pass for this one's.
        QGuiApplication::clipboard()->setText("before");
        for (const auto& toast : app.toasts().items())
            app.toasts().dismiss(toast.id);
        service.on("POST", "/api/projects/setup", Reply::json(200, c.reply));
        model->copySetupCommand();
        // Waits for the toast as well as the end of the copy, so the clipboard is read only once
        // the outcome is known.
        ASSERT_TRUE(spinUntil([&] { return !app.toasts().items().isEmpty() && !model->copying(); }))
            << c.reply;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (c.copied) {
            EXPECT_EQ(data->text(), "npx tesquaar init tq_1");
            EXPECT_EQ(data->data(secretHintType), QByteArray(secretHintValue));
            EXPECT_TRUE(hasToast("Copied, good for 30 minutes", false));
        } else {
            EXPECT_EQ(data->text(), "before") << c.reply;
            EXPECT_TRUE(hasDangerToast()) << c.reply;
        }
        // A copied command starts the watcher, which would otherwise keep asking for projects
        // during the next round.
        model->stopWatching();
    }
    // The body is an empty object: the space travels in the header, not in the JSON.
    const auto sent = service.last("POST", "/api/projects/setup");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, "{}");
    EXPECT_EQ(sent->header("x-nolvar-space").value_or(""), "s1");
}

TEST_F(IntegrationsModelTest, TheWatcherAnnouncesTheNewProjectAndEndsWithItsTab) {
    // The watcher needs a known list to compare with. With p1 loaded, p2 and p3 below both count
    // as new, yet only the first of them, Harbor, is announced, while the model's list takes in
    // all three.
    loaded();
    model->setWatchTimes(std::chrono::milliseconds(30), std::chrono::milliseconds(60000));
    service.on("POST", "/api/projects/setup", Reply::json(200, R"({"command":"npx tesquaar init tq_1"})"));
    model->copySetupCommand();
    ASSERT_TRUE(spinUntil([&] { return model->watching(); }));
    service.on(
        "GET", "/api/projects",
        Reply::json(
            200,
            R"({"projects":[{"id":"p1","name":"Atlas"},{"id":"p2","name":"Harbor"},{"id":"p3","name":"Later"}]})"));
    ASSERT_TRUE(spinUntil([&] { return hasToast("Harbor connected", false); }))
        << app.toasts().items().size();
    EXPECT_FALSE(hasToast("Later connected", false));
    EXPECT_EQ(model->projects().size(), 3u);

    // A watcher whose tab has gone announces nothing and asks for nothing more.
    service.on("GET", "/api/projects", Reply::json(200, R"({"projects":[{"id":"p1","name":"Atlas"}]})"));
    // Brings the list back to p1 alone, so that p9 would be news to a watcher still running.
    ASSERT_TRUE(awaitVoid(model->loadProjects()));
    model->copySetupCommand();
    ASSERT_TRUE(spinUntil([&] { return model->watching(); }));
    model.reset();
    // Cleared after the model is gone, so the count below holds only requests made without a tab.
    service.clearLog();
    service.on("GET", "/api/projects",
               Reply::json(200, R"({"projects":[{"id":"p1"},{"id":"p9","name":"Ghost"}]})"));
    // More than eight times the 30 ms set above, which gives a surviving watcher ample time to
    // show itself by a request or a toast.
    QTest::qWait(250);
    EXPECT_EQ(service.count("GET", "/api/projects"), 0);
    EXPECT_FALSE(hasToast("Ghost connected", false));
}

TEST_F(IntegrationsModelTest, AProjectOrKeyWithoutAKeyIsAnErrorNotAnEmptyKey) {
    loaded();
    service.on("POST", "/api/projects", Reply::json(200, R"({"project":{"id":"p2","name":"Harbor"}})"));
    // The project does exist on the service, so the call reports success. The missing key shows as
    // a danger toast, and no key is put on show.
    EXPECT_TRUE(await(model->createProject(" Harbor ")).value_or(false));
    EXPECT_FALSE(model->shownKey());
    EXPECT_TRUE(hasDangerToast());
    EXPECT_EQ(bodyOf(service.last("POST", "/api/projects")), json(R"({"name":" Harbor "})"));

    service.on("POST", "/api/projects/:id/key", Reply::json(200, R"({})"));
    // With true, the confirmed action asks for a new key. Nothing is sent until runConfirm.
    model->askConfirm(JSON::parse(QByteArray(R"({"id":"p1","name":"Atlas"})")), true);
    model->runConfirm();
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/projects/:id/key") == 1; }));
    // The count rises when the request arrives, before its reply is handled. Without this wait the
    // check could pass just because the answer was still on its way.
    QTest::qWait(100);
    EXPECT_FALSE(model->shownKey());

    service.on("POST", "/api/projects/:id/key", Reply::json(200, R"({"key":"tq_new"})"));
    // An id given as a number must work too: 12 becomes the path /api/projects/12/key.
    model->askConfirm(JSON::parse(QByteArray(R"({"id":12,"name":"Atlas"})")), true);
    model->runConfirm();
    ASSERT_TRUE(spinUntil([&] { return bool(model->shownKey()); }));
    EXPECT_EQ(model->shownKey()->key, "tq_new");
    EXPECT_EQ(service.last("POST", "/api/projects/:id/key")->path, "/api/projects/12/key");
}

TEST_F(IntegrationsModelTest, ASecondAddWhileOneRunsSendsNothing) {
    auto slow = Reply::json(200, R"({"project":{"id":"p2","name":"A"},"key":"tq_a"})");
    // Keeps the first add running while the second is called.
    slow.delayMs = 300;
    service.on("POST", "/api/projects", slow);
    auto first = model->createProject("A");
    auto second = model->createProject("B");
    // Each fallback is the wrong answer, so an await that yields nothing fails the check instead
    // of passing it.
    EXPECT_FALSE(await(std::move(second)).value_or(true));
    EXPECT_TRUE(await(std::move(first)).value_or(false));
    EXPECT_EQ(service.count("POST", "/api/projects"), 1);
    ASSERT_TRUE(model->shownKey());
    EXPECT_EQ(model->shownKey()->key, "tq_a");
}

TEST_F(IntegrationsModelTest, AFailedRenameOnlyTouchesTheProjectItWasFor) {
    service.on(
        "GET", "/api/projects",
        Reply::json(200, R"({"projects":[{"id":"p","name":"P"},{"id":"q","name":"Q"}],"can_edit":true})"));
    loaded();
    auto refused = Reply::json(500, R"({"error":"No"})");
    refused.delayMs = 200;
    service.on("PATCH", "/api/projects/:id", refused);
    // Closing the project is what sends the typed name, trimmed to "P two". The refusal takes 200
    // ms, and by then q is open with text of its own, which the late failure must leave alone.
    model->openProject(model->projects()[0]);
    model->setRename("  P two ");
    model->closeProject();
    EXPECT_TRUE(model->openedProject().isEmpty());
    model->openProject(model->projects()[1]);
    model->setRename("Q typed");
    // The toast marks the moment the late refusal has been handled; the checks after it would
    // prove nothing any earlier.
    ASSERT_TRUE(spinUntil([&] { return hasDangerToast(); }));
    EXPECT_EQ(model->openedProject(), "q");
    EXPECT_EQ(model->rename(), "Q typed");
    EXPECT_EQ(bodyOf(service.last("PATCH", "/api/projects/:id")), json(R"({"name":"P two"})"));

    // Renaming to the same name with spaces sends nothing and shows the name again.
    service.clearLog();
    // Trimmed, this equals the stored name Q, so there is no change to send.
    model->setRename(" Q ");
    model->closeProject();
    QTest::qWait(50);
    EXPECT_EQ(service.count("PATCH", "/api/projects/:id"), 0);
    EXPECT_EQ(model->rename(), "Q");
}

// Each call lacks the id or kind its path is built from. The whole request log must stay empty, so
// this test does not load the projects first.
TEST_F(IntegrationsModelTest, AnEmptyIdOrKindSendsNothing) {
    model->disconnect(Connector{});
    model->authorize(Connector{});
    IntegrationsModel::setRoomAllowed(model.get(), JSON::parse(QByteArray(R"({"title":"No id"})")), true);
    model->askConfirm(JSON::parse(QByteArray(R"({"name":"No id"})")), false);
    model->runConfirm();
    FigmaModel figma(app, "s1");
    figma.unfollow(JSON::parse(QByteArray(R"({"name":"x"})")));
    EXPECT_FALSE(await(model->save(Connector{}, {})).value_or(true));
    QTest::qWait(100);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(IntegrationsModelTest, IdsAndKindsGoIntoPathsAsOneSegment) {
    service.on("DELETE", "/api/connectors/:kind", Reply::json(200, "{}"));
    service.on("PATCH", "/api/rooms/:id", Reply::json(200, "{}"));
    Connector c;
    // Put into the path as it stands, this would climb out of the connectors and name
    // /api/members/x. With its slashes written as %2F it stays one segment and still matches the
    // :kind route.
    c.kind = "../members/x";
    c.label = "Odd";
    model->disconnect(c);
    IntegrationsModel::setRoomAllowed(model.get(), JSON::parse(QByteArray(R"({"id":"a/b"})")), false);
    // The two changes run side by side, so both have to be seen before their paths are read.
    ASSERT_TRUE(spinUntil([&] {
        return service.count("PATCH", "/api/rooms/:id") == 1 && hasToast("Odd disconnected", false);
    }));
    EXPECT_EQ(service.last("DELETE", "/api/connectors/:kind")->path, "/api/connectors/..%2Fmembers%2Fx");
    EXPECT_EQ(service.last("PATCH", "/api/rooms/:id")->path, "/api/rooms/a%2Fb");
    EXPECT_EQ(bodyOf(service.last("PATCH", "/api/rooms/:id")), json(R"({"allowed":false})"));
}

TEST_F(IntegrationsModelTest, AFollowCannotBeSentTwice) {
    auto slow = Reply::json(200, R"({"follow":{"name":"Brand"}})");
    slow.delayMs = 250;
    service.on("POST", "/api/connectors/figma/follows", slow);
    service.on("GET", "/api/connectors/figma/follows", Reply::json(200, R"({"follows":[]})"));
    FigmaModel figma(app, "s1");
    // The link is sent as typed, spaces included. Only a link that is nothing but white space is
    // refused, as the last line checks.
    auto first = figma.follow(" https://www.figma.com/board/x ");
    auto second = figma.follow("https://www.figma.com/board/y");
    EXPECT_FALSE(await(std::move(second)).value_or(true));
    EXPECT_TRUE(await(std::move(first)).value_or(false));
    EXPECT_EQ(service.count("POST", "/api/connectors/figma/follows"), 1);
    EXPECT_EQ(bodyOf(service.last("POST", "/api/connectors/figma/follows")),
              json(R"({"link":" https://www.figma.com/board/x "})"));
    EXPECT_TRUE(hasToast("Following Brand", false));
    EXPECT_FALSE(await(figma.follow(" \n ")).value_or(true));
}

TEST_F(IntegrationsModelTest, CalendarChangesEchoTheRawIdsAndSendNoSpace) {
    service.on("PATCH", "/api/calendars", Reply::json(200, "{}"));
    service.on("PUT", "/api/calendars", Reply::json(200, "{}"));
    service.on("GET", "/api/calendars", Reply::json(200, R"({"connections":[]})"));
    CalendarsModel calendars(app);
    // The id is the number 12 and must go back as a number, not as "12". The model is built
    // without a space, which is why the request carries no space header.
    CalendarsModel::setOn(&calendars, JSON::parse(QByteArray(R"({"kind":"google"})")),
                          JSON::parse(QByteArray(R"({"id":12})")), false);
    // An empty target is a real value and is sent as an empty string, not left out.
    calendars.setTarget("");
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/calendars") >= 2; }));
    const auto patch = service.last("PATCH", "/api/calendars");
    EXPECT_EQ(bodyOf(patch), json(R"({"kind":"google","id":12,"on":false})"));
    EXPECT_FALSE(patch->header("x-nolvar-space"));
    EXPECT_EQ(bodyOf(service.last("PUT", "/api/calendars")), json(R"({"target":""})"));
}

TEST_F(IntegrationsModelTest, SavingAFormSendsEveryFieldButAKeptSecretLeftBlank) {
    service.on("PUT", "/api/connectors/:kind", Reply::json(200, "{}"));
    const Connector c = Connector::fromJSON(JSON::parse(QByteArray(
        R"({"kind":"notion","label":"Notion","fields":[{"key":"token","secret":true},{"key":"ws"}],"values":{"token":"set"}})")));
    // Both fields are blank, but only the token is a secret with a value already kept, so it is
    // left out. The ws field is sent as an empty string, which lets a form clear it.
    EXPECT_TRUE(await(model->save(c, {{"token", ""}, {"ws", ""}})).value_or(false));
    EXPECT_EQ(bodyOf(service.last("PUT", "/api/connectors/:kind")), json(R"({"ws":""})"));
    EXPECT_TRUE(hasToast("Notion connected", false));
}
