// The links the widgets open, read back by the app's own parsers: every awkward title arrives intact, also
// after the desktop's opener has carried the link as a URL, and only the app's scheme is ever handed on.

#include "client/GlanceLink.h"
#include "client/LinkComponents.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"
#include "client/WidgetLinks.h"
#include "platform/AppLinkOpener.h"
#include "support/Await.h"
#include "support/DesktopPlayer.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The opener takes the scheme as a QString, so the shared constant is converted once for both
// opener tests.
const QString appScheme = QString::fromLatin1(appLinkScheme);

// Most of these hold a character that means something in a URL. Without escaping, "R&D" would end
// at the ampersand and "#general" would become a fragment; decoded once too often, "%41" would
// come back as "A" and "1+1" might lose its plus. The last one is a null QString, which compares
// equal to an empty one.
const QStringList awkward = {
    QStringLiteral("Weekly sync"),
    QStringLiteral("R&D"),
    QStringLiteral("a=b"),
    QStringLiteral("1+1"),
    QStringLiteral("#general"),
    QStringLiteral("100%"),
    QStringLiteral("%41"),
    QString::fromUtf8("Séance d'été"),
    QString::fromUtf8("Launch \xF0\x9F\x9A\x80"),
    QStringLiteral("a?b/c:d"),
    QString(),
};

// What the desktop hands the app: the link as a URL, written out again.
QString throughDesktop(const QString& link) {
    // StrictMode keeps Qt from quietly repairing a badly escaped link: an invalid one comes out
    // empty, so the parse after it fails and the test shows it.
    return QString::fromUtf8(QUrl(link, QUrl::StrictMode).toEncoded());
}

} // namespace

TEST(LinksTest, SeanceLinksCarryAnyTitleAndUid) {
    for (const QString& text : awkward) {
        // The same text serves as uid and title, so both parameters are tried with each awkward
        // value. The times stay null because nothing here reads them back.
        const UpcomingMeeting meeting{QStringLiteral("id"), text, text, {}, {}};
        for (const bool start : {false, true}) {
            const QString link = seanceLink(meeting, start);
            // Read once as built and once after the trip through QUrl, since a link may survive
            // the one and not the other.
            for (const QString& carried : {link, throughDesktop(link)}) {
                const std::optional<SeanceLink> parsed = parseSeanceLink(carried);
                // An assertion rather than an expectation, because the next lines dereference the
                // optional.
                ASSERT_TRUE(parsed) << carried.toStdString();
                EXPECT_EQ(parsed->title, text) << carried.toStdString();
                EXPECT_EQ(parsed->uid, text) << carried.toStdString();
                EXPECT_EQ(parsed->start, start) << carried.toStdString();
            }
        }
    }
}

TEST(LinksTest, ChatAndEntryLinksCarryAnyId) {
    for (const QString& text : awkward) {
        // An id names the chat or entry to open, so this test makes no claim about a link with an
        // empty one.
        if (text.isEmpty())
            continue;
        for (const char* host : {"chat", "entry"}) {
            const QString link = widgetLink(QString::fromLatin1(host), {{QStringLiteral("id"), text}});
            for (const QString& carried : {link, throughDesktop(link)}) {
                const std::optional<GlanceLink> parsed = parseGlanceLink(carried);
                ASSERT_TRUE(parsed) << carried.toStdString();
                EXPECT_EQ(parsed->id, text) << carried.toStdString();
            }
        }
    }
}

TEST(LinksTest, TheWidgetsLinksReadAsTheirPlaces) {
    EXPECT_EQ(widgetLink(QStringLiteral("ask")), "tesquaar://ask");
    EXPECT_EQ(widgetLink(QStringLiteral("ask"), {{QStringLiteral("voice"), QStringLiteral("1")}}),
              "tesquaar://ask?voice=1");
    // The parameters go in as b, a and come out as a, b, so the text of a link does not depend on
    // the order the caller lists them in.
    EXPECT_EQ(widgetLink(QStringLiteral("x"), {{QStringLiteral("b"), QStringLiteral("2")},
                                               {QStringLiteral("a"), QStringLiteral("1")}}),
              "tesquaar://x?a=1&b=2");
    // Without a meeting there is no title or uid to carry, and a false start is left out rather
    // than written as start=0.
    EXPECT_EQ(seanceLink(std::nullopt, false), "tesquaar://seance");
    EXPECT_EQ(seanceLink(std::nullopt, true), "tesquaar://seance?start=1");
    EXPECT_EQ(parseGlanceLink(tasksLink()), GlanceLink::tasks());
    EXPECT_EQ(parseGlanceLink(brainLink()), GlanceLink::brain());
    EXPECT_EQ(parseGlanceLink(QStringLiteral("tesquaar://ask?voice=1")), GlanceLink::ask(true));
    EXPECT_EQ(parseSettingsLink(deviceSettingsLink()), QStringLiteral("device"));
    // Two calls must give equal text: the view tests compare a face's link with a fresh call.
    EXPECT_EQ(tasksLink(), tasksLink());
}

TEST(LinksTest, TheOpenerHandsOnlyTheAppsLinksToTheDesktop) {
    QStringList handed;
    // The handler stands in for the desktop and records what reaches it. It holds a reference to
    // the local list, so it has to be taken out before the test ends.
    AppLinkOpener::setHandler([&](const QString& link) {
        handed.append(link);
        return true;
    });
    EXPECT_EQ(await(AppLinkOpener::open(QStringLiteral("tesquaar://tasks"), appScheme)), true);
    // The near misses matter most: the scheme in capitals is refused although URL schemes ignore
    // case, and "tesquaarx" would pass a check that only compared the beginning with the scheme's
    // name.
    for (const char* link :
         {"https://example.com", "file:///etc/passwd", "TESQUAAR://tasks", "tesquaarx://tasks", ""})
        EXPECT_EQ(await(AppLinkOpener::open(QString::fromLatin1(link), appScheme)), false) << link;
    // The handler is set on the class, not on an object, so it would outlive this test and also
    // keep the next one from reaching the desktop's programs.
    AppLinkOpener::setHandler({});
    EXPECT_EQ(handed, QStringList({"tesquaar://tasks"}));
}

// On the desktop: without a program for the app's links the link is not handed on at all (xdg-open would
// give it to a web browser), and xdg-open ending in failure is a failure.
TEST(LinksTest, TheDesktopOpenerSaysWhenNoProgramTakesTheLinks) {
    struct Case {
        const char* name;
        QByteArray handler; // what xdg-mime prints
        QByteArray open;    // what xdg-open does
        // What open answers, kept apart from handedOn because a link can reach xdg-open and still
        // fail, as with "exit 4".
        bool opened;
        bool handedOn;
    };
    // Success with nothing printed means no program is registered, and the link stays here. A
    // failing xdg-mime proves nothing either way, so the link is still tried.
    const Case cases[] = {
        {"the app takes them", "echo nolvar.desktop", "exit 0", true, true},
        {"no program takes them", "exit 0", "exit 0", false, false},
        {"the desktop fails", "echo nolvar.desktop", "exit 4", false, true},
        {"xdg-mime cannot tell", "exit 5", "exit 0", true, true},
    };
    DesktopPlayer desktop;
    for (const Case& c : cases) {
        desktop.play(c.open);
        desktop.playMime(c.handler);
        EXPECT_EQ(await(AppLinkOpener::open(QStringLiteral("tesquaar://tasks"), appScheme)), c.opened)
            << c.name;
        // The second case expects nothing right after the first handed a link on, so the record
        // must not carry over between cases.
        EXPECT_EQ(desktop.handed(), c.handedOn ? "tesquaar://tasks" : "") << c.name;
    }
}
