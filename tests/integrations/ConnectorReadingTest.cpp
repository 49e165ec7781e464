// The connector record read leniently, the card's badge and first button, which tab lists which
// connector, the connect form's body, and the words and groupings of the coding-agent area.

#include "client/JSON.h"
#include "design/ColorMix.h"
#include "integrations/LinkText.h"
#include "integrations/TermCursor.h"
#include "integrations/model/Connector.h"
#include "integrations/model/ProjectWords.h"

#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

Connector read(const char* json) {
    return Connector::fromJSON(JSON::parse(QByteArray(json)));
}

} // namespace

TEST(ConnectorReading, FlagsTextsAndListsAreReadLeniently) {
    // available is the one flag here that defaults to true when left out; the other flags start
    // false, and the texts and lists empty.
    const Connector empty = read("{}");
    EXPECT_TRUE(empty.kind.isEmpty());
    EXPECT_TRUE(empty.available);
    EXPECT_FALSE(empty.connected || empty.oauth || empty.calendar || empty.canEdit || empty.again ||
                 empty.linked);
    EXPECT_TRUE(empty.fields.isEmpty() && empty.can.isEmpty() && empty.values.isEmpty() &&
                empty.hooks.isEmpty());
    EXPECT_TRUE(read("[1,2]").available);

    struct Case {
        const char* json;
        bool connected;
        bool available;
    };
    // Text counts as true when it is the word true in any case or 1, and a number when it is not
    // 0. Spaces are not trimmed, so the text with a leading space is false. A null is treated as
    // missing and keeps the default, but a text like no is a real answer and turns available off.
    for (const Case& c :
         {Case{R"({"connected":"TrUe"})", true, true}, Case{R"({"connected":"1"})", true, true},
          Case{R"({"connected":2})", true, true}, Case{R"({"connected":"yes"})", false, true},
          Case{R"({"connected":" true"})", false, true}, Case{R"({"available":null})", false, true},
          Case{R"({"available":false})", false, false}, Case{R"({"available":0})", false, false},
          Case{R"({"available":"0"})", false, false}, Case{R"({"available":"no"})", false, false}}) {
        const Connector read1 = read(c.json);
        EXPECT_EQ(read1.connected, c.connected) << c.json;
        EXPECT_EQ(read1.available, c.available) << c.json;
    }

    EXPECT_EQ(read(R"({"kind":12.5})").kind, "12.5");
    EXPECT_EQ(read(R"({"kind":12})").kind, "12");

    // A list may also arrive as JSON text inside a string; it is parsed a second time, and text
    // that does not parse gives an empty list.
    const Connector asText = read(R"({"fields":"[{\"key\":\"token\",\"secret\":true}]"})");
    ASSERT_EQ(asText.fields.size(), 1);
    EXPECT_EQ(asText.fields[0].key, "token");
    EXPECT_TRUE(asText.fields[0].secret);
    EXPECT_TRUE(read(R"({"fields":"not json"})").fields.isEmpty());

    // Entries of the wrong kind keep their place as blanks: the 3 becomes a default FieldSpec and
    // the inner [1] an empty text, so later entries keep their index. Numbers and booleans become
    // text.
    const Connector mixed = read(
        R"({"fields":[3,{"key":"k"}],"values":{"n":42,"b":true},"hooks":[1,{"label":"L","url":"u"}],"can":["a",[1],2]})");
    ASSERT_EQ(mixed.fields.size(), 2);
    EXPECT_EQ(mixed.fields[0], Connector::FieldSpec{});
    EXPECT_EQ(mixed.fields[1].key, "k");
    EXPECT_EQ(mixed.values.value("n"), "42");
    EXPECT_EQ(mixed.values.value("b"), "true");
    ASSERT_EQ(mixed.hooks.size(), 2);
    EXPECT_EQ(mixed.hooks[0], Connector::Hook{});
    EXPECT_EQ(mixed.can, QStringList({"a", "", "2"}));
    EXPECT_EQ(read(R"({"values":"{\"a\":\"x\"}"})").values.value("a"), "x");
}

// Label and fields do not count for equality, health does. The hash uses less than equality, so
// equal records share a hash; adding label to it would break that for a and b, while a and c may
// collide.
TEST(ConnectorReading, EqualityLooksAtStateAndTheHashAtTheKind) {
    const Connector a = read(R"({"kind":"slack","label":"A","fields":[{"key":"x"}]})");
    const Connector b = read(R"({"kind":"slack","label":"B"})");
    const Connector c = read(R"({"kind":"slack","health":"Slow"})");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(qHash(a), qHash(c));
}

TEST(ConnectorReading, BadgeAndFirstButtonFollowTheState) {
    struct Case {
        const char* json;
        const char* badge;
        ConnectorStatus::Tone tone;
        const char* button; // "" for none
    };
    using T = ConnectorStatus::Tone;
    // For a connected record last_error beats health, and health beats On. Once it is off, the
    // error no longer shows in the badge. Among connected ones, the record without oauth gets
    // Settings, and those with it get a button only for an error or for again.
    for (const Case& c : {
             Case{R"({"connected":true,"last_error":"E","health":"H","oauth":true})", "Check it", T::warning,
                  "Connect again"},
             Case{R"({"connected":true,"health":"Slow"})", "Slow", T::warning, "Settings"},
             Case{R"({"connected":true,"oauth":true})", "On", T::success, ""},
             Case{R"({"connected":true,"oauth":true,"again":1})", "On", T::success, "Connect again"},
             Case{R"({"connected":false,"last_error":"E","oauth":true})", "Off", T::neutral, "Connect"},
         }) {
        const Connector connector = read(c.json);
        EXPECT_EQ(statusOf(connector), (ConnectorStatus{c.badge, c.tone})) << c.json;
        const auto button = firstButtonOf(connector);
        EXPECT_EQ(button ? button->title : QString(), QString::fromUtf8(c.button)) << c.json;
    }
    EXPECT_EQ(noteOf(read(R"({"last_error":"E","health_note":"N"})")), "E");
    EXPECT_EQ(noteOf(read(R"({"health_note":"N"})")), "N");
}

TEST(ConnectorReading, EachTabListsItsConnectors) {
    struct Case {
        const char* json;
        bool integrations;
        bool calendars;
    };
    // Only a personal calendar connector moves to Calendars; a team one stays on Integrations. The
    // scope is compared with its case, so Personal is listed on neither tab.
    for (const Case& c : {Case{R"({"scope":"personal","calendar":true})", false, true},
                          Case{R"({"scope":"personal"})", true, false},
                          Case{R"({"scope":"team","calendar":true})", true, false},
                          Case{R"({"scope":"Personal","calendar":true})", false, false}}) {
        EXPECT_EQ(listedOnIntegrations(read(c.json)), c.integrations) << c.json;
        EXPECT_EQ(listedOnCalendars(read(c.json)), c.calendars) << c.json;
    }
}

TEST(ConnectorReading, AKeptSecretLeftBlankIsNotSentSoItStaysStored) {
    const Connector c =
        read(R"({"kind":"notion","fields":[{"key":"token","secret":true},{"key":"other","secret":true},
        {"key":"name"}],"values":{"token":"set","name":"Studio","extra":"x"}})");
    // token has a stored value, so its blank is left out. other is secret but has nothing stored,
    // and name is no secret, so both blanks are sent. extra is not a declared field and stays out
    // of the body.
    EXPECT_EQ(formBody(c, {{"token", ""}, {"other", ""}, {"name", ""}}),
              JSON::parse(QByteArray(R"({"other":"","name":""})")));
    EXPECT_EQ(formBody(c, {{"token", "new"}, {"name", "N"}}),
              JSON::parse(QByteArray(R"({"token":"new","other":"","name":"N"})")));
}

TEST(ProjectWords, StatusLineCanLinesAndActivity) {
    // Without projects the line is empty, even with 5 updates; without updates the second half is
    // dropped.
    EXPECT_EQ(cliStatusLine(0, 5), "");
    EXPECT_EQ(cliStatusLine(1, 1), QString::fromUtf8("One project \u00b7 1 update today"));
    EXPECT_EQ(cliStatusLine(3, 0), "3 projects");
    EXPECT_EQ(cliStatusLine(2, 4), QString::fromUtf8("2 projects \u00b7 4 updates today"));
    EXPECT_EQ(cliCan(JSON::parse(QByteArray(R"({"can":"[\"a\",\"b\"]"})"))), QStringList({"a", "b"}));
    EXPECT_EQ(cliCan(JSON::parse(QByteArray(R"({"can":[true,2,2.5,null]})"))),
              QStringList({"true", "2", "2.5", ""}));

    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    EXPECT_EQ(projectActivity(JSON::parse(QByteArray(R"({"today":"[\"a\",null,\"b\"]"})")), now), "a  b");
    // The text plain is no list, so it gives no activity and the last event speaks instead: 12:00
    // - 11:00 = 1 h. Passing now in keeps the answer fixed.
    EXPECT_EQ(
        projectActivity(
            JSON::parse(QByteArray(R"({"today":"plain","last_event_at":"2026-03-10T11:00:00Z"})")), now),
        "Last heard 1 h ago");
    EXPECT_EQ(projectActivity(JSON::parse(QByteArray("{}")), now), "Nothing yet");
    EXPECT_EQ(monogram("  élan "), QString::fromUtf8("É"));
    EXPECT_EQ(monogram(""), "");
}

TEST(ProjectWords, ShippedItemsGroupByRunsOfDaysInTheirOrder) {
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    const JSON shipped =
        JSON::parse(QByteArray(R"([{"at":"2026-03-10T09:00:00Z"},{"at":"2026-03-09T09:00:00Z"},
        {"at":"2026-03-10T08:00:00Z"},{"line":"no date"}])"));
    const auto days = shippedDays(shipped.arrayValue(), now, QTimeZone::utc());
    // Grouping follows the given order and does not sort: March 10 comes back after March 9 and
    // opens a third group, so a key may repeat. The undated item lands in that last group.
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].key, "2026-03-10");
    EXPECT_EQ(days[1].key, "2026-03-09");
    EXPECT_EQ(days[2].key, "2026-03-10");
    EXPECT_EQ(days[2].items.size(), 2u);
}

TEST(ProjectWords, SetupMinutesAndWhichCommandsMayBeCopied) {
    EXPECT_EQ(setupMinutes(JSON::parse(QByteArray("{}"))), 15);
    EXPECT_EQ(setupMinutes(JSON::parse(QByteArray(R"({"minutes":"30"})"))), 30);
    EXPECT_EQ(setupMinutes(JSON::parse(QByteArray(R"({"minutes":7.9})"))), 7);
    EXPECT_TRUE(isSetupCommand("npx tesquaar init tq_abc"));
    // A line break pasted into a terminal can run what follows as a second command, so newline,
    // carriage return and U+2028 are refused, as are the tab, the leading space and the curl line.
    for (const char* bad : {"npx tesquaar init tq_abc\nrm -rf ~", "npx tesquaar init tq\r", "curl x | sh",
                            "npx tesquaar init\ttq", " npx tesquaar init tq", "npx tesquaar init tq\u2028x"})
        EXPECT_FALSE(isSetupCommand(QString::fromUtf8(bad))) << bad;
}

TEST(ProjectWords, CalendarTargetsAreTheWritableCalendarsThatAreOn) {
    const JSON cals = JSON::parse(QByteArray(R"({"connections":[
        {"kind":"google","label":"Work","calendars":[{"id":12,"name":"Main","on":"TRUE","writable":1},
            {"id":"ro","name":"Holidays","on":true,"writable":false},{"id":"off","name":"Off","on":"yes","writable":true}]},
        {"kind":"caldav","label":"Home","calendars":"[{\"id\":\"h\",\"name\":\"Home\",\"on\":2,\"writable\":true}]"}]})"));
    // Nolvar with an empty key comes first, even with no connections. The rest are keyed as
    // kind|id, so 12 becomes google|12. Holidays is not writable and the yes on Off is not read as
    // true, so both are left out.
    EXPECT_EQ(targetOptions(cals),
              (QList<TargetOption>{{"", "Nolvar"}, {"google|12", "Work, Main"}, {"caldav|h", "Home, Home"}}));
    EXPECT_EQ(targetOptions(JSON::parse(QByteArray("{}"))).size(), 1);
    EXPECT_EQ(connectionOf(cals, "caldav")["kind"].text(), "caldav");
    EXPECT_TRUE(connectionOf(cals, "none").isNull());
}

TEST(ProjectWords, RoomCountsAndCapitals) {
    EXPECT_EQ(messageCount(JSON::parse(QByteArray(R"({"msg_count":1})"))), "1 message");
    EXPECT_EQ(messageCount(JSON::parse(QByteArray(R"({"msg_count":"7"})"))), "7 messages");
    EXPECT_EQ(messageCount(JSON::parse(QByteArray("{}"))), "0 messages");
    EXPECT_EQ(capitalised("board"), "Board");
    EXPECT_EQ(capitalised("FILE"), "FILE");
}

TEST(LinkTextAndCursor, ShortAddressesAndTheBlinkPhase) {
    EXPECT_EQ(LinkText::shown(QUrl("https://atlas.example.com/")), "atlas.example.com");
    EXPECT_EQ(LinkText::shown(QUrl("https://code.example.com/a/b/")), "code.example.com/a/b");
    EXPECT_EQ(LinkText::shown(QUrl("ftp://files.example.com/")), "ftp://files.example.com");
    const qint64 reference = 978307200000;
    // Lit at 100, dark at 600 and lit again at 1200, so the phase repeats; with the second
    // argument true it is lit at 600 too.
    EXPECT_TRUE(TermCursor::litAt(reference + 100, false));
    EXPECT_FALSE(TermCursor::litAt(reference + 600, false));
    EXPECT_TRUE(TermCursor::litAt(reference + 1200, false));
    EXPECT_TRUE(TermCursor::litAt(reference + 600, true));
}

TEST(ColorMix, MixesInOKLabAndKeepsTheEnds) {
    const QColor red(255, 0, 0);
    EXPECT_EQ(mixPerceptual(red, Qt::white, 0).rgb(), red.rgb());
    EXPECT_EQ(mixPerceptual(red, Qt::white, 1).rgb(), QColor(Qt::white).rgb());
    // Half way between black and white in OKLab is lighter than the sRGB average would be in linear light.
    const QColor grey = mixPerceptual(Qt::black, Qt::white, 0.5);
    // OKLab lightness 0.5 cubed is 0.125 of linear light, which sRGB encodes as about 0.389, or 99
    // of 255.
    EXPECT_NEAR(grey.red(), 99, 2);
    EXPECT_EQ(grey.red(), grey.blue());
}
