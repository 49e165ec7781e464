/*
 * Pins down the JSON value type: what its parser accepts, the exact bytes it encodes, how its
 * accessors convert between kinds, and when two values are equal. Bad input never throws here; it
 * shows up as a null value, so tests of rejected text check isNull(). Encoded output is compact
 * with sorted keys, which lets several tests compare whole documents as bytes instead of walking
 * them. The tests are independent of each other; the one that changes the process-wide number
 * locale puts it back itself.
 */
#include "client/JSON.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nolvar;

namespace {

// The length comes from the terminating zero, so a text with a zero byte inside would be cut
// there.
JSON parseText(const char* text) { return JSON::parse(QByteArray(text)); }

} // namespace

TEST(JSONParse, ReadsEveryCaseAndScalarsAtTopLevel) {
    EXPECT_EQ(parseText("42"), JSON(42));
    EXPECT_EQ(parseText(" true "), JSON(true));
    EXPECT_EQ(parseText("\"x\""), JSON("x"));
    // A parsed null and a rejected text look alike, so this line alone cannot tell one from the
    // other.
    EXPECT_TRUE(parseText("null").isNull());
    JSON doc = parseText(R"({"a":[1,2.5,-3e2,{"b":null}],"c":"\u00e9\ud83d\ude00\n\/"})");
    ASSERT_TRUE(doc.isObject());
    const auto& a = doc["a"].arrayValue();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1].numberValue(), 2.5);
    EXPECT_EQ(a[2].numberValue(), -300);
    EXPECT_TRUE(a[3]["b"].isNull());
    EXPECT_EQ(doc["c"].stringValue(), QString::fromUtf8("é😀\n/"));
    // U+FEFF inside a string is text, not a byte-order mark.
    const QByteArray bom = "\"\xEF\xBB\xBF\xEF\xBB\xBFx\"";
    // Two marks are used so that a decoder dropping just a leading one would be caught as well.
    EXPECT_EQ(JSON::parse(bom).stringValue(), QString(QChar(0xFEFF)) + QChar(0xFEFF) + "x");
    EXPECT_EQ(JSON::parse(JSON::parse(bom).encoded()).encoded(), JSON::parse(bom).encoded());
}

TEST(JSONParse, BadDocumentsGiveNull) {
    // Covers empty input, unclosed containers, trailing commas, number forms outside the grammar
    // such as 01 and 1., either surrogate half on its own, a raw tab inside a string, and a second
    // top-level value. 1e999 is here because the whole document is that one number, so the result
    // is null.
    const char* bad[] = {"",           "   ",         "words",       "{\"a\":1",    "[1,2",      "[1,]",
                         "{\"a\" 1}",  "01",          "1.",          "-",          ".5",        "1e",
                         "\"abc",      "\"\\x\"",     "\"\\ud800\"", "\"\\udc00\"", "tru",      "nul",
                         "[1] [2]",    "{\"a\":1,}",  "\"a\tb\"",    "1e999",      "{1:2}",     "[\"\\u12\"]"};
    for (const char* text : bad)
        EXPECT_TRUE(parseText(text).isNull()) << text;
    // Invalid UTF-8: a stray continuation byte, an overlong form, an encoded surrogate, a cut sequence.
    const QByteArray utf8[] = {QByteArray("\"\x80\""), QByteArray("\"\xC0\xAF\""), QByteArray("\"\xED\xA0\x80\""),
                               QByteArray("\"\xE2\x82\""), QByteArray("[\"ok\",\xff]")};
    // The message prints hex because these bytes are not valid text.
    for (const QByteArray& text : utf8)
        EXPECT_TRUE(JSON::parse(text).isNull()) << text.toHex().constData();
}

TEST(JSONParse, ANumberBeyondDoubleIsNullAlone) {
    // A double ends near 1.8e308, so 1e999, -1e400 and 1e309 each become null in their own place
    // while the values around them survive. 1e-999 is too small rather than too large and reads as
    // 0.
    const JSON doc = parseText(R"({"big":1e999,"small":-1e400,"tiny":1e-999,"next":2,"list":[1,1e309,3]})");
    ASSERT_TRUE(doc.isObject());
    // Looking up a missing key also gives null, so this check is what proves the key was kept.
    EXPECT_TRUE(doc.objectValue().contains("big"));
    EXPECT_TRUE(doc["big"].isNull());
    EXPECT_TRUE(doc["small"].isNull());
    EXPECT_EQ(doc["tiny"].number(), 0.0);
    EXPECT_EQ(doc["next"].number(), 2.0);
    EXPECT_EQ(doc.member("list").encoded(), "[1,null,3]");
    // Still a syntax error when the number itself is malformed.
    EXPECT_TRUE(parseText("[1,1e999e]").isNull());
}

TEST(JSONParse, DeepNestingIsBoundedNotACrash) {
    // These brackets are never closed, so null is due in any case; the point is that the parser
    // returns instead of exhausting the stack.
    QByteArray deep(100000, '[');
    EXPECT_TRUE(JSON::parse(deep).isNull());
    QByteArray ok = QByteArray(JSON::maxDepth, '[') + QByteArray(JSON::maxDepth, ']');
    EXPECT_TRUE(JSON::parse(ok).isArray());
    // This text is well formed, so depth alone can be the reason for null: maxDepth levels pass,
    // one more does not.
    QByteArray tooDeep = QByteArray(JSON::maxDepth + 1, '[') + QByteArray(JSON::maxDepth + 1, ']');
    EXPECT_TRUE(JSON::parse(tooDeep).isNull());
}

TEST(JSONEncode, CompactEscapedAndShortest) {
    JSON v = JSON::object({{"b", JSON::array({1, 2.5, 0.1, -0.0, 1e15, 999999999999999.0})},
                           {"a", QString::fromUtf8("q\"\\/\n\x01é")},
                           {"c", nullptr},
                           {"d", false}});
    EXPECT_EQ(v.encoded(),
              QByteArray(R"({"a":"q\"\\\/\n\u0001)") + "\xC3\xA9" +
                  R"(","b":[1,2.5,0.1,0,1e+15,999999999999999],"c":null,"d":false})");
}

TEST(JSONEncode, NonFiniteAnywhereGivesNull) {
    // Encoding is stricter than parsing: one NaN deep inside turns the whole output into null, not
    // just its own element.
    JSON v = JSON::object({{"x", JSON::array({1, std::nan("")})}});
    EXPECT_EQ(v.encoded(), QByteArray("null"));
    EXPECT_EQ(JSON(std::numeric_limits<double>::infinity()).encoded(), QByteArray("null"));
}

TEST(JSONEncode, SortedKeysMakeEqualValuesEncodeEqually) {
    // The same three pairs are given in different orders, z a m here and m a z below, and neither
    // order may reach the output.
    JSON a = JSON::object({{"z", 1}, {"a", 2}, {"m", 3}});
    JSON b = parseText(R"({"m":3,"a":2,"z":1})");
    EXPECT_EQ(a.encoded(), b.encoded());
    EXPECT_EQ(a.encoded(), QByteArray(R"({"a":2,"m":3,"z":1})"));
    // Round trip keeps the bytes.
    EXPECT_EQ(JSON::parse(a.encoded()).encoded(), a.encoded());
}

TEST(JSONObject, LastPairForAKeyWins) {
    EXPECT_EQ(JSON::object({{"a", 1}, {"a", 2}})["a"], JSON(2));
    // The repeated key is split by another one, so the rule holds for pairs that are not
    // neighbours.
    EXPECT_EQ(parseText(R"({"a":1,"b":0,"a":2})")["a"], JSON(2));
}

TEST(JSONAccessors, StringAndText) {
    // The two accessors differ in how they report nothing: string() gives nullopt for an empty
    // string, null, a list or an object, where text() gives an empty string. Numbers take the same
    // form as in encoded output.
    struct Case {
        JSON value;
        std::optional<QString> string;
        QString text;
    };
    const Case cases[] = {
        {JSON(3), QString("3"), "3"},
        {JSON(2.5), QString("2.5"), "2.5"},
        {JSON(-7), QString("-7"), "-7"},
        {JSON(-0.0), QString("0"), "0"},
        {JSON(999999999999999.0), QString("999999999999999"), "999999999999999"},
        {JSON(1e15), QString("1e+15"), "1e+15"},
        {JSON(0.1), QString("0.1"), "0.1"},
        {JSON(true), QString("true"), "true"},
        {JSON(""), std::nullopt, ""},
        {JSON("hi"), QString("hi"), "hi"},
        {JSON(), std::nullopt, ""},
        {JSON::array({1}), std::nullopt, ""},
        {JSON::object({{"a", 1}}), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.string(), c.string) << c.value.encoded().constData();
        EXPECT_EQ(c.value.text(), c.text) << c.value.encoded().constData();
    }
}

TEST(JSONAccessors, NumberAndInteger) {
    struct Case {
        JSON value;
        std::optional<double> number;
        std::optional<qint64> integer;
    };
    // A string counts as a number only when all of it is one, so surrounding spaces and trailing
    // letters give nothing, though hex and a leading plus are read. integer() cuts toward zero,
    // 7.9 to 7 and -7.9 to -7, and gives nothing outside qint64: 1e19 is too large, while
    // -9223372036854775808 is exactly the lowest value that fits.
    const Case cases[] = {
        {JSON("12"), 12.0, 12},
        {JSON(" 12"), std::nullopt, std::nullopt},
        {JSON("12 "), std::nullopt, std::nullopt},
        {JSON("12abc"), std::nullopt, std::nullopt},
        {JSON(""), std::nullopt, std::nullopt},
        {JSON("1e3"), 1000.0, 1000},
        {JSON("0x10"), 16.0, 16},
        {JSON("+5"), 5.0, 5},
        {JSON("7.5"), 7.5, 7},
        {JSON(7.9), 7.9, 7},
        {JSON(-7.9), -7.9, -7},
        {JSON(true), 1.0, 1},
        {JSON(false), 0.0, 0},
        {JSON(1e19), 1e19, std::nullopt},
        {JSON(-9223372036854775808.0), -9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {JSON("inf"), std::numeric_limits<double>::infinity(), std::nullopt},
        {JSON::array({}), std::nullopt, std::nullopt},
        {JSON(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.number(), c.number) << c.value.text().toStdString();
        EXPECT_EQ(c.value.integer(), c.integer) << c.value.text().toStdString();
    }
    // NaN is unequal to itself, so it cannot go through the table's EXPECT_EQ.
    EXPECT_FALSE(JSON("nan").integer());
    EXPECT_TRUE(std::isnan(*JSON("nan").number()));
}

TEST(JSONAccessors, NumbersReadTheSameUnderACommaLocale) {
    // Qt applications adopt the user's locale; reading numbers must not follow it.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text the pointer refers to.
    const std::string saved = previous ? previous : "C";
    if (setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If neither locale is installed, these checks run under the one already set.
    EXPECT_EQ(JSON("2.5").number(), 2.5);
    EXPECT_FALSE(JSON("2,5").number());
    EXPECT_EQ(parseText("[2.5]").arrayValue()[0].numberValue(), 2.5);
    // The locale belongs to the whole process, so leaving it changed would affect later tests. The
    // checks above are EXPECT, not ASSERT, so a failure still reaches this line.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(JSONAccessors, Dates) {
    const auto plain = JSON("2025-03-01T09:30:00Z").date();
    const auto fraction = JSON("2025-03-01T09:30:00.250Z").date();
    ASSERT_TRUE(plain && fraction);
    EXPECT_EQ(plain->msecsTo(*fraction), 250);
    // 10:30 at one hour ahead of UTC is the same instant as 09:30Z.
    EXPECT_EQ(JSON("2025-03-01T10:30:00+01:00").date(), plain);
    // A date needs a time and a zone. The number is the same instant in epoch seconds and is still
    // refused, as are 30 February and a decimal point without digits.
    const JSON none[] = {JSON("2025-03-01"), JSON("2025-03-01T09:30:00"), JSON(""), JSON(1740821400),
                         JSON("2025-02-30T09:30:00Z"), JSON("2025-03-01T09:30:00.Z"), JSON(true)};
    for (const JSON& v : none)
        EXPECT_FALSE(v.date()) << v.encoded().constData();
}

TEST(JSONAccessors, MemberOfNonObjectsIsNull) {
    // Lookup gives null on the wrong kind as well as on a missing key, which is what lets lookups
    // be chained without checks.
    EXPECT_TRUE(JSON(3)["a"].isNull());
    EXPECT_TRUE(JSON::array({1})["a"].isNull());
    EXPECT_TRUE(JSON::object({{"b", 1}})["a"].isNull());
    EXPECT_EQ(JSON::object({{"b", 1}})["b"], JSON(1));
}

TEST(JSONEquality, NumbersStringsAndHashes) {
    EXPECT_EQ(JSON(1), JSON(1.0));
    EXPECT_EQ(JSON(0.0), JSON(-0.0));
    // The two zeros compare equal, so their hashes must match too, or a hash table would hold
    // both.
    EXPECT_EQ(qHash(JSON(0.0)), qHash(JSON(-0.0)));
    JSON nan(std::nan(""));
    EXPECT_FALSE(nan == nan);
    // Precomposed é and e followed by a combining acute accent are one text.
    const QString composed = QString::fromUtf8("caf\u00e9");
    // Four characters in one form and five in the other: equality, hashing and key lookup must all
    // treat them as the same text.
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_EQ(JSON(composed), JSON(decomposed));
    EXPECT_EQ(qHash(JSON(composed)), qHash(JSON(decomposed)));
    EXPECT_EQ(JSON::object({{composed, 1}}), JSON::object({{decomposed, 1}}));
    EXPECT_EQ(JSON::object({{composed, 1}})[decomposed], JSON(1));
    EXPECT_FALSE(JSON("a") == JSON("b"));
    EXPECT_FALSE(JSON(1) == JSON("1"));
    EXPECT_FALSE(JSON::object({{"a", 1}}) == JSON::object({{"a", 1}, {"b", 2}}));
    // The keys are given in opposite orders, so the hash must not depend on insertion order.
    EXPECT_EQ(qHash(parseText(R"({"b":[1,"x"],"a":true})")), qHash(JSON::object({{"a", true}, {"b", JSON::array({1, "x"})}})));
}

TEST(JSONEdits, CopyOnWriteKeepsOtherCopies) {
    JSON a = JSON::object({{"x", 1}});
    // From here both names hold the same content; the edit through b must not show in a.
    JSON b = a;
    b.set("y", 2);
    EXPECT_FALSE(a["y"].isObject() || !a["y"].isNull());
    EXPECT_EQ(b["y"], JSON(2));
    // A default-constructed value becomes a list with its first append.
    JSON list;
    list.append(1);
    list.append("two");
    EXPECT_EQ(list.encoded(), QByteArray(R"([1,"two"])"));
    EXPECT_EQ(JSON::fromStrings({"a", "b"}).encoded(), QByteArray(R"(["a","b"])"));
}
