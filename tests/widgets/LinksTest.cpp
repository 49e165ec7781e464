// The links the widgets open, read back by the app's own parsers: every awkward title arrives intact, also
// after the desktop's opener has carried the link as a URL, and only the app's scheme is ever handed on.

#include "client/GlanceLink.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"
#include "client/WidgetLinks.h"
#include "platform/AppLinkOpener.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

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
    return QString::fromUtf8(QUrl(link, QUrl::StrictMode).toEncoded());
}

} // namespace

TEST(LinksTest, SeanceLinksCarryAnyTitleAndUid) {
    for (const QString& text : awkward) {
        const UpcomingMeeting meeting{QStringLiteral("id"), text, text, {}, {}};
        for (const bool start : {false, true}) {
            const QString link = seanceLink(meeting, start);
            for (const QString& carried : {link, throughDesktop(link)}) {
                const std::optional<SeanceLink> parsed = parseSeanceLink(carried);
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
    EXPECT_EQ(widgetLink(QStringLiteral("x"), {{QStringLiteral("b"), QStringLiteral("2")},
                                               {QStringLiteral("a"), QStringLiteral("1")}}),
              "tesquaar://x?a=1&b=2");
    EXPECT_EQ(seanceLink(std::nullopt, false), "tesquaar://seance");
    EXPECT_EQ(seanceLink(std::nullopt, true), "tesquaar://seance?start=1");
    EXPECT_EQ(parseGlanceLink(tasksLink()), GlanceLink::tasks());
    EXPECT_EQ(parseGlanceLink(brainLink()), GlanceLink::brain());
    EXPECT_EQ(parseGlanceLink(QStringLiteral("tesquaar://ask?voice=1")), GlanceLink::ask(true));
    EXPECT_EQ(parseSettingsLink(deviceSettingsLink()), QStringLiteral("device"));
    EXPECT_EQ(tasksLink(), tasksLink());
}

TEST(LinksTest, TheOpenerHandsOnlyTheAppsLinksToTheDesktop) {
    QStringList handed;
    AppLinkOpener::setHandler([&](const QString& link) {
        handed.append(link);
        return true;
    });
    EXPECT_TRUE(AppLinkOpener::open(QStringLiteral("tesquaar://tasks")));
    EXPECT_FALSE(AppLinkOpener::open(QStringLiteral("https://example.com")));
    EXPECT_FALSE(AppLinkOpener::open(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(AppLinkOpener::open(QStringLiteral("TESQUAAR://tasks")));
    EXPECT_FALSE(AppLinkOpener::open(QString()));
    AppLinkOpener::setHandler({});
    EXPECT_EQ(handed, QStringList({"tesquaar://tasks"}));
}
