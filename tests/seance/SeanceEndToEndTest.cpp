// A whole call-mode séance with no microphone: two voices made by espeak-ng play from files through the
// controller on the real audio engine with PocketSphinx; its snapshot outlives a killed process; its send
// reaches the stand-in service.
#include "FakeNotificationSink.h"
#include "design/wording/Format.h"
#include "platform/NotificationCenter.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "seance/SeanceAudioEngine.h"
#include "seance/SeanceSnapshot.h"
#include "seance/TranscriptChannel.h"
#include "support/ServiceFixture.h"
#include "support/SpokenAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {

const QString systemModels = QStringLiteral("/usr/share/pocketsphinx/model");
// Set for the child process: the snapshot path, then the "Me" and "Them" files, joined by the list
// separator.
const char* const childKey = "NOLVAR_SEANCE_CHILD";
const char* const childTest = "SeanceEndToEnd.ChildRecordsUntilKilled";
// "Them" begins this late on the stream's clock, so the sides interleave.
constexpr double themOffset = 2.5;
// Generous: the sanitizer build decodes slowly.
constexpr int limit = 60000;

// The real engine on files, which also lets the test see the channels it made, to know when both files
// have gone through.
class FileEngine : public SeanceAudioEngine {
public:
    explicit FileEngine(Parts parts) : SeanceAudioEngine(std::move(parts)) {}

    static std::shared_ptr<FileEngine> make(const QString& me, const QString& them) {
        WavFileBackend::Options files;
        files.microphone = me;
        files.audio = them;
        files.audioStart = themOffset;
        Parts parts;
        parts.backend = std::make_shared<WavFileBackend>(files);
        parts.transcribers = {std::make_shared<PocketSphinxTranscriber>(QStringList{systemModels}), nullptr};
        return std::make_shared<FileEngine>(std::move(parts));
    }

    std::unique_ptr<SeanceChannel> makeChannel(const QString& label) override {
        auto channel = SeanceAudioEngine::makeChannel(label);
        channels.insert(label, dynamic_cast<TranscriptChannel*>(channel.get()));
        return channel;
    }

    // The channels of the séance in progress; only valid while it listens.
    QHash<QString, TranscriptChannel*> channels;
};

// Samples a channel has taken in once a file played through, on the 16 kHz timeline (with the silence
// before the file's start).
qint64 samplesOf(const QString& path, double start) {
    const auto audio = WavFile::read(path);
    if (!audio)
        return 0;
    return qint64((double(audio->frameLength()) / audio->format.sampleRate + start) * 16000);
}

} // namespace

class SeanceEndToEnd : public ServiceFixture {
protected:
    static void SetUpTestSuite() {
        // The child plays the parent's files.
        if (qEnvironmentVariableIsSet(childKey))
            return;
        dir = new QTemporaryDir;
        meStarts = speak(*dir, "me", meVoice, meSentences);
        themStarts = speak(*dir, "them", themVoice, themSentences);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override {
        ServiceFixture::SetUp();
        centre = std::make_unique<NotificationCenter>(Scheduler::system(), &sink);
    }

    static bool spoken() { return dir && meStarts.size() == 3 && themStarts.size() == 3; }
    static QString meFile() { return dir->filePath("me.wav"); }
    static QString themFile() { return dir->filePath("them.wav"); }

    std::unique_ptr<Seance> make(std::shared_ptr<SeanceAudio> audio, const QString& snapshot) {
        return std::make_unique<Seance>(Seance::Dependencies{
            std::move(audio), Scheduler::system(), centre.get(), &calendar, &lexicon, nullptr, snapshot});
    }

    // A planned English call with one guest.
    static void plan(Seance& seance) {
        seance.setLanguage(SeanceLanguage::english);
        seance.plan("uid-e2e", "Weekly with Ana", {"Ana"}, {{"Ana", "ana@example.org"}}, true);
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline std::vector<double> meStarts;
    static inline std::vector<double> themStarts;

    QTemporaryDir snapshots;
    FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
    CalendarPort calendar;
    Lexicon lexicon;
};

TEST_F(SeanceEndToEnd, CallSeanceFromTwoVoicesIsTranscribedKeptAndSent) {
    ASSERT_TRUE(spoken()) << "espeak-ng and sox make the fixtures";
    ASSERT_TRUE(PocketSphinxTranscriber({systemModels}).supportedLocales().contains("en-US"))
        << "pocketsphinx-en-us is installed";
    store->items.insert(TokenStore::deviceTokenKey, "token");
    service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":[],"corrections":[]})"));
    service.on(
        "POST", "/api/brain",
        standin::Reply::json(
            200, R"({"ok":true,"memory":{"id":"entry-7","kind":"seance","summary_state":"pending"}})"));
    service.on("POST", "/api/brain/:id/summarize", standin::Reply::json(200, R"({"ok":true})"));

    const QString snapshot = snapshots.filePath("seance-en-cours.json");
    auto engine = FileEngine::make(meFile(), themFile());
    auto seance = make(engine, snapshot);
    plan(*seance);
    ASSERT_TRUE(test::awaitVoid(seance->start(false), limit));
    ASSERT_EQ(seance->state(), SeanceState(C::listening)) << seance->state().message().toStdString();
    TranscriptChannel* me = engine->channels.value("Me");
    TranscriptChannel* them = engine->channels.value("Them");
    ASSERT_TRUE(me && them);

    // A note typed once the first line is in takes the séance time of that moment.
    ASSERT_TRUE(test::spinUntil([&] { return !seance->lines().isEmpty(); }, limit));
    const double noteTime = seance->elapsed();
    seance->setNotes("Budget agreed\n");

    // Both files play through before the stop, which would drop audio still on its way.
    const qint64 meSamples = samplesOf(meFile(), 0);
    const qint64 themSamples = samplesOf(themFile(), themOffset);
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return me->voice().written() > meSamples - 1000 && them->voice().written() > themSamples - 1000;
        },
        limit));

    // While it runs, the snapshot on disk holds lines.
    std::optional<SeanceSnapshot::Kept> kept;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            kept = SeanceSnapshot::load(snapshot);
            return kept && !kept->lines.isEmpty();
        },
        limit));
    EXPECT_EQ(seance->state(), SeanceState(C::listening));
    EXPECT_EQ(kept->notes, "Budget agreed\n");
    EXPECT_EQ(kept->uid, "uid-e2e");

    ASSERT_TRUE(test::awaitVoid(seance->stop(), limit));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_TRUE(seance->hasUnsent());
    EXPECT_FALSE(seance->hasSystemChannel());

    // Every line long enough for the tap gets its voiceprint.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return std::all_of(seance->lines().cbegin(), seance->lines().cend(), [](const SeanceLine& line) {
                return line.voice || line.to.value_or(line.at) - line.at < 1.01;
            });
        },
        limit));
    const QList<SeanceLine> lines = seance->lines();

    // Lines on both sides, each side in time order on the shared timeline, each near a sentence of its
    // speaker, most spoken words heard.
    for (int side = 0; side < 2; ++side) {
        const QString label = side ? "Them" : "Me";
        const std::vector<double>& starts = side ? themStarts : meStarts;
        const double offset = side ? themOffset : 0;
        const QStringList& sentences = side ? themSentences : meSentences;
        QStringList heard;
        double previous = -1;
        int count = 0;
        for (const SeanceLine& line : lines) {
            if (line.label != label)
                continue;
            ++count;
            EXPECT_GT(line.at, previous) << label.toStdString();
            ASSERT_TRUE(line.to);
            EXPECT_GE(*line.to, line.at);
            previous = line.at;
            const bool nearASentence = std::any_of(starts.begin(), starts.end(), [&](double s) {
                return line.at > s + offset - 0.7 && line.at < s + offset + 3.0;
            });
            EXPECT_TRUE(nearASentence)
                << label.toStdString() << " line at " << line.at << ": " << line.text.toStdString();
            heard += words(line.text);
        }
        EXPECT_GE(count, 2) << label.toStdString();
        EXPECT_GE(recall(words(sentences.join(' ')), heard), 0.6) << heard.join(' ').toStdString();
    }

    // One voice per side: the sides name the speakers. Heard in one room, the same voiceprints make two
    // speakers, each line under its own voice's name.
    EXPECT_TRUE(engine->speakerNames(lines, true).isEmpty());
    QList<SeanceLine> room = lines;
    for (SeanceLine& line : room)
        line.label = "Me";
    const QString roomSnapshot = snapshots.filePath("room.json");
    ASSERT_TRUE(
        SeanceSnapshot::write({room, "", std::nullopt, {}, "", "", "", {}, {}, "", ""}, roomSnapshot));
    const QStringList roomRows = make(engine, roomSnapshot)->transcriptText(true).split('\n');
    ASSERT_EQ(roomRows.size(), lines.size());
    QHash<QString, QSet<QString>> namesBySide;
    static const QRegularExpression named(QStringLiteral("^\\S+ (Speaker \\d+): "));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto match = named.match(roomRows[i]);
        if (lines[i].voice) {
            ASSERT_TRUE(match.hasMatch()) << roomRows[i].toStdString();
            namesBySide[lines[i].label].insert(match.captured(1));
        }
    }
    ASSERT_EQ(namesBySide.value("Me").size(), 1) << namesBySide.value("Me").values().join(", ").toStdString();
    ASSERT_EQ(namesBySide.value("Them").size(), 1)
        << namesBySide.value("Them").values().join(", ").toStdString();
    EXPECT_NE(namesBySide.value("Me"), namesBySide.value("Them"));

    // The send: the save's body, then the summary request, and no snapshot left behind.
    const QDateTime startedAt = seance->startedAt().value_or(QDateTime());
    const auto sent = test::await(seance->send(), limit);
    ASSERT_TRUE(sent && sent->ok()) << (sent ? sent->failure().description().toStdString() : "timed out");
    EXPECT_EQ(**sent, "entry-7");
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_TRUE(seance->lines().isEmpty());
    EXPECT_FALSE(QFile::exists(snapshot));
    ASSERT_TRUE(
        test::spinUntil([&] { return service.count("POST", "/api/brain/:id/summarize") == 1; }, limit));

    std::vector<standin::Recorded> brain;
    for (const auto& request : service.requests())
        if (request.path.starts_with("/api/brain"))
            brain.push_back(request);
    ASSERT_EQ(brain.size(), 2u);
    EXPECT_EQ(brain[0].method, "POST");
    EXPECT_EQ(brain[0].path, "/api/brain");
    EXPECT_EQ(brain[1].method, "POST");
    EXPECT_EQ(brain[1].path, "/api/brain/entry-7/summarize");
    EXPECT_EQ(brain[1].body, "{}");

    const JSON body = JSON::parse(QByteArray::fromStdString(brain[0].body));
    ASSERT_TRUE(body.isObject());
    QStringList keys = body.objectValue().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"attendees", "calendar_uid", "kind", "later", "meeting_date", "note_marks",
                                 "notes", "participants", "speakers", "title", "transcript"}));
    EXPECT_EQ(body["kind"].stringValue(), "seance");
    EXPECT_EQ(body["title"].stringValue(), "Weekly with Ana");
    EXPECT_EQ(body["notes"].stringValue(), "Budget agreed\n");
    EXPECT_EQ(body["note_marks"], JSON::array({JSON::object({{"t", noteTime}, {"text", "Budget agreed"}})}));
    EXPECT_EQ(body["meeting_date"].stringValue(), dayKey(startedAt, QTimeZone::systemTimeZone()));
    EXPECT_EQ(body["calendar_uid"].stringValue(), "uid-e2e");
    EXPECT_EQ(body["participants"].stringValue(), "Ana");
    EXPECT_EQ(body["attendees"],
              JSON::array({JSON::object({{"name", "Ana"}, {"email", "ana@example.org"}})}));
    EXPECT_EQ(body["speakers"], JSON::object({{"Them", "Ana"}}));
    EXPECT_EQ(body["later"], JSON(true));
    // One row per line, in line order: its time, its side and its words.
    const QStringList rows = body["transcript"].stringValue().split('\n');
    ASSERT_EQ(rows.size(), lines.size()) << body["transcript"].stringValue().toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(rows[i], *clockLabel(lines[i].at) + " " + lines[i].label + ": " + lines[i].text);
}

// Run only by the next test, in a process of its own: records from the given files until it is killed.
TEST_F(SeanceEndToEnd, ChildRecordsUntilKilled) {
    const QStringList paths = qEnvironmentVariable(childKey).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (paths.size() != 3)
        GTEST_SKIP() << "runs as the child of KilledProcessLeavesASeanceThatComesBack";
    auto seance = make(FileEngine::make(paths[1], paths[2]), paths[0]);
    plan(*seance);
    ASSERT_TRUE(test::awaitVoid(seance->start(false), limit));
    ASSERT_EQ(seance->state(), SeanceState(C::listening)) << seance->state().message().toStdString();
    test::spinUntil([] { return false; }, 5 * limit);
    ADD_FAILURE() << "never killed";
}

TEST_F(SeanceEndToEnd, KilledProcessLeavesASeanceThatComesBack) {
    ASSERT_TRUE(spoken()) << "espeak-ng and sox make the fixtures";
    const QString snapshot = snapshots.filePath("seance-en-cours.json");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childKey, QStringList{snapshot, meFile(), themFile()}.join(QDir::listSeparator()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childTest});
    ASSERT_TRUE(child.waitForStarted(limit));

    std::optional<SeanceSnapshot::Kept> kept;
    test::spinUntil(
        [&] {
            kept = SeanceSnapshot::load(snapshot);
            return (kept && !kept->lines.isEmpty()) || child.state() == QProcess::NotRunning;
        },
        limit);
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
    ASSERT_TRUE(kept && !kept->lines.isEmpty()) << child.readAll().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(limit));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the file held at the moment of the kill comes back, idle and unsent.
    kept = SeanceSnapshot::load(snapshot);
    ASSERT_TRUE(kept && !kept->lines.isEmpty());
    auto engine = FileEngine::make(meFile(), themFile());
    auto seance = make(engine, snapshot);
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_EQ(seance->lines(), kept->lines);
    EXPECT_TRUE(seance->hasUnsent());
    EXPECT_FALSE(seance->isFree());
    EXPECT_EQ(seance->elapsed(), kept->lines.constLast().at);
    EXPECT_TRUE(seance->startedAt());
    EXPECT_EQ(seance->startedAt(), kept->startedAt);
    EXPECT_EQ(seance->plannedUid(), "uid-e2e");
    EXPECT_EQ(seance->plannedTitle(), "Weekly with Ana");
    for (const SeanceLine& line : seance->lines()) {
        EXPECT_TRUE(line.label == "Me" || line.label == "Them") << line.label.toStdString();
        EXPECT_FALSE(line.text.isEmpty());
    }

    // Nothing starts over it.
    ASSERT_TRUE(test::awaitVoid(seance->start(false), limit));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_EQ(seance->lines(), kept->lines);
    EXPECT_TRUE(engine->channels.isEmpty());
}
