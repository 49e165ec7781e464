// What never reaches the browser: anything but an http or https page with a host. (An accepted page would
// start a real browser, so only refusals are tried.)

#include "platform/BrowserOpener.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;

TEST(BrowserOpener, RefusesWhatIsNoWebPageWithAHost) {
    for (const char* address :
         {"", "file:///etc/passwd", "javascript:alert(1)", "mailto:ana@example.com", "tesquaar://settings",
          "https:///no-host", "http:relative/path", "/just/a/path", "ftp://example.com/file"})
        EXPECT_FALSE(BrowserOpener::open(QUrl(QString::fromLatin1(address)))) << address;
}
