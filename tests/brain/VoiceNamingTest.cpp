/*
 * Checks how voice entries are read from JSON, when a typed name counts as a change, and how a
 * naming object tracks saves that finish later. The first two are plain function calls; the last
 * needs the event loop to run until no save is pending.
 */
#include "brain/VoiceNaming.h"
#include "support/Await.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(VoiceNaming, EachVoiceShowsItsOwnLines) {
    const JSON voices = JSON::parse(QByteArray(R"([
        {"label":"Voice 1","name":"Ana","said":["Hello",""]},
        {"label":"Voice 1","said":"[\"Second voice\"]"},
        {"name":"Ben","said":"plain"},
        7
    ])"));
    const QList<EntryVoice> list =
        EntryVoice::listFrom(QList<JSON>(voices.arrayValue().begin(), voices.arrayValue().end()));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], (EntryVoice{"Voice 1", "Ana", {"Hello", ""}}));
    // A string holding a JSON array is parsed into its lines, while "plain" below yields none. The
    // repeated label does not merge the two voices.
    EXPECT_EQ(list[1], (EntryVoice{"Voice 1", "", {"Second voice"}}));
    EXPECT_EQ(list[2], (EntryVoice{"", "Ben", {}}));
    EXPECT_EQ(list[3], (EntryVoice{}));
}

TEST(VoiceNaming, CommitCollapsesSpacesAndSkipsTheSameName) {
    EXPECT_EQ(committedName("  Ana   Lopez ", "Ana"), QString("Ana Lopez"));
    // The comparison comes after trimming: " Ana\t" becomes "Ana", equal to the current name, so
    // there is nothing to save. Blank input against "Ana" is still a change, to an empty name.
    EXPECT_EQ(committedName(" Ana\t", "Ana"), std::nullopt);
    EXPECT_EQ(committedName("   ", "Ana"), QString(""));
    EXPECT_EQ(committedName("", ""), std::nullopt);
}

TEST(VoiceNaming, OffersSummarizeAgainOnlyAfterASavedName) {
    VoiceNaming naming;
    bool succeed = false;
    QList<std::pair<QString, QString>> calls;
    naming.setNameAction([&](QString label, QString name) -> QCoro::Task<bool> {
        calls.append({label, name});
        // Read before the wait, so each save's outcome is fixed when it starts.
        const bool ok = succeed;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return ok;
    });
    QSignalSpy again(&naming, &VoiceNaming::againRequested);

    naming.name("Voice 1", "Ana");
    // The action is still in its 10 ms sleep here, so the save counts as pending.
    EXPECT_EQ(naming.pending(), 1);
    ASSERT_TRUE(spinUntil([&] { return naming.pending() == 0; }));
    EXPECT_FALSE(naming.changed()); // the save failed: nothing to summarise again

    succeed = true;
    naming.name("Voice 2", "Ben");
    ASSERT_TRUE(spinUntil([&] { return naming.pending() == 0; }));
    EXPECT_TRUE(naming.changed());
    EXPECT_EQ(calls, (QList<std::pair<QString, QString>>{{"Voice 1", "Ana"}, {"Voice 2", "Ben"}}));

    naming.again();
    // Asking again uses up the change, so the offer goes until another name is saved.
    EXPECT_FALSE(naming.changed());
    EXPECT_EQ(again.count(), 1);
}
