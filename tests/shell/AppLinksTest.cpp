#include "shell/AppLinks.h"
#include "app/AppEngines.h"
#include "keep/ScreenKeep.h"
#include "seance/FakeSeanceAudio.h"
#include "session/CalendarPort.h"
#include "shell/LinkInbox.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"

#include "ShellFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(LinkInboxTest, LinksWaitInOrderAndOnlyTheLastTap) {
    LinkInbox inbox;
    inbox.deliverURL("a");
    inbox.deliverTap("default", {{"nudge", true}});
    inbox.deliverURL("b");
    inbox.deliverTap("seance.record", {{"title", "Standup"}});
    const auto tap = inbox.takePendingTap();
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->action, "seance.record");
    EXPECT_FALSE(inbox.takePendingTap());
    EXPECT_EQ(inbox.takePendingURLs(), QStringList({"a", "b"}));
    EXPECT_TRUE(inbox.takePendingURLs().isEmpty());

    QStringList handled;
    inbox.installURLHandler([&](const QString& link) { handled << link; });
    inbox.deliverURL("c");
    EXPECT_EQ(handled, QStringList({"c"}));
    EXPECT_TRUE(inbox.takePendingURLs().isEmpty());
}

class AppLinkRouting : public ShellFixture {};

TEST_F(AppLinkRouting, RoutesByKindAndPhase) {
    int asked = 0;
    int opened = 0;
    auto ask = [&] { ++asked; };
    auto open = [&] { ++opened; };
    struct Case {
        const char* link;
        LinkRoute route;
    };
    // Launching: ask links go to the panel, settings are dropped, widget links only bring the window forward.
    for (const Case& c :
         {Case{"tesquaar://ask?voice=1", LinkRoute::quickAsk}, Case{"tesquaar://chat", LinkRoute::quickAsk},
          Case{"tesquaar://settings?tab=device", LinkRoute::ignored},
          Case{"tesquaar://tasks", LinkRoute::opened}, Case{"https://example.com", LinkRoute::ignored},
          Case{"other://tasks", LinkRoute::ignored}}) {
        EXPECT_EQ(handleAppLink(c.link, *model, ask, open), c.route) << c.link;
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model->place(), Place::chat());

    signInAs();
    EXPECT_EQ(handleAppLink("tesquaar://settings?tab=device", *model, ask, open), LinkRoute::opened);
    EXPECT_EQ(model->place(), Place::settings("device"));
    EXPECT_EQ(handleAppLink("tesquaar://entry?id=e1", *model, ask, open), LinkRoute::opened);
    EXPECT_EQ(model->place(), Place::entry("e1"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(opened, 3);
}

namespace {

class NoMeetings : public CalendarPort {};

} // namespace

class StartUp : public ShellFixture {
protected:
    // The engines main() makes, over a séance that hears nothing.
    AppEngines::Parts parts() {
        AppEngines::Parts made;
        made.seance.audio = std::make_shared<FakeSeanceAudio>();
        made.seance.calendar = &noMeetings;
        made.seance.snapshotPath = dir.filePath("seance.json");
        made.calendarPort = &noMeetings;
        return made;
    }

    QTemporaryDir dir;
    NoMeetings noMeetings;
};

TEST_F(StartUp, ReplaysTheTapThenTheLinksBeforeTheBoot) {
    LinkInbox::shared().reset();
    // Assembled as main() assembles it: the screens before the window, then the engines installed and
    // started.
    AppEngines engines(parts());
    NolvarApp app(clock, engines.screens());
    engines.install(app);
    engines.start(app);
    QStringList asks;
    app.hooks().showQuickAsk = [&] { asks << QString::number(app.model().place() == Place::seance()); };
    // The keep hot key is held while the signed-in profile has the "context" preview.
    const ScreenKeep& keep = engines.screenKeep();
    EXPECT_FALSE(keep.hotKey());
    // Delivered before the window has shown its content.
    LinkInbox::shared().deliverTap("default", {{"nudge", true}});
    LinkInbox::shared().deliverTap("default", {{"other", true}});
    LinkInbox::shared().deliverURL("tesquaar://seance");
    LinkInbox::shared().deliverURL("tesquaar://ask");
    EXPECT_EQ(app.model().place(), Place::chat());

    store->items.insert(TokenStore::deviceTokenKey, "tok-1");
    service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", R"(["context"])")));
    service.on("GET", "/api/chats", standin::Reply::json(200, shellRecents));
    app.openMain();
    // Only the last tap counts (it does nothing); the séance link ran before the ask link, both before the
    // boot.
    EXPECT_EQ(app.model().phase(), AppModel::Phase::launching);
    EXPECT_EQ(app.model().place(), Place::seance());
    EXPECT_EQ(asks, QStringList({"1"}));
    ASSERT_TRUE(spinUntil([&] { return app.bootsFinished() == 1; }));
    EXPECT_EQ(app.model().phase(), AppModel::Phase::signedIn);
    ASSERT_TRUE(keep.hotKey());
    const HotKey* held = keep.hotKey();

    // Closing drops the content; showing again makes it anew and boots again.
    app.window().close();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.window().root(), nullptr);
    app.openMain();
    ASSERT_NE(app.window().root(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return app.bootsFinished() == 2; }));
    EXPECT_EQ(service.count("GET", "/api/me"), 2);
    // The second boot keeps the key it holds.
    EXPECT_EQ(keep.hotKey(), held);

    // After the start-up, links and taps are handled at once.
    app.receiveLink("tesquaar://brain");
    EXPECT_EQ(app.model().place(), Place::brain());
    app.receiveTap("default", {{"nudge", true}});
    EXPECT_EQ(app.model().place(), Place::seance());
}
