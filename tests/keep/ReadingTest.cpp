// On-device reading: Tesseract reads known lines drawn at screen sizes, dark on light and light on dark;
// the label rule for a classifier's observations.

#include "keep/Reading.h"
#include "platform/reading/TextReader.h"
#include "support/Await.h"

#include <QFont>
#include <QPainter>

#include <locale.h>
#include <string>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Line i has its baseline at 20 + px + i * 2 * px and the height grows to match, so every line
// fits. Three lines at 14 px give an image 124 high with baselines at 34, 62 and 90.
QImage drawn(const QStringList& lines, bool dark, int px) {
    QImage image(520, 40 + lines.size() * (px * 2), QImage::Format_RGB32);
    image.fill(dark ? QColor(0x12, 0x17, 0x20) : Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(px);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xf7, 0xfa, 0xff) : Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(20, 20 + px + i * px * 2, lines.at(i));
    return image;
}

} // namespace

TEST(ReadingTest, ReadsScreenTextLineByLine) {
    if (!TextReader::isAvailable())
        GTEST_SKIP() << "no Tesseract English model";
    const QStringList lines = {"Quarterly plan for the studio", "Ship the new onboarding in May",
                               "Budget review on Friday"};
    // Four pictures in all, both polarities at both sizes, and each must give exactly the same
    // text.
    for (const bool dark : {false, true}) {
        for (const int px : {14, 20}) {
            const auto result = await(Reading::read(drawn(lines, dark, px)), 30000);
            ASSERT_TRUE(result);
            // The lines come back joined by single newlines, with none after the last.
            EXPECT_EQ(result->text, lines.join(u'\n')) << "dark " << dark << ", " << px << " px";
            EXPECT_TRUE(result->labels.isEmpty());
        }
    }
    // Nothing to read: the empty text, and no failure.
    QImage blank(200, 80, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto none = await(Reading::read(blank), 30000);
    // Checked apart from the text, so that a failed read cannot pass for an empty one.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text, QString());
    EXPECT_EQ(await(Reading::read(QImage()), 30000)->text, QString());
}

// French words keep their accents: with both models installed each word is read by the one that fits it,
// and English around them still reads as English.
TEST(ReadingTest, ReadsFrenchAndEnglishEachWithItsOwnModel) {
    if (!TextReader::languages().contains("fra"))
        GTEST_SKIP() << "no Tesseract French model";
    // List equality covers order and count too: English first, French second, nothing else.
    EXPECT_EQ(TextReader::languages(), (QStringList{"eng", "fra"}));
    // Two French lines and an English one share a picture, so neither model alone would fit the
    // whole of it.
    const QStringList lines = {"Réunion à l'école élémentaire", "Déjeuner prévu après la conférence",
                               "Budget review on Friday"};
    for (const int px : {14, 20}) {
        const auto result = await(Reading::read(drawn(lines, false, px)), 60000);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, lines.join(u'\n')) << px << " px";
    }
}

TEST(ReadingTest, FrenchIsToldByItsCommonWords) {
    // Without accents, and with an English line among them, these still count as French, so the
    // decision cannot rest on accents.
    EXPECT_TRUE(TextReader::looksFrench(
        {"Reunion a l'ecole elementaire", "Dejeuner prevu apres la conference", "Budget review on Friday"}));
    EXPECT_TRUE(TextReader::looksFrench({"Déjeuner prévu après la conférence"}));
    EXPECT_FALSE(TextReader::looksFrench({"Budget review on Friday", "Ship the new onboarding in May"}));
    // A lone French article among English words is not enough.
    EXPECT_FALSE(TextReader::looksFrench({"Le Mans 24 hours: the race and the cars"}));
    EXPECT_FALSE(TextReader::looksFrench({}));
}

TEST(ReadingTest, ReadingLeavesTheProcessLocaleAlone) {
    // Other threads run while a picture is read: the locale they see is never changed under them.
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    // A locale name other than plain "C", so that a switch to "C" during the reading would show in
    // the name compared below.
    ASSERT_TRUE(setlocale(LC_NUMERIC, "C.UTF-8"));
    const QStringList lines = {"Budget 12.5 for May"};
    const auto result = await(Reading::read(drawn(lines, false, 20)), 30000);
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
    // uselocale with a null argument only asks. LC_GLOBAL_LOCALE means that no locale of its own
    // was left set on this thread.
    EXPECT_EQ(uselocale(locale_t(nullptr)), LC_GLOBAL_LOCALE);
    // A direct call on this thread, unlike the awaited one above. At most one line, since none may
    // come back where no model is installed.
    EXPECT_TRUE(TextReader::lines(drawn(lines, false, 20)).size() <= 1);
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
    EXPECT_EQ(uselocale(locale_t(nullptr)), LC_GLOBAL_LOCALE);
    // Put back before the next ASSERT, which would leave the test early and carry the changed
    // locale into later tests.
    setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(result);
    if (TextReader::isAvailable()) {
        EXPECT_EQ(result->text, lines.join(u'\n'));
    }
}

TEST(ReadingTest, LabelsKeepTheFiveMostConfidentAtOrAboveThreshold) {
    using O = Reading::Observation;
    // The threshold includes its own value: 0.3 stays and 0.29 goes. Underscores become spaces and
    // the first letter is capitalised.
    EXPECT_EQ(Reading::labels({{"golden_retriever", 0.9f}, {"dog", 0.3f}, {"cat", 0.29f}}),
              (QStringList{"Golden retriever", "Dog"}));
    // All seven pass the threshold, but only five are kept, highest first, so 0.4 and 0.31 drop
    // out. The tie at 0.5 keeps its input order, A before C.
    EXPECT_EQ(Reading::labels({O{"a", 0.5f}, O{"b", 0.9f}, O{"c", 0.5f}, O{"d", 0.4f}, O{"e", 0.95f},
                               O{"f", 0.6f}, O{"g", 0.31f}}),
              (QStringList{"E", "B", "F", "A", "C"}));
    EXPECT_TRUE(Reading::labels({}).isEmpty());
    // An empty name has no first letter to capitalise and must come through as it is.
    EXPECT_EQ(Reading::labels({{"", 0.8f}}), QStringList{""});
}
