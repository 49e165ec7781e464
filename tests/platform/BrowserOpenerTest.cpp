// Pages reach the browser through xdg-open, judged by how it ends: a stand-in xdg-open on the PATH plays a
// desktop with a browser, without one, and with a browser that stays in the foreground. Anything but an http
// or https page with a host never reaches it.

#include "platform/BrowserOpener.h"
#include "platform/XdgOpen.h"
#include "support/Await.h"
#include "support/DesktopPlayer.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(BrowserOpener, RefusesWhatIsNoWebPageWithAHost) {
    DesktopPlayer desktop;
    desktop.play("exit 0");
    for (const char* address :
         {"", "file:///etc/passwd", "javascript:alert(1)", "mailto:ana@example.com", "tesquaar://settings",
          "https:///no-host", "http:relative/path", "/just/a/path", "ftp://example.com/file"}) {
        EXPECT_EQ(await(BrowserOpener::open(QUrl(QString::fromLatin1(address)))), false) << address;
        EXPECT_TRUE(desktop.handed().isEmpty()) << address;
    }
}

TEST(BrowserOpener, JudgesByHowXdgOpenEnds) {
    struct Case {
        const char* name;
        QByteArray body;
        bool opened;
    };
    // xdg-open ends with 3 when nothing can open the link and 4 when the program it found failed.
    const Case cases[] = {
        {"a browser took it", "exit 0", true},
        {"no browser", "sleep 0.3; exit 3", false},
        {"the browser failed", "exit 4", false},
        {"the browser stays in the foreground", "exec sleep 30", true},
    };
    DesktopPlayer desktop;
    for (const Case& c : cases) {
        desktop.play(c.body);
        const auto opened = await(XdgOpen::open(QUrl("https://example.com/a?b=c%20d"), 1500));
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(desktop.handed(), "https://example.com/a?b=c%20d") << c.name;
    }
    desktop.play("exit 0");
    EXPECT_EQ(await(BrowserOpener::open(QUrl("https://example.com/page"))), true);
    desktop.play("exit 3");
    EXPECT_EQ(await(BrowserOpener::open(QUrl("https://example.com/page"))), false);

    // No xdg-open at all.
    desktop.remove();
    qputenv("PATH", QFile::encodeName(QDir::tempPath() + QStringLiteral("/nolvar-no-such-folder")));
    EXPECT_EQ(await(XdgOpen::open(QUrl("https://example.com/"), 1500)), false);
}
