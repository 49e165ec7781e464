#include "seance/NoteMarks.h"
#include "seance/Seance.h"
#include "seance/SeanceError.h"
#include "seance/SeanceLanguage.h"
#include "seance/SeanceLine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nolvar;

TEST(SeanceRecords, FailureTextForEveryKindOfError) {
    EXPECT_EQ(seanceFailureText(SeanceError::localeUnsupported("de-DE")),
              "On-device transcription doesn't speak de-DE yet.");
    EXPECT_EQ(seanceFailureText(SeanceError::noDisplay()), "No display to capture.");
    EXPECT_EQ(seanceFailureText(SeanceError::noAudioFormat()), "The microphone gives no sound right now.");
    EXPECT_TRUE(seanceFailureText(PlatformError{captureErrorDomain, "Connection refused"})
                    .startsWith("This computer refuses the capture."));
    EXPECT_EQ(seanceFailureText(PlatformError{"pulse", "Connection refused"}), "Connection refused");
}

TEST(SeanceRecords, LineCodingKeepsOptionalKeysOut) {
    SeanceLine line{QUuid::createUuid(), 5.25, "Me", "Bonjour", std::nullopt, std::nullopt};
    const JSON json = line.toJSON();
    EXPECT_EQ(json.objectValue().keys(), QStringList({"at", "id", "label", "text"}));
    EXPECT_EQ(json["id"].stringValue(), line.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(SeanceLine::fromJSON(json), line);

    line.to = 7.5;
    line.voice = QVector<float>{0.5f, -0.25f};
    EXPECT_EQ(SeanceLine::fromJSON(JSON::parse(line.toJSON().encoded())), line);

    JSON noLabel = json;
    JSON::Object object = noLabel.objectValue();
    object.remove("label");
    EXPECT_FALSE(SeanceLine::fromJSON(JSON(object)));
}

TEST(SeanceRecords, StoredLanguageAndStates) {
    EXPECT_EQ(storedSeanceLanguage(QString("fr-FR")), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QString("en-GB")), SeanceLanguage::english);
    EXPECT_EQ(storedSeanceLanguage(QString("de-DE")), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QString()), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QVariant()), SeanceLanguage::french);
    // Without a French model the default is English; a picked language stays.
    EXPECT_EQ(storedSeanceLanguage(QVariant(), false), SeanceLanguage::english);
    EXPECT_EQ(storedSeanceLanguage(QString("de-DE"), false), SeanceLanguage::english);
    EXPECT_EQ(storedSeanceLanguage(QString("fr-FR"), false), SeanceLanguage::french);
    EXPECT_FALSE(seanceLanguage("en-US"));

    EXPECT_EQ(SeanceState::failed("a"), SeanceState::failed("a"));
    EXPECT_NE(SeanceState::failed("a"), SeanceState::failed("b"));
    EXPECT_NE(SeanceState(SeanceState::Case::idle), SeanceState::failed(""));
}

TEST(SeanceRecords, StampCoding) {
    EXPECT_EQ(NoteMarks::Stamp{}.toJSON().encoded(), "{}");
    EXPECT_EQ(NoteMarks::Stamp::fromJSON(JSON::parse(QByteArray("{}"))), NoteMarks::Stamp{});
    EXPECT_EQ(NoteMarks::Stamp::fromJSON(JSON::parse(QByteArray("{\"t\":3.5}"))), NoteMarks::Stamp{3.5});
}

TEST(SeanceRecords, ClockLabels) {
    const std::vector<std::pair<double, QString>> cases = {{0, "00:00"},        {59.5, "01:00"},
                                                           {3599.4, "59:59"},   {3599.5, "1:00:00"},
                                                           {7325.2, "2:02:05"}, {5, "00:05"}};
    for (const auto& [seconds, label] : cases)
        EXPECT_EQ(clockLabel(seconds), label) << seconds;
    // Times that are not finite, or too large for whole seconds, have no label.
    for (double seconds : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300})
        EXPECT_FALSE(clockLabel(seconds)) << seconds;
}

TEST(SeanceRecords, NoteLinesCutAtEveryLineBreak) {
    EXPECT_EQ(NoteMarks::lines(""), QStringList({""}));
    EXPECT_EQ(NoteMarks::lines("a\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(NoteMarks::lines(QString("a") + QChar(0x2028) + "b\n"), QStringList({"a", "b", ""}));
}

TEST(SeanceRecords, RealignKeepsStampsWithTheirLines) {
    using S = NoteMarks::Stamp;
    struct Case {
        const char* name;
        QList<S> stamps;
        QString from;
        QString to;
        std::optional<double> time;
        QList<S> expected;
    };
    const std::vector<Case> cases = {
        {"typing while listening stamps the line", {S{}}, "", "a", 4.0, {S{4.0}}},
        {"typing outside listening stamps nothing", {S{}}, "", "a", std::nullopt, {S{}}},
        {"lines typed while preparing take the first listening time",
         {S{}, S{}},
         "a\nb",
         "a\nbc",
         9.0,
         {S{9.0}, S{9.0}}},
        {"a word changed in place keeps the stamp",
         {S{1.0}, S{2.0}},
         "one\ntwo",
         "one\ntwo!",
         8.0,
         {S{1.0}, S{2.0}}},
        {"return inside a line stamps the second part", {S{1.0}}, "abc", "ab\nc", 6.0, {S{1.0}, S{6.0}}},
        {"a deleted line drops its stamp",
         {S{1.0}, S{2.0}, S{3.0}},
         "a\nb\nc",
         "a\nc",
         7.0,
         {S{1.0}, S{3.0}}},
        {"an inserted line gets the time",
         {S{1.0}, S{3.0}},
         "a\nc",
         "a\nb\nc",
         5.0,
         {S{1.0}, S{5.0}, S{3.0}}},
        {"a blank line gets no time", {S{1.0}}, "a", "a\n", 5.0, {S{1.0}, S{}}},
        {"missing stamps are filled", {}, "a\nb", "a\nb", std::nullopt, {S{}, S{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteMarks::realign(c.stamps, c.from, c.to, c.time), c.expected) << c.name;
}
