/*
 * Checks how chat records are read from the service's JSON: messages with their cards, sources and
 * levels, chat summaries, and the small readers beneath them. Reading is lenient: a missing key or
 * a value of the wrong kind gives a default or an empty list instead of an error. The exception is
 * an identifier past its length bound, which makes the record carrying it disappear. The tests go
 * from the single flag and list rules up to whole replies, then to equality and hashing, which the
 * records need to sit in sets.
 */
#include "client/ChatSummary.h"
#include "client/Chip.h"
#include "client/Message.h"
#include "client/Reading.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// Parses the text as a document. JSON("...") in the tests below instead makes a text value that
// merely contains JSON, which is how they imitate lists sent as text.
JSON parseChat(const char* text) {
    return JSON::parse(QByteArray(text));
}

// The index comes from the caller and not from the reply; it ends up in the message's identity.
Message message(const char* text, qint64 index = 0) {
    return Message::from(parseChat(text), index);
}

struct FlagCase {
    const char* reply;
    bool kept;
};

class FlagReading : public testing::TestWithParam<FlagCase> {};

// A number is true unless it is zero, and a text is true only if it is "1" or "true" in any letter
// case. Everything else, a missing key included, is false.
TEST_P(FlagReading, ReadsTheServicesManyFormsOfTrue) {
    EXPECT_EQ(message(GetParam().reply).kept, GetParam().kept) << GetParam().reply;
}

// 0.5 guards against cutting the number to an integer first, which would make it 0 and so false. "
// true" shows that the text is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Replies, FlagReading,
    testing::Values(FlagCase{R"({"kept":true})", true}, FlagCase{R"({"kept":1})", true},
                    FlagCase{R"({"kept":0.5})", true}, FlagCase{R"({"kept":-2})", true},
                    FlagCase{R"({"kept":"1"})", true}, FlagCase{R"({"kept":"true"})", true},
                    FlagCase{R"({"kept":"tRuE"})", true}, FlagCase{R"({"kept":false})", false},
                    FlagCase{R"({"kept":0})", false}, FlagCase{R"({"kept":"0"})", false},
                    FlagCase{R"({"kept":"yes"})", false}, FlagCase{R"({"kept":" true"})", false},
                    FlagCase{R"({"kept":[1]})", false}, FlagCase{R"({"kept":{}})", false},
                    FlagCase{R"({"kept":null})", false}, FlagCase{R"({})", false}));

// A list or object may come as itself or as text to be parsed. Whatever does not turn out to be
// the wanted kind gives an empty one, so callers can loop or look up keys without checking first.
TEST(ReadingRules, ListsAndObjectsMayArriveAsJSONText) {
    EXPECT_EQ(readList(JSON("[1,2]")).size(), 2u);
    EXPECT_TRUE(readList(JSON("not json")).empty());
    EXPECT_TRUE(readList(JSON(R"({"a":1})")).empty());
    EXPECT_TRUE(readList(JSON(3)).empty());
    EXPECT_EQ(readObject(JSON(R"({"a":1})"))["a"].integer(), 1);
    EXPECT_TRUE(readObject(JSON("[1]")).isObject());
    EXPECT_TRUE(readObject(JSON("[1]")).objectValue().empty());
    // One text per element, so positions are kept: numbers and booleans are written out, while
    // null and nested lists become empty texts. Dropping the empty ones is left to the caller, as
    // the choices of a message do.
    EXPECT_EQ(readTexts(parseChat(R"(["a","",2,true,null,[1]])")), (QStringList{"a", "", "2", "true", "", ""}));
}

// Mixes the forms on purpose: "shared" and "upgrade" are texts, "error" is a number, and two lists
// hold an element of the wrong kind.
TEST(MessageReading, ReadsAFullAnswer) {
    const Message m = message(R"({
        "role": "m", "text": "Here it is", "about": {"id": "p1", "title": "Launch"},
        "sources": [{"id": "s1", "title": "Notes", "day": "2025-03-01", "kind": "note"}, 4],
        "card": {"id": "c9", "verb": "task.create"}, "kept": true, "rating": 1, "shared": "1",
        "thought": 2.5, "choices": ["A", "B"], "error": 0, "upgrade": "true", "level": "deep",
        "up": [{"level": "max", "label": "Max", "times": 3, "resets_at": "2025-03-01T09:30:00Z"}, "x"],
        "model_label": "M-2"})",
                              5);
    EXPECT_EQ(m.index, 5);
    EXPECT_EQ(m.role, "m");
    EXPECT_EQ(m.text, "Here it is");
    EXPECT_EQ(m.about, (About{"p1", "Launch"}));
    // An element that is not an object stays, with empty fields.
    EXPECT_EQ(m.sources, (QList<Source>{{"s1", "Notes", "2025-03-01", "note"}, {}}));
    // ASSERT ends the test here when there is no card; the next line would otherwise read through
    // an empty optional.
    ASSERT_TRUE(m.card);
    EXPECT_EQ(m.card->verb, "task.create");
    EXPECT_TRUE(m.kept);
    EXPECT_EQ(m.rating, 1);
    EXPECT_TRUE(m.shared);
    EXPECT_EQ(m.thought, 2.5);
    EXPECT_EQ(m.choices, (QStringList{"A", "B"}));
    EXPECT_FALSE(m.error);
    EXPECT_TRUE(m.upgrade);
    EXPECT_EQ(m.level, "deep");
    ASSERT_EQ(m.up.size(), 2);
    EXPECT_EQ(m.up[0].times, 3);
    EXPECT_EQ(m.up[0].resetsAt, QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
    // The text "x" is not an object, yet it keeps its place as a level with default fields, which
    // is why the size above is 2.
    EXPECT_EQ(m.up[1], UpLevel());
    EXPECT_EQ(m.modelLabel, "M-2");
    // Identity is index, role and card id joined by dashes.
    EXPECT_EQ(m.identity(), "5-m-c9");
}

// A document that is no object at all reads just like an empty object, and the role falls back to
// "m".
TEST(MessageReading, MissingKeysAndForeignDocumentsGiveDefaults) {
    for (const char* reply : {"{}", "[]", "null", "\"text\"", "42"}) {
        const Message m = message(reply, 2);
        EXPECT_EQ(m.role, "m") << reply;
        EXPECT_EQ(m.text, "");
        EXPECT_FALSE(m.about);
        EXPECT_FALSE(m.card);
        EXPECT_EQ(m.rating, 0);
        EXPECT_FALSE(m.thought);
        EXPECT_TRUE(m.sources.isEmpty() && m.choices.isEmpty() && m.up.isEmpty());
        // Without a card the last part is empty but its dash stays.
        EXPECT_EQ(m.identity(), "2-m-");
    }
}

// Any role other than exactly "u" becomes "m", so "user" and "U" are not taken for the user.
TEST(MessageReading, OnlyALowerCaseUIsTheUser) {
    EXPECT_EQ(message(R"({"role":"u"})").role, "u");
    EXPECT_EQ(message(R"({"role":"U"})").role, "m");
    EXPECT_EQ(message(R"({"role":"user"})").role, "m");
    EXPECT_EQ(message(R"({"role":"u"})", 0).identity(), "0-u-");
}

// These lists are encoded twice: the value is a text whose content is again JSON. The rules for
// elements still hold after the second parse, so the empty choice is dropped here too.
TEST(MessageReading, ListsCarriedAsJSONText) {
    const Message m =
        message(R"({"sources":"[{\"id\":\"s\"}]","choices":"[\"A\",\"\"]","up":"[{\"level\":\"x\"}]"})");
    EXPECT_EQ(m.sources.size(), 1);
    EXPECT_EQ(m.sources[0].id, "s");
    EXPECT_EQ(m.choices, QStringList{"A"});
    EXPECT_EQ(m.up.size(), 1);
    EXPECT_TRUE(message(R"({"sources":"nope","choices":"{\"a\":1}"})").sources.isEmpty());
    EXPECT_TRUE(message(R"({"choices":"{\"a\":1}"})").choices.isEmpty());
}

// Null is dropped because it reads as an empty text; 2 and true survive as "2" and "true".
TEST(MessageReading, ChoicesDropOnlyEmptyTexts) {
    EXPECT_EQ(message(R"({"choices":["A","",2,true,null]})").choices, (QStringList{"A", "2", "true"}));
}

// An empty object counts as no card, whether it comes as an object or as text.
TEST(MessageReading, ACardNeedsAtLeastOneKey) {
    EXPECT_EQ(message(R"({"card":"{\"id\":\"c1\"}"})").card->id, "c1");
    for (const char* reply : {R"({"card":{}})", R"({"card":"{}"})", R"({"card":5})", R"({"card":"[1]"})"})
        EXPECT_FALSE(message(reply).card) << reply;
}

// Fractions are cut toward zero, so -2.9 gives -2 and not -3. A rating that cannot be read becomes
// 0.
TEST(MessageReading, RatingsAndTimesAreIntegers) {
    EXPECT_EQ(message(R"({"rating":"4"})").rating, 4);
    EXPECT_EQ(message(R"({"rating":"x"})").rating, 0);
    EXPECT_EQ(message(R"({"rating":-2.9})").rating, -2);
    EXPECT_EQ(message(R"({"up":[{"times":"2"}]})").up[0].times, 2);
    // 1e19 is beyond a signed 64-bit integer, which ends near 9.2e18; the result is no value
    // rather than a wrapped number.
    EXPECT_FALSE(message(R"({"up":[{"times":1e19}]})").up[0].times);
    // A date without a time of day is not accepted as a moment.
    EXPECT_FALSE(message(R"({"up":[{"resets_at":"2025-03-01"}]})").up[0].resetsAt);
}

// The id decides whether there is an About at all; a missing or empty title only brings in
// "Untitled". A numeric id is kept as text.
TEST(MessageReading, AboutNeedsAnIdentifier) {
    EXPECT_FALSE(message(R"({"about":{"id":"","title":"x"}})").about);
    EXPECT_FALSE(message(R"({"about":{"title":"x"}})").about);
    EXPECT_FALSE(message(R"({"about":"p1"})").about);
    EXPECT_EQ(message(R"({"about":{"id":7}})").about, (About{"7", "Untitled"}));
    EXPECT_EQ(message(R"({"about":{"id":"a","title":""}})").about, (About{"a", "Untitled"}));
}

// Equality works on the values as read, so a rating of "1" equals 1 and key order plays no part.
TEST(MessageEquality, TakesEveryField) {
    const Message a = message(R"({"text":"x","rating":1})");
    const Message b = message(R"({"text":"x","rating":2})");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, message(R"({"rating":"1","text":"x"})"));
    // Equal messages must hash alike, or a set could hold the same message twice.
    EXPECT_EQ(qHash(a), qHash(message(R"({"rating":"1","text":"x"})")));
    EXPECT_EQ(QSet<Message>({a, b, a}).size(), 2);
}

// An empty text gets the default just like a missing key. The language is matched exactly: "fr" is
// kept, but "FR" falls back to "en".
TEST(CardReading, DefaultsWhenKeysAreMissingOrEmpty) {
    const std::optional<Card> read = Card::from(parseChat(R"({"id":"c","confirm":"","lang":"FR"})"));
    ASSERT_TRUE(read);
    const Card& card = *read;
    EXPECT_EQ(card.confirm, "Confirm");
    EXPECT_EQ(card.cancel, "Cancel");
    EXPECT_EQ(card.lang, "en");
    EXPECT_EQ(card.state, "open");
    EXPECT_EQ(Card::from(parseChat(R"({"lang":"fr"})"))->lang, "fr");
    // Card::from itself accepts a document without keys and returns a default card; treating an
    // empty card as none happens when a message is read.
    EXPECT_EQ(Card::from(parseChat("[]")), Card());
    EXPECT_EQ(Card::from(parseChat(R"({"state":"done","undo_id":"u1","receipt":"Done"})"))->undoId, "u1");
}

// Of five fields only "title" and 42 stay, the latter as the text "42"; the others have no usable
// key. Choices follow another rule: the 3 is no object but stays as an empty choice.
TEST(CardReading, FieldsWithoutAKeyAndEmptyWarningsAreDropped) {
    const std::optional<Card> read = Card::from(parseChat(R"({
        "fields": [{"key":"title","value":"Buy milk","choices":[{"v":"a","t":"A"},3]},
                   {"key":""}, {"label":"no key"}, 7, {"key":42,"edit":""}],
        "warnings": ["", "Late", 0]})"));
    ASSERT_TRUE(read);
    const Card& card = *read;
    ASSERT_EQ(card.fields.size(), 2);
    EXPECT_EQ(card.fields[0].key, "title");
    EXPECT_EQ(card.fields[0].edit, "text");
    EXPECT_EQ(card.fields[0].choices, (QList<Card::Choice>{{"a", "A"}, {}}));
    EXPECT_EQ(card.fields[1].key, "42");
    EXPECT_EQ(card.fields[1].edit, "text");
    EXPECT_EQ(card.warnings, (QStringList{"Late", "0"}));
    EXPECT_EQ(Card::from(parseChat(R"({"fields":"[{\"key\":\"k\",\"edit\":\"date\"}]"})"))->fields[0].edit,
              "date");
}

// A shortened identifier would name something else or nothing, so reading is all or nothing. The
// lengths used are 600 and 602 characters, which must pass, and 1001, which must not.
TEST(CardReading, IdentifiersAreKeptWholeOrTheirRecordIsRefused) {
    // Longer than any real identifier, yet short enough to be one: each comes back exactly.
    const QString id(600, u'i');
    const QString undo = QStringLiteral("u/") + QString(600, u'u');
    const QString key(600, u'k');
    const QString value(600, u'v');
    const JSON field = JSON::object({{"key", key},
                                     {"edit", "select"},
                                     {"choices", JSON::array({JSON::object({{"v", value}, {"t", "One"}})})}});
    const std::optional<Card> card =
        Card::from(JSON::object({{"id", id}, {"undo_id", undo}, {"fields", JSON::array({field})}}));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id, id);
    EXPECT_EQ(card->undoId, undo);
    ASSERT_EQ(card->fields.size(), 1);
    EXPECT_EQ(card->fields[0].key, key);
    ASSERT_EQ(card->fields[0].choices.size(), 1);
    EXPECT_EQ(card->fields[0].choices[0].v, value);

    // Past the bound, the record that carries the identifier is left out whole, never cut.
    const QString tooLong(1001, u'x');
    EXPECT_FALSE(Card::from(JSON::object({{"id", tooLong}})));
    EXPECT_FALSE(Card::from(JSON::object({{"id", "c"}, {"undo_id", tooLong}})));
    // The message itself is still read; only its card is missing.
    EXPECT_FALSE(Message::from(JSON::object({{"card", JSON::object({{"id", tooLong}})}}), 0).card);
    // The smallest record that owns the identifier is the one dropped: a field for its key, a
    // choice for its value. The card and the neighbouring entries stay.
    const std::optional<Card> partly = Card::from(JSON::object(
        {{"id", "c"},
         {"fields", JSON::array({JSON::object({{"key", tooLong}}),
                                 JSON::object({{"key", "k"},
                                               {"choices", JSON::array({JSON::object({{"v", tooLong}}),
                                                                        JSON::object({{"v", "a"}})})}})})}}));
    ASSERT_TRUE(partly);
    ASSERT_EQ(partly->fields.size(), 1);
    EXPECT_EQ(partly->fields[0].key, "k");
    EXPECT_EQ(partly->fields[0].choices, (QList<Card::Choice>{{"a", ""}}));
}

// Eighty elements in each list must all come through, so a cap on list length below that would
// fail here.
TEST(MessageReading, EveryElementOfARealReplyIsKept) {
    JSONArray sources;
    JSONArray levels;
    JSONArray choices;
    JSONArray fields;
    for (int i = 0; i < 80; ++i) {
        sources.push_back(JSON::object({{"id", QString::number(i)}}));
        levels.push_back(JSON::object({{"level", QString::number(i)}}));
        choices.push_back(JSON(QStringLiteral("Reply %1").arg(i)));
        fields.push_back(JSON::object({{"key", QStringLiteral("k%1").arg(i)}}));
    }
    const Message m =
        Message::from(JSON::object({{"sources", JSON(sources)},
                                    {"up", JSON(levels)},
                                    {"choices", JSON(choices)},
                                    {"card", JSON::object({{"id", "c"}, {"fields", JSON(fields)}})}}),
                      0);
    EXPECT_EQ(m.sources.size(), 80);
    EXPECT_EQ(m.up.size(), 80);
    EXPECT_EQ(m.choices.size(), 80);
    ASSERT_TRUE(m.card);
    EXPECT_EQ(m.card->fields.size(), 80);
}

// A numeric id becomes text, an empty title gets the default, and the milliseconds of the time are
// kept.
TEST(ChatSummaryReading, FallsBackToUntitledChat) {
    const ChatSummary chat = ChatSummary::from(
        parseChat(R"({"id":12,"title":"","updated_at":"2025-03-01T09:30:00.250Z","snippet":"Hi"})"));
    EXPECT_EQ(chat.id, "12");
    EXPECT_EQ(chat.title, "Untitled chat");
    EXPECT_EQ(chat.updatedAt, QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC));
    EXPECT_EQ(chat.snippet, "Hi");
    EXPECT_EQ(ChatSummary::from(parseChat("7")), (ChatSummary{"", "Untitled chat", std::nullopt, ""}));
    // A bare number is not taken as a timestamp; the time stays unset.
    EXPECT_FALSE(ChatSummary::from(parseChat(R"({"updated_at":12})")).updatedAt);
}

// Letter case counts in the comparison, and equal chips must give equal hashes.
TEST(ChipRecord, ComparesAndHashesBothFields) {
    EXPECT_EQ((Chip{"calendar", "This week"}), (Chip{"calendar", "This week"}));
    EXPECT_NE((Chip{"calendar", "This week"}), (Chip{"Calendar", "This week"}));
    EXPECT_EQ(qHash(Chip{"a", "b"}), qHash(Chip{"a", "b"}));
}

} // namespace
