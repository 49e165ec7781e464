/*
 * Checks how spoken lines are sorted into voices and how those voices are named. Each test scripts
 * lines with a channel, a length and an optional voice print, then asks for the group of each line
 * or for its name. The prints are unit vectors, so a test sets exactly how alike two voices are.
 * The order of the calls that add lines matters, because it fixes the start times on which
 * numbering and lines without prints depend.
 */
#include "seance/VoiceGroups.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace nolvar;
using VoiceGroups::Heard;

namespace {

// A unit vector along one dimension: equal indexes give a similarity of 1, different ones 0, so
// two indexes stand for two clearly different voices. The index must stay below the size.
QVector<float> axis(int i, int size = 16) {
    QVector<float> v(size, 0.0f);
    v[i] = 1.0f;
    return v;
}

// Builds lines one after the other; each takes its voice and length.
struct Script {
    QList<Heard> lines;
    double clock = 0;

    // Without a given start a line begins at the clock, half a second after the last one ended:
    // two lines of 3 s run from 0 to 3 and from 3.5 to 6.5. A given start moves the clock too.
    QUuid say(const QString& channel, std::optional<QVector<float>> print, double seconds,
              std::optional<double> at = {}) {
        Heard h{QUuid::createUuid(), channel, at.value_or(clock), at.value_or(clock) + seconds,
                std::move(print)};
        clock = h.to + 0.5;
        lines.push_back(h);
        return h.id;
    }
    QHash<QUuid, QString> names(bool twoSided) const { return VoiceGroups::names(lines, twoSided); }
};

// Counts distinct group numbers, so the tests don't rely on which number a voice happens to get.
int groupsIn(const VoiceGroups::Assignment& a) {
    QSet<int> s;
    for (int g : a)
        s.insert(g);
    return int(s.size());
}

} // namespace

TEST(VoiceGroups, OneVoiceOnEachSideNamesNobody) {
    Script one;
    for (int i = 0; i < 4; ++i)
        one.say("Me", axis(0), 3);
    EXPECT_TRUE(one.names(false).isEmpty());
    one.say("Them", axis(1), 3);
    EXPECT_TRUE(one.names(true).isEmpty());
}

TEST(VoiceGroups, MicrophoneOnlyNamesEveryVoiceBySpeakerInOrderOfFirstSpeech) {
    Script s;
    // This voice speaks 8 s in all against 20 s for the other, yet becomes number 1: speaking
    // first decides, not speaking longest.
    const QUuid b1 = s.say("Me", axis(1), 4);
    const QUuid a1 = s.say("Me", axis(0), 10);
    const QUuid b2 = s.say("Me", axis(1), 4);
    const QUuid a2 = s.say("Me", axis(0), 10);
    const auto names = s.names(false);
    EXPECT_EQ(names.value(b1), "Speaker 1");
    EXPECT_EQ(names.value(b2), "Speaker 1");
    EXPECT_EQ(names.value(a1), "Speaker 2");
    EXPECT_EQ(names.value(a2), "Speaker 2");
}

TEST(VoiceGroups, TwoSidedNamesTheUserMeAndALoneFarVoiceThem) {
    {
        Script s;
        const QUuid me = s.say("Me", axis(0), 5);
        const QUuid x = s.say("Them", axis(1), 5);
        const QUuid y = s.say("Them", axis(2), 5);
        const QUuid x2 = s.say("Them", axis(1), 5);
        const auto names = s.names(true);
        EXPECT_EQ(names.value(me), "Me");
        EXPECT_EQ(names.value(x), "Speaker 1");
        EXPECT_EQ(names.value(y), "Speaker 2");
        EXPECT_EQ(names.value(x2), "Speaker 1");
    }
    {
        Script s;
        // The guest speaks first but for 12 s against 40 s, so "Me" goes to the microphone voice
        // that speaks longer, not the earlier one.
        const QUuid guest = s.say("Me", axis(1), 12);
        const QUuid user = s.say("Me", axis(0), 40);
        const QUuid far = s.say("Them", axis(2), 6);
        const auto names = s.names(true);
        EXPECT_EQ(names.value(user), "Me");
        EXPECT_EQ(names.value(guest), "Speaker 1");
        EXPECT_EQ(names.value(far), "Them");
    }
}

TEST(VoiceGroups, ThresholdIsInclusive) {
    const float c = 0.45f;
    const QVector<float> a{1.0f, 0.0f};
    // The second component brings the length to 1, so the similarity to the first print is just c:
    // 1 * 0.45 + 0 * 0.893 = 0.45.
    const QVector<float> at{c, std::sqrt(1 - c * c)};
    const float below = 0.449f;
    const QVector<float> under{below, std::sqrt(1 - below * below)};
    Script joined;
    joined.say("Me", a, 5);
    joined.say("Me", at, 5);
    EXPECT_EQ(groupsIn(VoiceGroups::group(joined.lines)), 1);
    Script apart;
    apart.say("Me", a, 5);
    apart.say("Me", under, 5);
    EXPECT_EQ(groupsIn(VoiceGroups::group(apart.lines)), 2);
}

TEST(VoiceGroups, ShortVoicesJoinALargeOneUnlessNoneIsLarge) {
    Script small;
    small.say("Me", axis(0), 10);
    // Similarity to the first voice is 0, so only its 2.5 s length can make it join.
    small.say("Me", axis(1), 2.5);
    EXPECT_EQ(groupsIn(VoiceGroups::group(small.lines)), 1);
    Script twoSmall;
    twoSmall.say("Me", axis(0), 2);
    twoSmall.say("Me", axis(1), 2);
    EXPECT_EQ(groupsIn(VoiceGroups::group(twoSmall.lines)), 2);
}

TEST(VoiceGroups, TwelveVoicesMergeDownToTen) {
    Script s;
    // The voices are all equally unlike and 5 s long, so neither likeness nor shortness joins
    // them; only the cap on the number of groups does.
    for (int i = 0; i < 12; ++i)
        s.say("Me", axis(i), 5);
    EXPECT_EQ(groupsIn(VoiceGroups::group(s.lines)), 10);
}

TEST(VoiceGroups, LinesWithoutPrintsTakeTheGroupAroundThem) {
    Script s;
    // No line comes before this one, so it takes the group of the line after it, while the later
    // gap takes the one before.
    const QUuid early = s.say("Me", std::nullopt, 2);
    const QUuid a = s.say("Me", axis(0), 5);
    const QUuid gap = s.say("Me", std::nullopt, 2);
    const QUuid brief = s.say("Me", axis(1), 0.5);
    const QUuid a2 = s.say("Me", axis(0), 5);
    const QUuid b = s.say("Me", axis(1), 5);
    const auto groups = VoiceGroups::group(s.lines);
    // Lines without a usable print still get an entry, so all six are present.
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups.value(early), groups.value(a));
    EXPECT_EQ(groups.value(gap), groups.value(a));
    EXPECT_EQ(groups.value(brief), groups.value(a)) << "too short to count, so it follows the line before";
    EXPECT_EQ(groups.value(a2), groups.value(a));
    EXPECT_NE(groups.value(b), groups.value(a));
}

TEST(VoiceGroups, EqualStartsCountInListOrder) {
    Script s;
    const QUuid first = s.say("Me", axis(1), 5, 10.0);
    const QUuid second = s.say("Me", axis(0), 5, 10.0);
    const auto names = s.names(false);
    EXPECT_EQ(names.value(first), "Speaker 1");
    EXPECT_EQ(names.value(second), "Speaker 2");
}

TEST(VoiceGroups, ASideWithoutPrintsStaysUnnamed) {
    Script s;
    s.say("Me", axis(0), 5);
    s.say("Me", axis(1), 5);
    // The two "Me" voices get names, but with no print on this side there is no voice to name.
    const QUuid plain = s.say("Them", std::nullopt, 5);
    const auto names = s.names(true);
    EXPECT_FALSE(names.contains(plain));
    EXPECT_EQ(names.size(), 2);
}

TEST(VoiceGroups, PrintsOfAnotherLengthTakeNoPart) {
    Script s;
    const QUuid a = s.say("Me", axis(0, 16), 5);
    // Neither this print nor the shorter one can be compared with 16 values, so both lines follow
    // the line before, as if they had none.
    const QUuid longer = s.say("Me", axis(20, 32), 5);
    const QUuid shorter = s.say("Me", axis(1, 2), 5);
    const QUuid b = s.say("Me", axis(3, 16), 5);
    const auto groups = VoiceGroups::group(s.lines);
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groupsIn(groups), 2);
    EXPECT_EQ(groups.value(longer), groups.value(a));
    EXPECT_EQ(groups.value(shorter), groups.value(a));
    EXPECT_NE(groups.value(b), groups.value(a));
}
