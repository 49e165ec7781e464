#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFile.h"
#include "support/SpokenAudio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A read passage, spoken by one voice a sentence at a time: the first pass of it in a run should be heard as
// well as the later ones.
const QStringList passage = {
    "the north wind and the sun were disputing which was the stronger",
    "when a traveler came along wrapped in a warm cloak",
    "they agreed that the one who first succeeded in making the traveler take his cloak off should be "
    "considered stronger than the other",
    "then the north wind blew as hard as he could",
    "but the more he blew the more closely did the traveler fold his cloak around him",
    "and at last the north wind gave up the attempt",
    "then the sun shined out warmly and immediately the traveler took off his cloak",
};

// Word error rate: the word edits from what was said to what was heard, over the words said.
double wordErrorRate(const QStringList& said, const QStringList& heard) {
    std::vector<int> row(size_t(heard.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= said.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j) - 1] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return said.isEmpty() ? 0 : double(row.back()) / double(said.size());
}

struct Pass {
    double wer = 0;
    QString firstHeard;
};

// Plays the passage `times` times to one engine, two seconds of quiet between plays, at the given level.
std::vector<Pass> playRepeatedly(const PcmBuffer& audio, int times, float gain) {
    PocketSphinxTranscriber transcriber(PocketSphinxTranscriber::defaultRoots());
    auto made = transcriber.makeEngine(QStringLiteral("en-US"), {});
    if (!std::holds_alternative<std::unique_ptr<SpeechEngine>>(made))
        return {};
    auto engine = std::move(std::get<0>(made));
    const std::vector<float> gap(size_t(2 * 16000), 0.0f);
    std::vector<float> scaled = audio.samples;
    for (float& s : scaled)
        s *= gain;
    const double length = double(scaled.size()) / 16000.0;
    std::vector<SpeechResult> results;
    std::vector<double> starts;
    double at = 0;
    for (int i = 0; i < times; ++i) {
        engine->process(gap, results);
        at += 2;
        starts.push_back(at);
        for (size_t offset = 0; offset < scaled.size(); offset += 1600)
            engine->process(std::span(scaled).subspan(offset, std::min<size_t>(1600, scaled.size() - offset)),
                            results);
        at += length;
    }
    engine->process(gap, results);
    engine->finish(results);

    QStringList said;
    for (const QString& line : passage)
        said += words(line);
    std::vector<Pass> passes;
    for (int i = 0; i < times; ++i) {
        QStringList heard;
        for (const SpeechResult& r : results)
            if (r.isFinal && r.start >= starts[size_t(i)] - 0.5 && r.start < starts[size_t(i)] + length)
                heard += words(r.text);
        passes.push_back({wordErrorRate(said, heard), heard.value(0)});
    }
    return passes;
}

} // namespace

TEST(FirstUtteranceTest, TheFirstPassIsHeardAsWellAsTheNextTwo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(speak(dir, "passage", QStringLiteral("en-us"), passage).empty());
    const QString spoken = dir.filePath("passage-16k.wav");
    ASSERT_TRUE(
        runTool("sox", {"-D", dir.filePath("passage.wav"), "-r", "16000", "-c", "1", "-b", "16", spoken}));
    const auto audio = WavFile::read(spoken);
    ASSERT_TRUE(audio);

    for (const float gain : {1.0f}) {
        const std::vector<Pass> passes = playRepeatedly(*audio, 3, gain);
        ASSERT_EQ(passes.size(), 3u);
        std::printf(
            "gain %.2f: word error rate by pass %.1f%% %.1f%% %.1f%% (first words heard: %s, %s, %s)\n",
            double(gain), passes[0].wer * 100, passes[1].wer * 100, passes[2].wer * 100,
            qPrintable(passes[0].firstHeard), qPrintable(passes[1].firstHeard),
            qPrintable(passes[2].firstHeard));
        // Synthetic speech is heard poorly, and differently each time: the first pass is only held to the
        // mean of the next two, with some slack; its first word is the sharper measure.
        EXPECT_LE(passes[0].wer, (passes[1].wer + passes[2].wer) / 2 + 0.05) << "gain " << gain;
        EXPECT_EQ(passes[0].firstHeard, "the") << "gain " << gain;
    }
}
