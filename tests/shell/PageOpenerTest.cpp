// Every page the shell shows in the browser goes through the app model's page opener, which the fixture's
// player records; the update check still opens only a web page it accepts.
#include "client/Settings.h"
#include "session/Updater.h"
#include "shell/MainWindow.h"
#include "shell/PlaceScreens.h"
#include "shell/SignInScreen.h"

#include "ShellFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QSettings>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The feed address lives in QSettings and in the shared Updater, which both outlast a single test,
// so whatever a test sets here has to be undone in TearDown.
class PageOpenerTest : public ShellFixture {
protected:
    // The key is removed before reload, so that the Updater reads settings that no longer name
    // this test's feed. Both happen before the base fixture is taken down.
    void TearDown() override {
        settings::updateFeed.remove();
        Updater::shared().reload();
        ShellFixture::TearDown();
    }

    // Serves an update feed offering `version` with its download `page`, and names it in the settings.
    void serveFeed(const std::string& version, const std::string& page) {
        // Both values are pasted into the JSON as they are, so they must need no escaping.
        service.on("GET", "/feed.json",
                   standin::Reply::json(200, R"({"version":")" + version + R"(","page":")" + page + R"("})"));
        // The address has to be stored before reload, which is what makes the shared Updater take
        // it up.
        QSettings().setValue(settings::updateFeed.key(), service.origin() + QStringLiteral("/feed.json"));
        Updater::shared().reload();
    }
};

TEST_F(PageOpenerTest, HelpAndTheSignInFooterOpenServicePages) {
    // Declared before the window that takes it, so it is destroyed after the window.
    PlaceScreens screens;
    MainWindow window(*model, screens);
    window.action("help")->trigger();
    SignInScreen signIn(*model);
    // The links are found by their exact text. One that is missing raises no error here, but its
    // path is then absent from the comparison below.
    for (const char* label : {"Privacy", "Terms"})
        for (QAbstractButton* link : signIn.findChildren<QAbstractButton*>())
            if (link->text() == label)
                link->click();
    // Only the paths are compared, in the order the pages were opened: help first, then the two
    // footer links in label order.
    QStringList paths;
    for (const QUrl& page : browser.opened)
        paths << page.path();
    EXPECT_EQ(paths, QStringList({"/tips", "/privacy", "/terms"}));
}

TEST_F(PageOpenerTest, APageNoBrowserTookIsToldInAToast) {
    // The recorder now reports that no browser took the page, yet it still notes each page it was
    // handed.
    browser.opens = false;
    serveFeed("999.0", "https://example.com/download");
    PlaceScreens screens;
    MainWindow window(*model, screens);
    window.action("help")->trigger();
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(model->toasts().items().front().text, "No web browser could be opened on this computer.");
    EXPECT_TRUE(model->toasts().items().front().danger);

    // So does the update check's download page; the check itself went through.
    model->toasts().dismiss(model->toasts().items().front().id);
    QAction* check = window.action("check-for-updates");
    ASSERT_TRUE(check);
    check->trigger();
    // The first toast has been dismissed, so this wait can end only on a new one. Without the
    // dismissal it would succeed at once on the help page's toast.
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(model->toasts().items().front().text, "No web browser could be opened on this computer.");
    // One entry for the help page and one for the download page, though neither was shown.
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(PageOpenerTest, TheMenuUpdateCheckOpensTheDownloadPage) {
    serveFeed("999.0", "https://example.com/download");
    PlaceScreens screens;
    MainWindow window(*model, screens);
    QAction* check = window.action("check-for-updates");
    ASSERT_TRUE(check);
    check->trigger();
    // The check fetches the feed before it opens anything, so the page arrives some time after the
    // trigger.
    ASSERT_TRUE(spinUntil([&] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.com/download")});
}

TEST_F(PageOpenerTest, TheUpdateCheckOpensOnlyAnAcceptedPage) {
    // The first two fields fill the feed, browserOpens is what the recorder answers, and outcome
    // is what the check must report.
    struct Case {
        std::string version;
        std::string page;
        bool browserOpens;
        Updater::Outcome outcome;
    };
    // The first two rows differ only in the browser's answer. The next three offer a newer version
    // on a page that is not https, and the last has a good page but an older version.
    const Case cases[] = {
        {"999.0", "https://example.com/download", true, Updater::Outcome::pageOpened},
        {"999.0", "https://example.com/download", false, Updater::Outcome::noBrowser},
        {"999.0", "http://example.com/download", true, Updater::Outcome::failed},
        {"999.0", "file:///etc/passwd", true, Updater::Outcome::failed},
        {"999.0", "javascript:alert(1)", true, Updater::Outcome::failed},
        {"0.0.1", "https://example.com/download", true, Updater::Outcome::upToDate},
    };
    for (const Case& c : cases) {
        serveFeed(c.version, c.page);
        // Cleared for each case, so that the count below belongs to this case alone.
        browser.opened.clear();
        browser.opens = c.browserOpens;
        const std::optional<Updater::Outcome> outcome =
            await(Updater::shared().checkForUpdates(model->pageOpener()));
        ASSERT_TRUE(outcome) << c.page;
        EXPECT_EQ(*outcome, c.outcome) << c.version << " " << c.page;
        // A page counts as handed over even if the browser refused it. The noBrowser row has
        // browserOpens false and expects one entry; the http row has it true and outcome failed,
        // so it expects none.
        const bool reachesBrowser = c.outcome == Updater::Outcome::pageOpened || !c.browserOpens;
        EXPECT_EQ(browser.opened.size(), reachesBrowser ? 1 : 0) << c.page;
    }
    // Without an opener nothing is opened.
    serveFeed("999.0", "https://example.com/download");
    // A default-made PageOpener has no function behind it. The feed is the one that opened a page
    // in the first case, so the failure comes from the opener alone.
    const std::optional<Updater::Outcome> outcome = await(Updater::shared().checkForUpdates(PageOpener()));
    EXPECT_EQ(outcome, Updater::Outcome::failed);
}

TEST_F(PageOpenerTest, AFeedThatNamesNoVersionIsAFailedCheckNotUpToDate) {
    // The address is set here without serveFeed, because that helper can only write well-formed
    // feeds.
    QSettings().setValue(settings::updateFeed.key(), service.origin() + QStringLiteral("/feed.json"));
    Updater::shared().reload();
    // In turn: no JSON, an empty body, an array in place of an object, an object with no version,
    // and a version that is not a number. Each comes with status 200, so the failure must come
    // from the content.
    for (const char* body :
         {"<html>Moved</html>", "", "[\"1.0\"]", R"({"page":"https://example.com/download"})",
          R"({"version":"soon","page":"https://example.com/download"})"}) {
        service.on("GET", "/feed.json", standin::Reply::json(200, body));
        const std::optional<Updater::Outcome> outcome =
            await(Updater::shared().checkForUpdates(model->pageOpener()));
        ASSERT_TRUE(outcome) << body;
        EXPECT_EQ(*outcome, Updater::Outcome::failed) << body;
    }
    EXPECT_TRUE(browser.opened.isEmpty());
}

// A feed far longer than a feed can be stops downloading soon after the bound and fails the check, whether
// it streams without a declared length or declares its length up front.
TEST_F(PageOpenerTest, ALongFeedStopsDownloadingNearTheBound) {
    QSettings().setValue(settings::updateFeed.key(), service.origin() + QStringLiteral("/feed.json"));
    Updater::shared().reload();
    // Good JSON naming a newer version, padded to 2 MiB: read to its end, it would open the page.
    const std::string head = R"({"version":"999.0","page":"https://example.com/download","pad":")";
    constexpr std::size_t piece = 16 * 1024;
    // 128 pieces of 16 KiB are 2,097,152 bytes.
    constexpr std::size_t pieces = 128;
    standin::Reply streamed;
    streamed.chunks.push_back(head);
    for (std::size_t i = 0; i < pieces; ++i)
        streamed.chunks.push_back(std::string(piece, 'x'));
    streamed.chunks.push_back(R"("})");
    // With head and tail there are 130 chunks, so the whole reply would take over two seconds.
    // That leaves the client time to stop while most of it is still unsent.
    streamed.chunkDelayMs = 20;
    // Shared with the reply and atomic, because the service may still be adding to it when the
    // test reads it.
    auto written = std::make_shared<std::atomic<std::size_t>>(0);
    streamed.chunkBytesWritten = written;
    service.on("GET", "/feed.json", streamed);
    std::optional<Updater::Outcome> outcome = await(Updater::shared().checkForUpdates(model->pageOpener()));
    EXPECT_EQ(outcome, Updater::Outcome::failed);
    // The 16 extra pieces, 256 KiB, allow for bytes already written to the connection before the
    // service notices that the client has stopped.
    EXPECT_LT(written->load(), std::size_t(Updater::feedLimit) + 16 * piece) << "of " << pieces * piece;
    // A check that was cut short must leave the updater ready for the next one, which follows at
    // once.
    EXPECT_TRUE(Updater::shared().canCheck());

    service.on("GET", "/feed.json",
               standin::Reply::json(200, head + std::string(pieces * piece, 'x') + R"("})"));
    outcome = await(Updater::shared().checkForUpdates(model->pageOpener()));
    EXPECT_EQ(outcome, Updater::Outcome::failed);
    EXPECT_TRUE(browser.opened.isEmpty());

    // A feed of exactly the bound is read as a feed.
    const std::string full = head + std::string(Updater::feedLimit - head.size() - 2, 'x') + R"("})";
    ASSERT_EQ(qint64(full.size()), Updater::feedLimit);
    service.on("GET", "/feed.json", standin::Reply::json(200, full));
    outcome = await(Updater::shared().checkForUpdates(model->pageOpener()));
    EXPECT_EQ(outcome, Updater::Outcome::pageOpened);
}

} // namespace
