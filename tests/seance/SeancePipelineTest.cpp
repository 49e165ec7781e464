// Two voices made by espeak-ng play through call capture from files, are recognised by PocketSphinx on their
// two channels, and their voiceprints group into two speakers.
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/CaptureSources.h"
#include "seance/TranscriptChannel.h"
#include "seance/VoiceGroups.h"
#include "seance/Voices.h"
#include "support/Await.h"
#include "support/SpokenAudio.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const QString pipelineModels = QStringLiteral("/usr/share/pocketsphinx/model");

// One final piece of recognised text, under the label of the channel that gave it. Its start and
// end are seconds on the stream's clock, so for "Them" they already include the late start of its
// file. Partial text never becomes one of these.
struct Line {
    QString label;
    QString text;
    double at;
    double to;
};

} // namespace

class SeancePipeline : public ::testing::Test {
protected:
    // The speech is made once for both tests, which only read the files. Each vector holds where
    // the sentences of one voice start in its own file; the tests check for three starts before
    // they rely on them.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        meStarts = speak(*dir, "me", meVoice, meSentences);
        themStarts = speak(*dir, "them", themVoice, themSentences);
    }
    static void TearDownTestSuite() { delete dir; }

    static inline QTemporaryDir* dir = nullptr;
    static inline std::vector<double> meStarts;
    static inline std::vector<double> themStarts;
};

TEST_F(SeancePipeline, CallModeTranscribesBothVoicesAndTellsThemApart) {
    ASSERT_EQ(meStarts.size(), 3u) << "espeak-ng and sox make the fixtures";
    ASSERT_EQ(themStarts.size(), 3u);
    // This instance only answers which locales are installed. The channels use another one, made
    // below and shared by both.
    PocketSphinxTranscriber models({pipelineModels});
    ASSERT_TRUE(models.supportedLocales().contains("en-US")) << "pocketsphinx-en-us is installed";

    // "Them" begins 2.5 s after "Me" on the stream's clock, so the sides interleave.
    const double themOffset = 2.5;
    WavFileBackend::Options files;
    files.microphone = dir->filePath("me.wav");
    files.audio = dir->filePath("them.wav");
    files.audioStart = themOffset;
    auto backend = std::make_shared<WavFileBackend>(files);
    TranscriptChannel::Transcribers transcribers{
        std::make_shared<PocketSphinxTranscriber>(QStringList{pipelineModels}), nullptr};
    TranscriptChannel me("Me", transcribers);
    TranscriptChannel them("Them", transcribers);
    QList<Line> lines;
    QSet<QString> partialLabels;
    // The inner function holds the label by copy, because the parameter of the outer one is gone
    // by the time a channel calls back. Everything else is held by reference, so both sides write
    // to the same list and set.
    auto handler = [&](QString label) {
        return [&, label](const QString& text, bool isFinal, double start, double end) {
            if (!isFinal) {
                partialLabels.insert(label);
                return;
            }
            // A final result with no words is dropped, so it can't count towards the two lines
            // expected of each side.
            if (!text.trimmed().isEmpty())
                lines.push_back({label, text.trimmed(), start, end});
        };
    };
    // Starting gives an optional failure, so false means that it worked. Both channels are started
    // before the capture, so that they are ready when the first audio arrives.
    ASSERT_FALSE(test::await(me.start("en-GB", handler("Me")), 60000).value());
    ASSERT_FALSE(test::await(them.start("en-GB", handler("Them")), 60000).value());

    bool stopped = false;
    // The callback must stay unused: the capture is expected to end by the test's own stop and not
    // by itself.
    CallCapture capture(backend, [&](QString) { stopped = true; });
    ASSERT_FALSE(test::await(capture.start(&me, &them)).value());
    const auto meAudio = WavFile::read(files.microphone);
    const auto themAudio = WavFile::read(files.audio);
    // The files have 48,000 frames a second and the channels count at 16,000, hence the division
    // by 3. Four seconds of "Me" are 192,000 frames, so 64,000 samples; four seconds of "Them"
    // come to (4 + 2.5) * 16,000 = 104,000, as the silence before its start counts too.
    const qint64 meSamples = qint64(double(meAudio->frameLength()) / 3);
    const qint64 themSamples = qint64((double(themAudio->frameLength()) / 48000 + themOffset) * 16000);
    // The wait accepts up to 1,000 missing samples at the end, 62.5 ms, so it doesn't hang on an
    // exact count.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return me.voice().written() > meSamples - 1000 && them.voice().written() > themSamples - 1000;
        },
        60000));
    // The order matters: first no more audio comes in, then each channel finishes what it has. The
    // lines are read only after both have finished, so a last line still being decoded is counted.
    test::awaitVoid(capture.stop());
    test::awaitVoid(me.finish(), 60000);
    test::awaitVoid(them.finish(), 60000);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(partialLabels.contains("Me") && partialLabels.contains("Them"))
        << "volatile text came between lines";

    // Lines on both sides, each side in time order, each line near a sentence of its speaker.
    QStringList heard[2];
    for (int side = 0; side < 2; ++side) {
        const QString label = side ? "Them" : "Me";
        const std::vector<double>& starts = side ? themStarts : meStarts;
        const double offset = side ? themOffset : 0;
        // Starting below zero lets a first line at 0 s pass the strict comparison.
        double previous = -1;
        int count = 0;
        for (const Line& line : lines) {
            if (line.label != label)
                continue;
            ++count;
            EXPECT_GT(line.at, previous);
            EXPECT_GE(line.to, line.at);
            previous = line.at;
            // The starts are relative to the speaker's own file, so the offset is added first. A
            // "Them" sentence at 1.0 s is expected at 3.5 s, and a line from 2.8 s to 6.5 s, both
            // excluded, counts as near it.
            const bool nearASentence = std::any_of(starts.begin(), starts.end(), [&](double s) {
                return line.at > s + offset - 0.7 && line.at < s + offset + 3.0;
            });
            EXPECT_TRUE(nearASentence)
                << label.toStdString() << " line at " << line.at << ": " << line.text.toStdString();
            heard[side] += words(line.text);
        }
        EXPECT_GE(count, 2) << label.toStdString();
    }
    EXPECT_GE(recall(words(meSentences.join(' ')), heard[0]), 0.6) << heard[0].join(' ').toStdString();
    EXPECT_GE(recall(words(themSentences.join(' ')), heard[1]), 0.6) << heard[1].join(' ').toStdString();

    // Voiceprints of every line, from its channel's tap.
    Voices& voices = Voices::shared();
    QList<VoiceGroups::Heard> pooled;
    QHash<QUuid, QString> speakerOf;
    for (const Line& line : lines) {
        // The audio comes from the channel that heard the line. A line without a snippet is left
        // out here, and the count after the loop limits how many may go that way.
        const auto samples = (line.label == "Me" ? me : them).snippet(line.at, line.to);
        if (!samples)
            continue;
        // A wait that timed out and an audio without a voiceprint both end up as an empty value,
        // so the next check catches either.
        const auto print = test::await(voices.print(*samples)).value_or(std::nullopt);
        ASSERT_TRUE(print) << "a line of a second or more gets a voiceprint";
        const QUuid id = QUuid::createUuid();
        speakerOf.insert(id, line.label);
        // All on one side, as if both voices were in the room.
        pooled.push_back({id, "Me", line.at, line.to, *print});
    }
    ASSERT_GE(pooled.size(), 4);
    const auto names = VoiceGroups::names(pooled, false);
    QHash<QString, QSet<QString>> namesBySpeaker;
    // Each true speaker must end up with exactly one name: a voice split in two would add a
    // second, and a line left without a name would add an empty one.
    for (const auto& h : pooled)
        namesBySpeaker[speakerOf.value(h.id)].insert(names.value(h.id));
    EXPECT_EQ(namesBySpeaker.value("Me"), QSet<QString>({"Speaker 1"}));
    EXPECT_EQ(namesBySpeaker.value("Them"), QSet<QString>({"Speaker 2"}));

    // On their own sides, one voice each: no names at all.
    QList<VoiceGroups::Heard> sided = pooled;
    // Only the channel changes and the voiceprints stay the same, so the different outcome comes
    // from the sides alone.
    for (auto& h : sided)
        h.channel = speakerOf.value(h.id);
    EXPECT_TRUE(VoiceGroups::names(sided, true).isEmpty());
}

TEST_F(SeancePipeline, RoomModeFeedsTheMicrophoneChannelFromItsTap) {
    ASSERT_EQ(meStarts.size(), 3u);
    WavFileBackend::Options files;
    files.microphone = dir->filePath("me.wav");
    auto backend = std::make_shared<WavFileBackend>(files);
    TranscriptChannel me("Me",
                         {std::make_shared<PocketSphinxTranscriber>(QStringList{pipelineModels}), nullptr});
    QStringList heard;
    // Partial text is ignored, so only settled words count towards the recall.
    ASSERT_FALSE(test::await(me.start("en-GB",
                                      [&](const QString& text, bool isFinal, double, double) {
                                          if (isFinal)
                                              heard += words(text);
                                      }),
                             60000)
                     .value());
    RoomCapture capture(backend);
    ASSERT_FALSE(test::await(capture.start(&me, nullptr)).value());
    // The same division by 3 as in call mode, with no offset, since the microphone file starts at
    // zero.
    const qint64 samples = qint64(double(WavFile::read(files.microphone)->frameLength()) / 3);
    ASSERT_TRUE(test::spinUntil([&] { return me.voice().written() > samples - 1000; }, 60000));
    test::awaitVoid(capture.stop());
    test::awaitVoid(me.finish(), 60000);
    EXPECT_GE(recall(words(meSentences.join(' ')), heard), 0.6) << heard.join(' ').toStdString();
}
