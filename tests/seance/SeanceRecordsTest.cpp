/*
 * Checks the plain values of a séance without audio or a service: failure texts, the JSON form of
 * lines and stamps, the stored language, clock labels, and the times attached to note lines. The
 * note tests build on one another. First comes how text is cut into lines, then small named edits
 * through the realignment, then the matching of lines against a slow reference on random input,
 * and last the realignment of huge pastes under a memory limit.
 */
#include "seance/NoteMarks.h"
#include "seance/Seance.h"
#include "seance/SeanceError.h"
#include "seance/SeanceLanguage.h"
#include "seance/SeanceLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

using namespace nolvar;

TEST(SeanceRecords, FailureTextForEveryKindOfError) {
    EXPECT_EQ(seanceFailureText(SeanceError::localeUnsupported("de-DE")),
              "On-device transcription doesn't speak de-DE yet.");
    EXPECT_EQ(seanceFailureText(SeanceError::noDisplay()), "No display to capture.");
    EXPECT_EQ(seanceFailureText(SeanceError::noAudioFormat()), "The microphone gives no sound right now.");
    // The domain picks the text, not the message: the same "Connection refused" is explained as a
    // refused capture here and passed on unchanged for another domain below.
    EXPECT_TRUE(seanceFailureText(PlatformError{captureErrorDomain, "Connection refused"})
                    .startsWith("This computer refuses the capture."));
    EXPECT_EQ(seanceFailureText(PlatformError{"pulse", "Connection refused"}), "Connection refused");
}

TEST(SeanceRecords, LineCodingKeepsOptionalKeysOut) {
    SeanceLine line{QUuid::createUuid(), 5.25, "Me", "Bonjour", std::nullopt, std::nullopt};
    const JSON json = line.toJSON();
    // A value that isn't set leaves its key out altogether, so neither "to" nor "voice" appears,
    // not even as null.
    EXPECT_EQ(json.objectValue().keys(), QStringList({"at", "id", "label", "text"}));
    EXPECT_EQ(json["id"].stringValue(), line.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(SeanceLine::fromJSON(json), line);

    line.to = 7.5;
    // These numbers are exact in binary, so they survive the trip through text and the strict
    // comparison holds.
    line.voice = QVector<float>{0.5f, -0.25f};
    EXPECT_EQ(SeanceLine::fromJSON(JSON::parse(line.toJSON().encoded())), line);

    // The label is required: without it the reading gives nothing, rather than a line with an
    // empty label.
    JSON noLabel = json;
    JSON::Object object = noLabel.objectValue();
    object.remove("label");
    EXPECT_FALSE(SeanceLine::fromJSON(JSON(object)));
}

TEST(SeanceRecords, StoredLanguageAndStates) {
    EXPECT_EQ(storedSeanceLanguage(QString("fr-FR")), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QString("en-GB")), SeanceLanguage::english);
    // A language that isn't offered, a null string and an absent value all fall back to the
    // default, which is French unless the second argument says there is no French model.
    EXPECT_EQ(storedSeanceLanguage(QString("de-DE")), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QString()), SeanceLanguage::french);
    EXPECT_EQ(storedSeanceLanguage(QVariant()), SeanceLanguage::french);
    // Without a French model the default is English; a picked language stays.
    EXPECT_EQ(storedSeanceLanguage(QVariant(), false), SeanceLanguage::english);
    EXPECT_EQ(storedSeanceLanguage(QString("de-DE"), false), SeanceLanguage::english);
    EXPECT_EQ(storedSeanceLanguage(QString("fr-FR"), false), SeanceLanguage::french);
    // The plain lookup has no fallback: an unknown code gives nothing.
    EXPECT_FALSE(seanceLanguage("en-US"));

    // Two failures are equal only if their messages are, and an empty message doesn't make a
    // failure equal to idle.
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
    // Seconds are rounded before they are split, so 59.5 becomes 60 and reads 01:00, never 00:60.
    // In the same way 3599.4 stays at 59:59 while 3599.5 reaches the hour. Hours show only from
    // there on, without a leading zero: 7325 is 2 * 3600 + 2 * 60 + 5.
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
    // A carriage return and a line feed count as two breaks, with an empty line between them.
    // There is one line more than there are breaks, so empty text has one line and a final break
    // opens an empty last one.
    EXPECT_EQ(NoteMarks::lines("a\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(NoteMarks::lines(QString("a") + QChar(0x2028) + "b\n"), QStringList({"a", "b", ""}));
}

TEST(SeanceRecords, RealignKeepsStampsWithTheirLines) {
    using S = NoteMarks::Stamp;
    // One edit of the notes: the stamps belong to the lines of the old text, and the result must
    // have one for each line of the new text. The time is absent when the séance isn't listening.
    struct Case {
        const char* name;
        QList<S> stamps;
        QString from;
        QString to;
        std::optional<double> time;
        QList<S> expected;
    };
    // The time goes to every written line that has no stamp, touched or not: in the case typed
    // while preparing, the unchanged "a" gets 9.0 as well. A stamp already there is never
    // replaced. When "abc" is split, "ab" counts as the old line changed in place and keeps 1.0,
    // and only "c" is new and takes 6.0.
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

namespace {

// The length of a longest common subsequence, by the whole table: the reference for small inputs.
int commonLength(const QStringList& a, const QStringList& b) {
    // Each cell holds the answer for what remains of both lists from that position. The extra row
    // and column stand for an empty remainder and stay zero, so the loops need no bounds checks.
    std::vector<std::vector<int>> at(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
    // Going backwards makes the cells for later positions ready when they are needed. For {a, b}
    // and {b}, the cell at (1, 0) becomes 1, and (0, 0) takes it over, as "a" matches nothing.
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            at[size_t(i)][size_t(j)] =
                a[i] == b[j] ? at[size_t(i + 1)][size_t(j + 1)] + 1
                             : std::max(at[size_t(i + 1)][size_t(j)], at[size_t(i)][size_t(j + 1)]);
    return at[0][0];
}

// The highest resident memory since the last reset, in megabytes; resetting starts it again from now.
double highestResidentMegabytes(bool reset) {
    if (reset) {
        // On Linux, writing 5 here sets the peak back to the present resident size. The stream is
        // a temporary that closes at the end of the statement, so the reset has happened before
        // the return.
        std::ofstream("/proc/self/clear_refs") << "5";
        return 0;
    }
    // The kernel gives the peak in kilobytes after a six-character key: "VmHWM: 204800 kB" gives
    // 200. The conversion skips the blanks in front and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

} // namespace

// Every line kept is the same line, in order, and as many are kept as any alignment can keep.
TEST(SeanceRecords, KeptLinesAreALongestCommonSubsequence) {
    // The seed is fixed and the numbers are reduced by remainder, not by a library distribution,
    // so a failing round comes back on every run.
    std::mt19937 random(57);
    const QStringList words = {"a", "b", "c", "", "- follow up"};
    for (int round = 0; round < 3000; ++round) {
        QStringList from, to;
        // Between two and five different words are in use. A small choice makes many repeats, and
        // so many equally long alignments; the blank line joins in from four words up.
        const int alphabet = 2 + round % 4;
        // Lengths run from 0 to 13, so empty lists are tried too.
        for (int i = int(random() % 14); i > 0; --i)
            from.append(words[qsizetype(random() % unsigned(alphabet))]);
        for (int i = int(random() % 14); i > 0; --i)
            to.append(words[qsizetype(random() % unsigned(alphabet))]);
        // For each new line this holds the index of the old line it keeps, or a negative number if
        // it keeps none.
        const std::vector<int> kept = NoteMarks::keptLines(from, to);
        ASSERT_EQ(qsizetype(kept.size()), to.size());
        int count = 0;
        int last = -1;
        for (qsizetype j = 0; j < to.size(); ++j) {
            const int i = kept[size_t(j)];
            if (i < 0)
                continue;
            // Strictly rising indexes mean that order is kept and no old line is used twice. With
            // equal texts, that makes the kept lines a common subsequence. Only its length is
            // compared with the reference, since several longest ones may exist.
            ASSERT_GT(i, last) << from.join('|').toStdString() << " / " << to.join('|').toStdString();
            ASSERT_EQ(from[i], to[j]);
            last = i;
            ++count;
        }
        EXPECT_EQ(count, commonLength(from, to))
            << from.join('|').toStdString() << " / " << to.join('|').toStdString();
    }
}

// Pasting 50,000 lines, even over as many, realigns the stamps without a table of the lines squared.
TEST(SeanceRecords, RealignAfterAHugePasteStaysSmall) {
    using S = NoteMarks::Stamp;
    // A full table would need 2.5 billion cells, at four bytes each the ten gigabytes mentioned
    // below.
    const int count = 50000;
    auto notes = [](int lines, const QString& word) {
        QStringList text;
        // Blank lines and "- follow up" repeat at the same places whatever the word; the other
        // lines are unique. Blank wins where both rules apply, as at 17. Typed and pasted notes
        // therefore share only these repeated lines.
        for (int i = 0; i < lines; ++i)
            text.append(i % 6 == 5   ? QString()
                        : i % 7 == 3 ? QStringLiteral("- follow up")
                                     : QStringLiteral("%1 %2 said what was decided").arg(word).arg(i));
        return text;
    };
    const QStringList typed = notes(count, "typed");
    const QStringList pasted = notes(count, "pasted");
    QStringList edited = typed;
    // Blank lines sit at odd indexes, so a multiple of four never hits one, and each change is
    // made to a written line.
    for (qsizetype i = 0; i < edited.size(); i += 4)
        edited[i] += QStringLiteral(" again");
    QStringList reversed = typed;
    std::reverse(reversed.begin(), reversed.end());
    const QStringList few = notes(200, "typed");
    QStringList inside = few.mid(0, 100);
    inside.append(few[100].left(3) + pasted.first());
    inside += pasted.mid(1, count - 2);
    inside.append(pasted.last() + few[100].mid(3));
    inside += few.mid(101);

    // Each stamp is the index of its line, so a result shows which old line every stamp came from.
    auto stampsOf = [](const QStringList& lines) {
        QList<S> stamps;
        for (qsizetype i = 0; i < lines.size(); ++i)
            stamps.append(S{double(i)});
        return stamps;
    };
    struct Case {
        const char* name;
        QStringList from;
        QStringList to;
        // What the stamps must be, when the case says.
        std::function<bool(const QList<S>&)> expected;
    };
    const std::vector<Case> cases = {
        {"inside a line of 200", few, inside,
         [&](const QList<S>& got) {
             // The lines before and after keep theirs, the line pasted into its own; the pasted lines
             // take the time, but blank ones.
             for (qsizetype j = 0; j < got.size(); ++j) {
                 // The head of the split line, at 100, keeps its stamp, while its tail counts as
                 // pasted. The last 99 lines map back by the lines added: 50,100 gives 50,100 -
                 // 50,000 + 1 = 101, the first line after the split.
                 const S want = j <= 100               ? S{double(j)}
                                : j >= got.size() - 99 ? S{double(j - count + 1)}
                                : inside[j].isEmpty()  ? S{}
                                                       : S{60.0};
                 if (got[j] != want)
                     return false;
             }
             return true;
         }},
        {"over as many other lines", typed, pasted, nullptr},
        {"over the same lines, a quarter changed in place", typed, edited,
         [&](const QList<S>& got) { return got == stampsOf(typed); }},
        {"over the same lines in the reverse order", typed, reversed, nullptr},
    };
    for (const Case& c : cases) {
        const QString from = c.from.join('\n');
        const QString to = c.to.join('\n');
        const QList<S> stamps = stampsOf(c.from);
        // The peak is reset after the texts and stamps are built, so the difference shows what the
        // realignment adds and not what the inputs or an earlier case took.
        highestResidentMegabytes(true);
        const double before = highestResidentMegabytes(false);
        const QList<S> got = NoteMarks::realign(stamps, from, to, 60.0);
        // The table of the lines squared would be ten gigabytes; what is left is below one even with the
        // address sanitizer's quarantine of freed memory.
        EXPECT_LT(highestResidentMegabytes(false) - before, 1024.0) << c.name;
        // This has to stop the test on a mismatch, because the search below uses the position of a
        // stamp, taken from its address in the list, as an index into the new lines.
        ASSERT_EQ(got.size(), c.to.size()) << c.name;
        // Every written line has a time: its own, the one it replaces in place, or the paste's.
        const auto untimed = std::find_if(
            got.begin(), got.end(), [&](const S& s) { return !s.t && !c.to[&s - got.data()].isEmpty(); });
        EXPECT_EQ(untimed, got.end()) << c.name;
        // Calling an empty function would throw, so cases without a check of their own stop at the
        // general rules above.
        if (c.expected) {
            EXPECT_TRUE(c.expected(got)) << c.name;
        }
    }
}
