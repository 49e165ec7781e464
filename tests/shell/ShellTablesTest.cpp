/*
 * Checks the shell's small lookups and rules by comparing inputs with expected results, without
 * opening a window. They cover theme names and their stored value, the tray menu's entries for a
 * given profile and recording state, the addresses of service pages, and the updater's version
 * comparison and choice of feed. Several tests write to QSettings or the environment, which
 * outlive a test, so they remove their values when done.
 */
#include "client/Me.h"
#include "client/Settings.h"
#include "design/Lucide.h"
#include "shell/ServicePages.h"
#include "shell/Theme.h"
#include "shell/TrayMenu.h"
#include "session/Updater.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace nolvar;

TEST(ThemeTest, RawValuesMatchExactly) {
    EXPECT_EQ(themeFromRaw("light"), Theme::light);
    EXPECT_EQ(themeFromRaw("dark"), Theme::dark);
    EXPECT_EQ(themeFromRaw("system"), Theme::system);
    // The match is exact: another case, a leading space or an empty string gives no theme, not a
    // default one.
    for (const char* other : {"Dark", "", " dark", "blue"})
        EXPECT_FALSE(themeFromRaw(other)) << other;
    EXPECT_EQ(menuLabel(Theme::system), "Same as this device");
    EXPECT_EQ(menuIconOf(Theme::light).name, "sun");
    EXPECT_EQ(menuIconOf(Theme::dark).name, "moon");
    EXPECT_EQ(menuIconOf(Theme::system).name, "monitor");

    // With no stored value the answer is "system", so the key is removed first. It is removed
    // again at the end to keep "dark" from later tests.
    QSettings().remove("nolvar-theme");
    EXPECT_EQ(storedTheme(), "system");
    storeTheme("dark");
    EXPECT_EQ(QSettings().value("nolvar-theme").toString(), "dark");
    QSettings().remove("nolvar-theme");
}

TEST(TrayMenuTest, EntriesFollowProfileAndSeance) {
    using State = SeancePort::State;
    Me me;
    me.account.email = "ada@example.com";
    Me withContext = me;
    withContext.previews = {"context"};
    Me otherCase = me;
    // Differs from withContext only in its capital letter, and must not bring the "keep" entry.
    otherCase.previews = {"Context"};
    struct Case {
        const char* name;
        std::optional<Me> me;
        State state;
        bool unsent;
        QStringList ids;
    };
    // The third entry or so follows the recording: listening and preparing offer "stop-seance",
    // while idle and finishing offer "record-seance". An unsent recording turns the idle entry
    // into "unsent-seance", but while preparing, "stop-seance" still wins. Without a profile,
    // "sign-in" takes the place of "email" and "sign-out".
    const Case cases[] = {
        {"signed out",
         std::nullopt,
         State::idle,
         false,
         {"ask", "new-chat", "record-seance", "open", "separator", "sign-in", "separator", "version",
          "quit"}},
        {"signed in",
         me,
         State::idle,
         false,
         {"ask", "new-chat", "record-seance", "open", "separator", "email", "sign-out", "separator",
          "version", "quit"}},
        {"context",
         withContext,
         State::listening,
         false,
         {"ask", "keep", "new-chat", "stop-seance", "open", "separator", "email", "sign-out", "separator",
          "version", "quit"}},
        {"context in another case",
         otherCase,
         State::preparing,
         true,
         {"ask", "new-chat", "stop-seance", "open", "separator", "email", "sign-out", "separator", "version",
          "quit"}},
        {"unsent",
         me,
         State::idle,
         true,
         {"ask", "new-chat", "unsent-seance", "open", "separator", "email", "sign-out", "separator",
          "version", "quit"}},
        {"finishing",
         std::nullopt,
         State::finishing,
         false,
         {"ask", "new-chat", "record-seance", "open", "separator", "sign-in", "separator", "version",
          "quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = menuBarItems(c.me, c.state, c.unsent, "2.3 (41)");
        QStringList ids;
        for (const auto& item : items)
            ids << item.id;
        // Compares the order as well as the entries, separators included.
        EXPECT_EQ(ids, c.ids);
        const auto version =
            std::find_if(items.begin(), items.end(), [](const auto& i) { return i.id == "version"; });
        EXPECT_EQ(version->label, "Nolvar 2.3 (41)");
        EXPECT_FALSE(version->enabled);
    }
    // The indexes below follow the "signed in" order: ask 0, new-chat 1, record-seance 2, open 3,
    // separator 4, email 5.
    const auto items = menuBarItems(me, State::idle, false, "0 (0)");
    EXPECT_EQ(items[5].label, "ada@example.com");
    EXPECT_FALSE(items[5].enabled);
    EXPECT_EQ(items[2].label, "Record a séance");
    EXPECT_EQ(items.back().label, "Quit Nolvar");
}

TEST(ServicePagesTest, PathsJoinTheOrigin) {
    qputenv("NOLVAR_ORIGIN", "http://127.0.0.1:8765");
    EXPECT_EQ(servicePageURL("/tips").toString(), "http://127.0.0.1:8765/tips");
    // A path without a leading slash gets one, so "privacy" does not run into the port number.
    EXPECT_EQ(servicePageURL("privacy").toString(), "http://127.0.0.1:8765/privacy");
    EXPECT_EQ(servicePageURL("/admin").toString(), "http://127.0.0.1:8765/admin");
    qunsetenv("NOLVAR_ORIGIN");
}

TEST(UpdaterTest, FeedAndVersions) {
    EXPECT_TRUE(Updater::isNewer("0.2.0", "0.1.0"));
    // Versions may differ in their number of parts: 1.0 is newer than 0.9.9 because its first part
    // is higher.
    EXPECT_TRUE(Updater::isNewer("1.0", "0.9.9"));
    EXPECT_FALSE(Updater::isNewer("0.1.0", "0.1.0"));
    EXPECT_FALSE(Updater::isNewer("0.0.9", "0.1.0"));
    // Text that is not a version never counts as newer, so it cannot offer an update.
    EXPECT_FALSE(Updater::isNewer("soon", "0.1.0"));

    QSettings settings;
    struct Case {
        const char* feed;
        bool accepted;
    };
    for (const Case& c : {Case{"", false}, Case{"https://example.com/feed.json", true},
                          Case{"http://example.com/feed.json", false}, Case{"http://127.0.0.1:9/feed", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}}) {
        settings.setValue(settings::updateFeed.key(), c.feed);
        EXPECT_EQ(Updater::configuredFeed().has_value(), c.accepted) << c.feed;
    }
    settings::updateFeed.remove();
    // The shared updater is told to read the settings again once the feed is gone, and is then
    // left with no controller and nothing to check.
    Updater::shared().reload();
    EXPECT_FALSE(Updater::shared().hasController());
    EXPECT_FALSE(Updater::shared().canCheck());
}
