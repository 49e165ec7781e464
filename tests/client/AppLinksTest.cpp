/*
 * Checks the app's links from both sides: the three parsers that turn a link into a screen, and
 * the builders that write links for widgets. A table runs one link at a time through the glance,
 * seance and settings parsers and compares all three results, so a link claimed by two parsers
 * fails. Further tests cover the callback check and the query lookup on their own. The last two
 * pin the exact text the builders write and then feed it back to the parsers, so a change to
 * escaping on one side alone shows up there.
 */
#include "client/CallbackLink.h"
#include "client/GlanceLink.h"
#include "client/LinkComponents.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"
#include "client/WidgetLinks.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// One link with the result wanted from each parser; an empty optional means that parser must
// refuse the link. For settings the value is the tab name, so an empty text and no value are
// different results.
struct LinkCase {
    const char* link;
    std::optional<GlanceLink> glance;
    std::optional<SeanceLink> seance;
    std::optional<QString> settings;
};

// GoogleTest uses this to name the failing parameter; without it the report would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LinkCase& c) {
    return out << c.link;
}

class LinkParsing : public testing::TestWithParam<LinkCase> {};

// All three parsers run on every link, including those expected to refuse it. Checking only the
// parser that should accept would miss a second one accepting too.
TEST_P(LinkParsing, EachLinkBelongsToOneParserAtMost) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(parseGlanceLink(QString::fromUtf8(c.link)), c.glance);
    EXPECT_EQ(parseSeanceLink(QString::fromUtf8(c.link)), c.seance);
    EXPECT_EQ(parseSettingsLink(QString::fromUtf8(c.link)), c.settings);
}

// Converts to an empty optional of whichever field type it fills, so one name serves all three
// columns of the table.
const auto none = std::nullopt;

// Names and values are percent-decoded before they are compared: v%6Fice=%31 counts as voice=1. A
// flag is on only for exactly "1", so "true" and "01" leave it off, and of repeated names the
// first decides. A plus stays a plus. Chat without an id falls back to ask, entry without one to
// brain. For settings, "tab" without an equals sign gives "account" but "tab=" gives an empty tab.
// A broken escape makes chat refuse the link, while settings falls back to "account".
INSTANTIATE_TEST_SUITE_P(
    Links, LinkParsing,
    testing::Values(
        LinkCase{"tesquaar://ask", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://ask?voice=1", GlanceLink::ask(true), none, none},
        LinkCase{"tesquaar://ask?voice=true", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://ask?voice=01", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://ask?voice=1&voice=0", GlanceLink::ask(true), none, none},
        LinkCase{"tesquaar://ask?voice=0&voice=1", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://ask?v%6Fice=%31", GlanceLink::ask(true), none, none},
        LinkCase{"tesquaar://chat", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://chat?id=", GlanceLink::ask(false), none, none},
        LinkCase{"tesquaar://chat?id=c42", GlanceLink::chat("c42"), none, none},
        LinkCase{"tesquaar://chat?id=a%20b", GlanceLink::chat("a b"), none, none},
        LinkCase{"tesquaar://chat?id=a+b", GlanceLink::chat("a+b"), none, none},
        LinkCase{"tesquaar://chat?x=1&id=a%26b%3Dc#id=z", GlanceLink::chat("a&b=c"), none, none},
        LinkCase{"tesquaar://entry", GlanceLink::brain(), none, none},
        LinkCase{"tesquaar://entry?id", GlanceLink::brain(), none, none},
        LinkCase{"tesquaar://entry?id=e%C3%A9", GlanceLink::entry("eé"), none, none},
        LinkCase{"tesquaar://tasks/some/path?sort=due", GlanceLink::tasks(), none, none},
        LinkCase{"tesquaar://brain", GlanceLink::brain(), none, none},
        LinkCase{"tesquaar://user@brain:8080", GlanceLink::brain(), none, none},
        LinkCase{"tesquaar://seance", none, SeanceLink{"", "", false}, none},
        LinkCase{"tesquaar://seance?start=1", none, SeanceLink{"", "", true}, none},
        LinkCase{"tesquaar://seance?start=true", none, SeanceLink{"", "", false}, none},
        LinkCase{"tesquaar://seance?title=R%C3%A9union%20d%27%C3%A9quipe&uid=ev-1&start=1", none,
                 SeanceLink{"ev-1", "Réunion d'équipe", true}, none},
        LinkCase{"tesquaar://settings", none, none, "account"},
        LinkCase{"tesquaar://settings?tab", none, none, "account"},
        LinkCase{"tesquaar://settings?tab&tab=device", none, none, "account"},
        LinkCase{"tesquaar://settings?tab=", none, none, ""},
        LinkCase{"tesquaar://settings?tab=device", none, none, "device"},
        LinkCase{"tesquaar://settings?other=1", none, none, "account"},
        LinkCase{"tesquaar://settings?tab=%zz", none, none, "account"},
        LinkCase{"tesquaar://settings?tab=a b", none, none, "account"},
        // Scheme and host are compared exactly, and a link without a host is no app link.
        LinkCase{"https://ask", none, none, none}, LinkCase{"https://settings?tab=device", none, none, none},
        LinkCase{"Tesquaar://ask", none, none, none}, LinkCase{"tesquaar://Ask", none, none, none},
        LinkCase{"tesquaar://SEANCE", none, none, none}, LinkCase{"tesquaar:ask", none, none, none},
        LinkCase{"tesquaar:///ask", none, none, none}, LinkCase{"tesquaar://", none, none, none},
        LinkCase{"tesquaar://people", none, none, none},
        LinkCase{"tesquaar://calendar?id=1", none, none, none},
        LinkCase{"tesquaar://chat?id=%E9", none, none, none},
        LinkCase{"tesquaar://chat?id=50%", none, none, none}, LinkCase{"tesquaar://ask:x", none, none, none},
        LinkCase{"", none, none, none}, LinkCase{"ask", none, none, none}));

// A callback needs the app's scheme and a host that no screen parser uses: "auth" and "connected"
// pass, while chat, seance and settings links are left to their parsers. Text without a scheme is
// refused as well.
TEST(CallbackLink, OnlyTheAppSchemeOutsideItsScreens) {
    EXPECT_TRUE(isCallbackLink(QStringLiteral("tesquaar://auth?code=1")));
    EXPECT_TRUE(isCallbackLink(QStringLiteral("tesquaar://connected?id=drive")));
    EXPECT_FALSE(isCallbackLink(QStringLiteral("tesquaar://chat?id=1")));
    EXPECT_FALSE(isCallbackLink(QStringLiteral("tesquaar://seance")));
    EXPECT_FALSE(isCallbackLink(QStringLiteral("tesquaar://settings?tab=device")));
    EXPECT_FALSE(isCallbackLink(QStringLiteral("other://auth?code=1")));
    EXPECT_FALSE(isCallbackLink(QStringLiteral("no scheme")));
}

// An item without an equals sign, one with an empty value and a missing name all read as empty
// text, so a caller cannot tell them apart from this result alone. Names are case-sensitive, and
// the empty name is a name like any other: "=v" is found under it.
TEST(QueryValue, FirstItemOfANameAndEmptyForNoValue) {
    const LinkComponents link = *LinkComponents::split("tesquaar://x?a=1&b&a=2&c=&=v");
    EXPECT_EQ(queryValue(link, "a"), "1");
    EXPECT_EQ(queryValue(link, "b"), "");
    EXPECT_EQ(queryValue(link, "c"), "");
    EXPECT_EQ(queryValue(link, "A"), "");
    EXPECT_EQ(queryValue(link, ""), "v");
    EXPECT_EQ(queryValue(*LinkComponents::split("tesquaar://x"), "a"), "");
}

// Compares the exact text, since the order of query items is part of the form. widgetLink writes
// its items in name order, so b and a come out as a=1&b=2, whereas seanceLink keeps uid, title,
// start.
TEST(WidgetLinks, HaveTheirFixedForms) {
    EXPECT_EQ(widgetLink("ask"), "tesquaar://ask");
    EXPECT_EQ(widgetLink("ask", {{"voice", "1"}}), "tesquaar://ask?voice=1");
    EXPECT_EQ(widgetLink("x", {{"b", "2"}, {"a", "1"}}), "tesquaar://x?a=1&b=2");
    EXPECT_EQ(tasksLink(), "tesquaar://tasks");
    EXPECT_EQ(brainLink(), "tesquaar://brain");
    EXPECT_EQ(deviceSettingsLink(), "tesquaar://settings?tab=device");

    // The second field, "ev 1", becomes the uid; the first, "id", must not appear in the link. The
    // ampersand in the title has to become %26, or it would start a new query item and cut the
    // title short.
    const UpcomingMeeting meeting{"id", "ev 1", "Sync & plan", {}, {}};
    // Without a meeting, uid and title are left out entirely rather than written empty, and start
    // appears only when it is true.
    EXPECT_EQ(seanceLink(std::nullopt, false), "tesquaar://seance");
    EXPECT_EQ(seanceLink(std::nullopt, true), "tesquaar://seance?start=1");
    EXPECT_EQ(seanceLink(meeting, false), "tesquaar://seance?uid=ev%201&title=Sync%20%26%20plan");
    EXPECT_EQ(seanceLink(meeting, true), "tesquaar://seance?uid=ev%201&title=Sync%20%26%20plan&start=1");
}

TEST(WidgetLinks, RoundTripThroughTheParsers) {
    // Each text holds something that could be lost on the way: a plus that might turn into a
    // space, "&", "=" and "#" that would end the value, and characters outside ASCII. "%41" must
    // come back as it is, so the builder has to escape the percent sign; otherwise it would decode
    // to "A".
    const QStringList texts = {"",        "plain",    "a b",    "a+b",
                               "x&y=z",   "100%",     "#frag?", "Réunion d'équipe ✓",
                               "emoji 😀", "/path/..", "%41"};
    for (const QString& text : texts) {
        // Empty text is the one case that does not come back: the parser treats an empty id as
        // none and picks the fallback screen.
        EXPECT_EQ(parseGlanceLink(widgetLink("chat", {{"id", text}})),
                  text.isEmpty() ? GlanceLink::ask(false) : GlanceLink::chat(text))
            << text.toStdString();
        EXPECT_EQ(parseGlanceLink(widgetLink("entry", {{"id", text}})),
                  text.isEmpty() ? GlanceLink::brain() : GlanceLink::entry(text));
        // The title differs from the uid by one character, so swapping the two in the builder or
        // the parser would fail.
        const UpcomingMeeting meeting{"id", text, text + "!", {}, {}};
        for (bool start : {false, true})
            EXPECT_EQ(parseSeanceLink(seanceLink(meeting, start)), (SeanceLink{text, text + "!", start}));
        // Settings needs no special case for empty text, because "tab=" reads as an empty tab and
        // not as the default "account".
        EXPECT_EQ(parseSettingsLink(widgetLink("settings", {{"tab", text}})), text);
    }
    EXPECT_EQ(parseGlanceLink(widgetLink("ask", {{"voice", "1"}})), GlanceLink::ask(true));
    EXPECT_EQ(parseGlanceLink(tasksLink()), GlanceLink::tasks());
    EXPECT_EQ(parseGlanceLink(brainLink()), GlanceLink::brain());
    EXPECT_EQ(parseSettingsLink(deviceSettingsLink()), "device");
    EXPECT_EQ(parseSeanceLink(seanceLink(std::nullopt, false)), (SeanceLink{"", "", false}));
}

} // namespace
