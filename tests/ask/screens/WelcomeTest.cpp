#include "ask/screens/Welcome.h"

#include "app/AppEngines.h"
#include "app/AppScreens.h"
#include "ask/composer/Composer.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "design/ChipButton.h"
#include "shell/PlaceView.h"

#include "shell/ShellFixture.h"

#include <QAbstractButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

JSONArray parseArray(const char* text) {
    return JSON::parse(QByteArray(text)).arrayValue();
}

QStringList kinds(const JSONArray& connectors) {
    QStringList out;
    for (const JSON& c : connectors)
        out << c["kind"].text();
    return out;
}

} // namespace

class WelcomeTest : public ShellFixture {};

TEST_F(WelcomeTest, SuggestionsFollowTheCraft) {
    Me me = *Me::from(JSON::parse(QByteArray::fromStdString(shellProfile())));
    // The flags come as the string "TRUE", the number 1 and a real true, and all these shapes must
    // count as set, or kinds would drop out of the lists expected below.
    const JSONArray connectors = parseArray(
        R"([{"kind":"notion","available":"TRUE","can_edit":1},{"kind":"slack","available":true},)"
        R"({"kind":"slack","available":true,"can_edit":"true","label":"Slack"},{"kind":"google","available":1,"can_edit":1}])");
    // The craft asks for slack then notion; the first slack lacks can_edit.
    const JSONArray offered = Welcome::suggested(me, connectors);
    EXPECT_EQ(kinds(offered), QStringList({"slack", "notion"}));
    // The slack entry without can_edit has no label, so this text proves that the second one was
    // picked.
    EXPECT_EQ(offered[0]["label"].text(), "Slack");
    EXPECT_TRUE(Welcome::suggested(std::nullopt, connectors).empty());

    // No matching craft: the default kinds; at most three.
    me.account.craft = "other";
    // The connectors arrive as notion, slack, google, so this order comes from the defaults and
    // not from the service.
    EXPECT_EQ(kinds(Welcome::suggested(me, connectors)), QStringList({"google", "slack", "notion"}));
    // Now the craft matches and names five kinds, while the service lists them from e down to a:
    // the craft's order wins and the list is cut after c.
    me.crafts = {Craft{"other", "Other", {"a", "b", "c", "d", "e"}}};
    const JSONArray many =
        parseArray(R"([{"kind":"e","available":1,"can_edit":1},{"kind":"d","available":1,"can_edit":1},)"
                   R"({"kind":"c","available":1,"can_edit":1},{"kind":"b","available":1,"can_edit":1},)"
                   R"({"kind":"a","available":1,"can_edit":1}])");
    EXPECT_EQ(kinds(Welcome::suggested(me, many)), QStringList({"a", "b", "c"}));

    EXPECT_EQ(Welcome::displayName(JSON::parse(QByteArray(R"({"kind":"google","label":"G"})"))),
              "Google Calendar");
    EXPECT_EQ(Welcome::displayName(JSON::parse(QByteArray(R"({"kind":"caldav","label":"iCloud"})"))),
              "iCloud");
}

TEST_F(WelcomeTest, ChipsAndFinishing) {
    signInAs(shellProfile("member", "[]", true));
    service.on(
        "GET", "/api/connectors",
        standin::Reply::json(
            200,
            R"({"connectors":[{"kind":"slack","label":"Slack","available":1,"can_edit":1,"connected":true}]})"));
    Welcome welcome(*model);
    ASSERT_TRUE(spinUntil([&] { return welcome.connectors().size() == 1; }));
    EXPECT_TRUE(welcome.anyConnected());
    EXPECT_EQ(welcome.introText(), "Let's set you up. Connect what you use and I'll keep up with it, then "
                                   "tell me what you're working on.");
    QStringList texts;
    for (QWidget* chip : welcome.chips())
        texts << static_cast<QAbstractButton*>(chip)->text();
    // One offered connector, then the three examples, then the closing chip. It reads "Done"
    // because slack is connected; with nothing connected it is "Skip for now", as the next test
    // shows.
    EXPECT_EQ(texts, QStringList({"Slack", "Remember that I'm working on…",
                                  "Remind me to call Olvane tomorrow at 10",
                                  "Add a meeting with Acme on Friday at 3pm", "Done"}));

    // A beginning to finish is handed to the place router; a whole prompt is asked.
    QStringList asked;
    welcome.setAsk([&](const QString& t) -> QCoro::Task<> {
        asked << t;
        co_return;
    });
    welcome.tryExample(Welcome::examples()[0]);
    welcome.tryExample(Welcome::examples()[1]);
    // The unfinished example is left on the model, with a trailing space where its chip shows an
    // ellipsis. No place view exists here to take it up.
    EXPECT_EQ(model->seeding(), "Remember that I'm working on ");
    EXPECT_EQ(asked, QStringList({"Remind me to call Olvane tomorrow at 10"}));
    EXPECT_EQ(queued("chip_tapped").size(), 2u);

    // Finishing reports, tells the service in the personal space and reloads the profile.
    service.on("PUT", "/api/settings", delayed(200, R"({"ok":true})", 200));
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", "[]", false)));
    bool finished = false;
    // The lambda needs a name: a coroutine reaches its captures through the lambda object, which
    // must outlive the suspended body.
    auto finishNow = [&]() -> QCoro::Task<> {
        co_await welcome.finish();
        finished = true;
    };
    // A QCoro task runs at once up to its first suspension, so busy is already set on the next
    // line, and the 200 ms delay of the PUT keeps it set during the checks.
    auto task = finishNow();
    EXPECT_EQ(welcome.busy(), "done");
    for (QWidget* chip : welcome.chips())
        EXPECT_FALSE(chip->isEnabled() && qobject_cast<ChipButton*>(chip));
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_EQ(welcome.busy(), "");
    const auto put = service.last("PUT", "/api/settings");
    ASSERT_TRUE(put);
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(put->body)), JSON::object({{"welcome", "done"}}));
    EXPECT_EQ(put->header("x-nolvar-space"), "p1");
    const auto done = queued("welcome_done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(JSON(done[0].props), JSON::object({{"connected", 1}, {"skipped", false}}));
    EXPECT_FALSE(model->me()->welcome);
}

TEST_F(WelcomeTest, NothingToOfferAndAFailedFinish) {
    signInAs(shellProfile("member", "[]", true));
    service.on("GET", "/api/connectors", standin::Reply::json(500, R"({"error":"down"})"));
    service.on("PUT", "/api/settings", standin::Reply::json(500, R"({"error":"Not now."})"));
    Welcome welcome(*model);
    // A failed load leaves the connectors as empty as they were before, so the wait is on the
    // number of requests instead.
    ASSERT_TRUE(service.waitForRequests(3, 5000));
    EXPECT_EQ(welcome.introText(), "Let's set you up. Tell me what you're working on.");
    EXPECT_EQ(static_cast<QAbstractButton*>(welcome.chips().last())->text(), "Skip for now");
    EXPECT_TRUE(awaitVoid(welcome.finish()));
    EXPECT_EQ(welcome.busy(), "");
    ASSERT_FALSE(model->toasts().items().isEmpty());
    EXPECT_EQ(model->toasts().items().last().text, "The welcome wasn't finished. Not now.");
    // The event is queued although the PUT failed, and skipped is true because no connector is
    // connected.
    EXPECT_EQ(JSON(queued("welcome_done")[0].props), JSON::object({{"connected", 0}, {"skipped", true}}));
}

// A prompt tried from the welcome card goes through the place router and lands in the composer on screen,
// not in the thread's hidden one.
TEST_F(WelcomeTest, ATriedPromptLandsInTheVisibleComposer) {
    signInAs(shellProfile("member", "[]", true));
    AppEngines engines;
    AppScreens screens(engines);
    PlaceView view(*model, screens);
    view.resize(1100, 800);
    view.show();
    auto* chat = qobject_cast<ChatScreen*>(view.screen());
    ASSERT_TRUE(chat && chat->showsHome());
    auto* welcome = chat->home()->findChild<Welcome*>();
    ASSERT_TRUE(welcome);
    const auto& examples = Welcome::examples();
    const auto example =
        std::find_if(examples.begin(), examples.end(), [](const Welcome::Example& e) { return e.finish; });
    ASSERT_NE(example, examples.end());
    Composer* home = chat->home()->composer();
    Composer* thread = chat->thread()->composer();
    // The spy is attached before the tap, so that a dictation started in the hidden composer would
    // be caught.
    QSignalSpy listening(&thread->dictation(), &Dictation::stateChanged);
    welcome->tryExample(*example);
    EXPECT_EQ(home->field().text, example->text);
    EXPECT_EQ(thread->field().text, "");
    EXPECT_FALSE(chat->conversation().seed());
    // With a place view present the text is taken off the model once it is delivered, unlike in
    // ChipsAndFinishing, where it stays there.
    EXPECT_EQ(model->seeding(), "");
    EXPECT_TRUE(listening.isEmpty());
}
