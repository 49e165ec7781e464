/*
 * Drives a séance through recording, snapshots, upload and changes of account, with fakes for
 * sound, calendar and notifications and a scripted service. Time is a manual clock: delayed work
 * such as the snapshot write happens when a test advances it, while coroutine work needs the event
 * loop and is awaited or spun for. Recognised speech enters through a fake channel's handler,
 * called with a text, a final flag, a start and an end in seconds. The séances of a test share one
 * folder, so building a second one after the first plays a relaunch.
 */
#include "seance/Seance.h"
#include "FakeNotificationSink.h"
#include "FakeSeanceAudio.h"
#include "platform/NotificationCenter.h"
#include "seance/Lexicon.h"
#include "seance/SeanceSnapshot.h"
#include "support/ServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using C = SeanceState::Case;

namespace {

class FakeCalendar : public CalendarPort {
public:
    // The séance sees whatever the test last put in the field; left empty, no meeting is under
    // way.
    std::optional<Item> currentMeeting() const override { return meeting; }
    std::optional<Item> meeting;
};

// Holds what a séance depends on, so that a test can drop one and build another against the same
// sound, notifications and folder. The séance gets raw pointers to the centre, the calendar and
// the lexicon, and must therefore be gone before the fixture is; a local in the test body is.
class SeanceTest : public test::ServiceFixture {
protected:
    // The base goes first, since the clock given to the notification centre comes from it.
    // Settings outlive a test, so they are cleared before the lexicon and any séance are built.
    void SetUp() override {
        ServiceFixture::SetUp();
        QSettings().clear();
        audio = std::make_shared<test::FakeSeanceAudio>();
        centre = std::make_unique<NotificationCenter>(clock, &sink);
        lexicon = std::make_unique<Lexicon>();
    }

    // The path is the same at every call, so a second séance finds the file an earlier one left.
    std::unique_ptr<Seance> make() { return makeAt(path()); }
    // The audio pointer is copied here, so a test that wants a fresh fake replaces it first;
    // changes to the fake itself still reach a séance already built.
    std::unique_ptr<Seance> makeAt(const QString& snapshot) {
        return std::make_unique<Seance>(
            Seance::Dependencies{audio, clock, centre.get(), &calendar, lexicon.get(), nullptr, snapshot});
    }
    // The files in the snapshot's folder.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
    void removeFiles() const {
        for (const QString& file : files())
            QFile::remove(dir.filePath(file));
    }
    static QStringList texts(const Seance& seance) {
        QStringList out;
        for (const auto& line : seance.lines())
            out << line.text;
        return out;
    }
    QString path() const { return dir.filePath("seance-en-cours.json"); }
    // Returns a copy, so a request can still be read after the centre has dropped it, and nothing
    // when no pending request has this identifier.
    std::optional<NotificationRequest> pending(const QString& id) const {
        for (const auto& r : centre->pendingRequests())
            if (r.identifier == id)
                return r;
        return std::nullopt;
    }
    // Lets the main-thread tasks of the notification centre run.
    static void settle() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::shared_ptr<test::FakeSeanceAudio> audio;
    test::FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
    std::unique_ptr<Lexicon> lexicon;
    FakeCalendar calendar;
};

} // namespace

// Follows a call from start to stop: the channels open before capture begins, results become
// previews or lines, the snapshot appears after a delay, and stopping swaps one nudge for another
// without dropping the content.
TEST_F(SeanceTest, CallModeRecordsBothSidesAndStopKeepsTheContent) {
    auto seance = make();
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    settle();
    EXPECT_EQ(seance->state(), SeanceState(C::listening));
    EXPECT_EQ(audio->log, QStringList({"start Me fr-FR", "start Them fr-FR", "capture Me Them"}));
    const auto listening = pending("nudge.listening");
    ASSERT_TRUE(listening);
    // With no meeting under way, the reminder is set for 5400 seconds after the start, an hour and
    // a half.
    EXPECT_EQ(clock->now().secsTo(listening->fireAt), 5400);
    EXPECT_EQ(listening->content.body, "Still listening.");

    // A result that is not final becomes the side's preview, trimmed, and adds no line. The final
    // one below takes its place.
    audio->channel("Them")->handler("  bonjour ", false, 1, 2);
    EXPECT_EQ(seance->previews().value("Them"), "bonjour");
    audio->channel("Them")->handler(" bonjour à tous ", true, 1.0, 2.5);
    // Blank once trimmed, so it makes no line: the count stays at the one line from the far side.
    audio->channel("Me")->handler("  ", true, 3, 4);
    EXPECT_TRUE(seance->previews().isEmpty());
    ASSERT_EQ(seance->lines().size(), 1);
    EXPECT_EQ(seance->lines()[0].text, "bonjour à tous");
    EXPECT_EQ(seance->lines()[0].to, 2.5);
    // The voice is filled in after the line already exists, so the event loop is spun before it is
    // read.
    test::spinUntil([&] { return seance->lines()[0].voice.has_value(); });
    EXPECT_EQ(seance->lines()[0].voice, QVector<float>({1.5f}));
    // The line starts at 1.0 and is labelled 00:01; its end, 2.5, does not show. The side is named
    // even though one side alone spoke, because that side is the far one.
    EXPECT_EQ(seance->transcriptText(false), "00:01 Them: bonjour à tous");
    EXPECT_EQ(seance->liveTail(), "00:01 Them: bonjour à tous");

    // The line is in memory at this point but not on disk: the write waits for the clock to move.
    EXPECT_FALSE(QFile::exists(path()));
    clock->advance(2000);
    EXPECT_TRUE(QFile::exists(path()));
    // In Qt's permission bits, 0x0077 covers the group and others, so neither may have any access
    // to the transcript.
    EXPECT_EQ(QFile(path()).permissions() & 0x0077, 0);

    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    settle();
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    // The first three entries are the start checked above. Capture stops before either channel is
    // finished, the reverse of the start, where both channels were open before capture.
    EXPECT_EQ(audio->log.mid(3), QStringList({"capture stop", "finish Me", "finish Them"}));
    EXPECT_FALSE(pending("nudge.listening"));
    EXPECT_TRUE(pending("nudge.tosend"));
    EXPECT_TRUE(seance->hasUnsent());
    EXPECT_EQ(seance->transcriptText(true), "00:01 Them: bonjour à tous");
}

// Room mode is a setting and not an argument of start, as is the language, so both are stored
// before the séance is built.
TEST_F(SeanceTest, RoomModeOpensOnlyTheMicrophoneAndFollowsTheLevel) {
    QSettings().setValue("seance.captureSystemAudio", false);
    QSettings().setValue("seance.language", "en-GB");
    auto seance = make();
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    EXPECT_EQ(audio->log, QStringList({"start Me en-GB", "capture Me -"}));
    EXPECT_FALSE(seance->hasSystemChannel());
    // The shown level moves toward the input instead of jumping: every 100 ms it covers 40 percent
    // of the gap. From 0 toward 0.5 that gives 0.2, and from there 0.4 times the remaining 0.3
    // adds 0.12, which makes 0.32.
    audio->channel("Me")->level = 0.5f;
    clock->advance(100);
    EXPECT_DOUBLE_EQ(seance->level(), 0.2);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(seance->level(), 0.32);
    EXPECT_DOUBLE_EQ(seance->elapsed(), 0.2);
}

// A stored choice wins when it is a language the séance knows, even without a model for it.
// Otherwise the language follows the locales this computer has: French when fr-FR is among them,
// English when en-GB is the one there is.
TEST_F(SeanceTest, TheLanguageStartsAsOneThisComputerTranscribes) {
    struct Case {
        const char* name;
        std::optional<QStringList> locales;
        QVariant stored;
        SeanceLanguage expected;
    };
    const Case cases[] = {
        {"a French model", QStringList{"fr-FR", "en-GB"}, {}, SeanceLanguage::french},
        {"English only", QStringList{"en-GB"}, {}, SeanceLanguage::english},
        {"English only, an unknown stored text", QStringList{"en-GB"}, "de-DE", SeanceLanguage::english},
        {"English only, French picked", QStringList{"en-GB"}, "fr-FR", SeanceLanguage::french},
        {"a French model, English picked", QStringList{"fr-FR", "en-GB"}, "en-GB", SeanceLanguage::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        // Skipping the invalid variant keeps the key absent, and reading an absent key gives an
        // invalid variant again. The comparison that ends the loop thus shows that building a
        // séance stored nothing.
        if (c.stored.isValid())
            QSettings().setValue("seance.language", c.stored);
        audio->locales = c.locales;
        EXPECT_EQ(make()->language(), c.expected);
        // Starting does not store the default: it follows the models until the user picks.
        EXPECT_EQ(QSettings().value("seance.language"), c.stored);
    }
}

// A failed start is reported through the state and not through the task: start completes normally
// in all three cases. Channels opened by then are finished again, as the expected logs show.
TEST_F(SeanceTest, FailedStartsEndInTheirSentence) {
    struct Case {
        const char* name;
        std::function<void(test::FakeSeanceAudio&)> arrange;
        QString message;
        QStringList log;
    };
    // The finish entries mirror how far the start got: none when the microphone is refused, both
    // channels when the second channel or the capture fails. When the second channel fails, that
    // one is finished first.
    const std::vector<Case> cases = {
        {"microphone refused", [](auto& a) { a.micGranted = false; }, "No access to the microphone.", {}},
        {"channel without language",
         [](auto& a) { a.failChannel = "Them"; },
         "On-device transcription doesn't speak fr-FR yet.",
         {"start Me fr-FR", "start Them fr-FR", "finish Them", "finish Me"}},
        {"capture refused",
         [](auto& a) {
             a.failCapture = PlatformError{"pulse", "Access denied"};
         },
         "Access denied",
         {"start Me fr-FR", "start Them fr-FR", "capture Me Them", "finish Me", "finish Them"}},
    };
    for (const auto& c : cases) {
        // A fresh fake for each row, since flags and log entries from the previous one would carry
        // over.
        audio = std::make_shared<test::FakeSeanceAudio>();
        c.arrange(*audio);
        auto seance = make();
        ASSERT_TRUE(test::awaitVoid(seance->start(false))) << c.name;
        EXPECT_EQ(seance->state(), SeanceState::failed(c.message)) << c.name;
        EXPECT_EQ(audio->log, c.log) << c.name;
        // Of the three failures, the refused microphone is the one that sets this, so a missing
        // language or a refused capture is not reported as denied access.
        EXPECT_EQ(seance->micDenied(), !audio->micGranted) << c.name;
    }
}

// Both halves suspend a start at a gate, stop meanwhile, then open the gate. The resumed start
// must notice that it was overtaken: it neither goes on to listening nor leaves a channel open.
TEST_F(SeanceTest, StopWhileStartWaitsWinsAndTheStartClosesWhatItOpened) {
    // Opening this channel waits for `channelGate`, which leaves the start suspended in the
    // preparing state.
    audio->holdChannel = "Me";
    auto seance = make();
    auto starting = seance->start(false);
    EXPECT_EQ(seance->state(), SeanceState(C::preparing));
    // The stop has to complete while the start is still suspended; if it waited for the start it
    // could not succeed here, as the gate opens further down.
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    audio->channelGate->set(true);
    ASSERT_TRUE(test::awaitVoid(std::move(starting)));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    // The channel opened after the stop, so the start itself finishes it. The far side's channel
    // and the capture are not reached.
    EXPECT_EQ(audio->log, QStringList({"start Me fr-FR", "finish Me"}));

    // The same for a microphone answer that comes after a stop.
    audio->log.clear();
    // Here the start waits one step earlier, before any channel is opened, so the log must stay
    // empty.
    audio->micGate = Latch<bool>::make();
    auto again = seance->start(false);
    ASSERT_TRUE(test::awaitVoid(seance->stop()));
    audio->micGate->set(true);
    ASSERT_TRUE(test::awaitVoid(std::move(again)));
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    EXPECT_TRUE(audio->log.isEmpty());
}

// A start over unsent content is turned away quietly: its task completes, the notes stay and the
// state does not change. Emptying the notes lifts the block.
TEST_F(SeanceTest, NothingStartsOverContentThatWasNotSent) {
    audio->micGranted = false;
    auto seance = make();
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    ASSERT_EQ(seance->state().kind(), C::failed);
    // Notes typed beside a failed start are kept: a new start must not wipe them.
    seance->setNotes("Points to keep");
    EXPECT_TRUE(seance->hasUnsent());
    audio->micGranted = true;
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    EXPECT_EQ(seance->notes(), "Points to keep");
    // Still the old failure, which shows the second start was not tried: with the microphone
    // granted, it would be listening.
    EXPECT_EQ(seance->state().kind(), C::failed);

    seance->setNotes("");
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    EXPECT_EQ(seance->state(), SeanceState(C::listening));
}

// A start that takes the meeting fills in its uid and guests, but a title typed beforehand stays.
// The meeting also decides the mode and the time of the reminder.
TEST_F(SeanceTest, StartTakesTheCurrentMeeting) {
    CalendarPort::Item meeting;
    meeting.uid = "uid-1";
    meeting.title = "Weekly";
    // The reminder moves with the meeting: this one ends after 1800 seconds and the nudge is
    // expected at 2400, ten minutes later, instead of the 5400 of a start without a meeting.
    meeting.end = clock->now().addSecs(1800);
    // Not a call, so the séance turns to room mode and leaves the computer's sound alone; the dash
    // in the capture entry confirms it.
    meeting.looksLikeACall = false;
    meeting.guests = {"Ana", "Bo"};
    calendar.meeting = meeting;
    auto seance = make();
    seance->setPlannedTitle("Typed plan");
    ASSERT_TRUE(test::awaitVoid(seance->start(true)));
    settle();
    EXPECT_EQ(seance->plannedUid(), "uid-1");
    EXPECT_EQ(seance->plannedTitle(), "Typed plan");
    EXPECT_EQ(seance->participants(), "Ana, Bo");
    EXPECT_FALSE(seance->captureSystemAudio());
    EXPECT_EQ(audio->log.last(), "capture Me -");
    EXPECT_EQ(clock->now().secsTo(pending("nudge.listening")->fireAt), 2400);
}

// The first séance is destroyed at the end of the inner block, so what the second one holds comes
// from the file.
TEST_F(SeanceTest, SnapshotRestoresAndGoesWhenNothingIsLeft) {
    {
        auto seance = make();
        ASSERT_TRUE(test::awaitVoid(seance->start(false)));
        seance->setNotes("first\nsecond");
        audio->channel("Me")->handler("hello", true, 4, 6);
        // The notes were typed before the clock moved, so both of their lines are expected with
        // the stamp 0.0 after the restore.
        clock->advance(700);
        ASSERT_TRUE(test::awaitVoid(seance->stop()));
        EXPECT_TRUE(QFile::exists(path()));
    }
    auto restored = make();
    EXPECT_EQ(restored->state(), SeanceState(C::idle));
    ASSERT_EQ(restored->lines().size(), 1);
    EXPECT_EQ(restored->lines()[0].text, "hello");
    EXPECT_EQ(restored->notes(), "first\nsecond");
    EXPECT_EQ(restored->noteMarks(), (QList<NoteMarks::Stamp>{{0.0}, {0.0}}));
    // A restored séance takes its elapsed time from the line: 4, where it starts, and neither its
    // end at 6 nor the 0.7 seconds the clock ran.
    EXPECT_DOUBLE_EQ(restored->elapsed(), 4);
    EXPECT_TRUE(restored->hasUnsent());
    EXPECT_TRUE(restored->startedAt());

    const auto kept = SeanceSnapshot::load(path());
    ASSERT_TRUE(kept);
    // Encoding and decoding must give back an equal value, so nothing the snapshot compares is
    // lost on the way to the file and back.
    EXPECT_EQ(SeanceSnapshot::decode(*SeanceSnapshot::encode(*kept)), kept);

    // Erased notes and no lines: the file goes, so nothing comes back at the next launch.
    restored->clear();
    clock->advance(2000);
    EXPECT_FALSE(QFile::exists(path()));
}

// The lines say who spoke while this computer's sound is transcribed, or once the far side has spoken; a call
// the far side never spoke in loses its sides when it stops, whether stopped, killed or relaunched.
TEST_F(SeanceTest, SidesLastWhileTheFarSideIsTranscribedOrHasSpoken) {
    // The two expected texts differ in the first row alone: a call names its side while it
    // listens, since the far side may still speak, and drops the name once it has ended without
    // that.
    struct Case {
        const char* name;
        bool call;
        bool farSideSpoke;
        QString listening;
        QString ended;
    };
    const Case cases[] = {
        {"a call the far side never spoke in", true, false, "00:04 Me: hello", "00:04 hello"},
        {"a call both sides spoke in", true, true, "00:04 Me: hello\n00:07 Them: hi",
         "00:04 Me: hello\n00:07 Them: hi"},
        {"a room séance", false, false, "00:04 hello", "00:04 hello"},
    };
    // Killed means that stop is not called: the snapshot written during the recording is what the
    // next séance reads.
    enum class Ending { stop, kill, stopAndRelaunch };
    const std::pair<const char*, Ending> endings[] = {{"stopped", Ending::stop},
                                                      {"killed", Ending::kill},
                                                      {"stopped and relaunched", Ending::stopAndRelaunch}};
    for (const Case& c : cases) {
        for (const auto& [ending, how] : endings) {
            SCOPED_TRACE(std::string(c.name) + ", " + ending);
            QSettings().setValue("seance.captureSystemAudio", c.call);
            auto seance = make();
            ASSERT_TRUE(test::awaitVoid(seance->start(false)));
            audio->channel("Me")->handler("hello", true, 4, 6);
            if (c.farSideSpoke)
                audio->channel("Them")->handler("hi", true, 7, 8);
            // The live tail follows the same rule for sides as the transcript, so the two texts
            // are equal here.
            EXPECT_EQ(seance->transcriptText(false), c.listening);
            EXPECT_EQ(seance->liveTail(), c.listening);
            if (how != Ending::kill) {
                ASSERT_TRUE(test::awaitVoid(seance->stop()));
            }
            if (how != Ending::stop) {
                // Moves past the write delay. The assignment below builds the new séance before
                // the old one is destroyed, so the file has to be there already; whatever the old
                // one did on its way out would come too late.
                clock->advance(2000);
                ASSERT_TRUE(QFile::exists(path()));
                // Killed or quit: the snapshot is all that is left.
                seance = make();
            }
            ASSERT_TRUE(seance->hasUnsent());
            EXPECT_EQ(seance->transcriptText(false), c.ended);
            EXPECT_EQ(seance->transcriptText(true), c.ended);
            // Clearing and then advancing the clock removes the file. Were it left, the next
            // round's séance would begin with this content and its start would be turned away.
            seance->clear();
            clock->advance(2000);
            ASSERT_FALSE(QFile::exists(path()));
        }
    }
}

// A snapshot written when the file still said whether the séance was a call reads as any other: its sides
// come from its lines alone, and the key is not written again.
TEST_F(SeanceTest, ASnapshotThatSaysItWasACallStillLoads) {
    const SeanceLine me{QUuid::createUuid(), 5, "Me", "hello", 6, std::nullopt};
    // True, false and a text are tried, since the key's value must not matter, not even its type.
    for (const JSON& flag : {JSON(true), JSON(false), JSON("yes")}) {
        SCOPED_TRACE(flag.encoded().toStdString());
        JSON blob = JSON::object({{"lines", JSON::array({me.toJSON()})}, {"notes", "agenda"}});
        blob.set(QStringLiteral("bothSides"), flag);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(blob.encoded());
        file.close();

        auto restored = make();
        ASSERT_EQ(restored->lines().size(), 1);
        EXPECT_EQ(restored->notes(), "agenda");
        // One side alone spoke and it is not the far one, so the line has no name, even where the
        // flag said it was a call.
        EXPECT_EQ(restored->transcriptText(true), "00:05 hello");
        // Saved directly, without moving the clock. The file is written anew from what the séance
        // holds, so the extra key does not survive.
        restored->saveSnapshot();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("bothSides"));
        file.close();
    }
}

TEST_F(SeanceTest, SnapshotsThatDoNotReadRestoreNothing) {
    // In turn: no lines key, notes that are a number, text that is not JSON, and a well-formed
    // file with neither lines nor notes. The last is refused because there is nothing in it to
    // restore.
    const std::vector<QByteArray> files = {R"({"notes":"x"})", R"({"lines":[],"notes":3})", "not json",
                                           R"({"lines":[],"notes":""})"};
    for (const auto& bytes : files) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(SeanceSnapshot::load(path())) << bytes.constData();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two spaces are not empty, so this one loads: the test for content does not trim the notes.
    file.write(R"({"lines":[],"notes":"  "})");
    file.close();
    EXPECT_TRUE(SeanceSnapshot::load(path()));
}

// Compares the upload as one object, so a missing, extra or changed key fails. Its values come
// from the plan, the recording, the notes and the space chosen before sending.
TEST_F(SeanceTest, SendPostsTheSeanceAndAsksForItsSummary) {
    store->items.insert(TokenStore::deviceTokenKey, "token");
    service.on("POST", "/api/brain",
               standin::Reply::json(200, R"({"memory":{"id":42,"summary_state":"pending"}})"));
    service.on("POST", "/api/brain/:id/summarize", standin::Reply::json(200, "{}"));
    auto seance = make();
    // The title is sent trimmed, as "Weekly". The blank guest is not dropped: the two join to
    // "Ana,  ", and trimming that gives the "Ana," expected below.
    seance->plan("uid-9", "  Weekly  ", {"Ana", " "}, {{"Ana", "ana@example.org"}}, true);
    ASSERT_TRUE(test::awaitVoid(seance->start(false)));
    audio->channel("Them")->handler("hi there", true, 1, 3);
    // The clock moves both before and after the typing: the notes come at 1 second, so their line
    // is marked 1.0 in the upload although it is sent at 2. The mark's text lacks the line break
    // that the notes keep.
    clock->advance(1000);
    seance->setNotes("decision\n");
    seance->setToPersonal(true);
    clock->advance(1000);

    const auto result = test::await(seance->send());
    ASSERT_TRUE(result && result->ok());
    // The service answers with a number; the result is its text, which also appears in the path of
    // the summary request.
    EXPECT_EQ(**result, "42");
    EXPECT_EQ(seance->state(), SeanceState(C::idle));
    // Sent content leaves both memory and disk, so a relaunch cannot offer it again.
    EXPECT_TRUE(seance->lines().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));

    const auto sent = service.last("POST", "/api/brain");
    ASSERT_TRUE(sent);
    const JSON expected = JSON::object({
        {"kind", "seance"},
        {"transcript", "00:01 Them: hi there"},
        {"notes", "decision\n"},
        {"note_marks", JSON::array({JSON::object({{"t", 1.0}, {"text", "decision"}})})},
        {"title", "Weekly"},
        {"meeting_date", "2026-03-01"},
        {"calendar_uid", "uid-9"},
        {"participants", "Ana,"},
        {"attendees", JSON::array({JSON::object({{"name", "Ana"}, {"email", "ana@example.org"}})})},
        {"speakers", JSON::object({{"Them", "Ana"}})},
        {"space", "personal"},
        {"later", true},
    });
    // The body is parsed and encoded again, so both sides go through the same encoder and spacing
    // in the request does not matter.
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(sent->body)).encoded().toStdString(),
              expected.encoded().toStdString());
    // The result of send does not tell whether the summary request has gone out yet, so its
    // arrival is spun for.
    test::spinUntil([&] { return service.count("POST", "/api/brain/:id/summarize") == 1; });
    EXPECT_EQ(service.last("POST", "/api/brain/:id/summarize")->path, "/api/brain/42/summarize");
    EXPECT_EQ(service.last("POST", "/api/brain/:id/summarize")->body, "{}");
}

// After each of the three failures the séance is idle again with its content and its file, so the
// user can send once more. The replies cover a cut connection, a success without the saved entry,
// and an error whose own text is shown.
TEST_F(SeanceTest, FailedSendsKeepTheSeanceAndItsSnapshot) {
    struct Case {
        const char* name;
        standin::Reply reply;
        QString description;
    };
    const std::vector<Case> cases = {
        {"offline",
         [] {
             // The connection is cut instead of answered, which leads to the sentence about the
             // connection and not to a text from the service.
             standin::Reply r;
             r.cut = true;
             return r;
         }(),
         "We couldn't reach Nolvar. Check your connection and try again."},
        {"an answer that is not the saved entry", standin::Reply::json(200, "[]"),
         "The séance was not sent. Try again."},
        {"a service error", standin::Reply::json(500, R"({"error":"Down"})"), "Down"},
    };
    for (const auto& c : cases) {
        service.on("POST", "/api/brain", c.reply);
        auto seance = make();
        seance->setNotes("keep me");
        // Written directly, since the clock does not move here and a delayed write would not have
        // happened before the check for the file.
        seance->saveSnapshot();
        const auto result = test::await(seance->send());
        ASSERT_TRUE(result) << c.name;
        ASSERT_FALSE(result->ok()) << c.name;
        EXPECT_EQ(result->failure().description(), c.description) << c.name;
        EXPECT_EQ(seance->state(), SeanceState(C::idle)) << c.name;
        EXPECT_EQ(seance->notes(), "keep me") << c.name;
        EXPECT_TRUE(seance->hasUnsent()) << c.name;
        EXPECT_TRUE(QFile::exists(path())) << c.name;
        // The upload can still be built after the failure; the text given here becomes its title.
        EXPECT_EQ(seance->uploadBody("x")["title"].stringValue(), "x");
    }
    // No upload was accepted in any round, so no summary was asked for, not even after the 200
    // whose body held no entry.
    EXPECT_EQ(service.count("POST", "/api/brain/:id/summarize"), 0);
}

// Each part writes a snapshot by hand and builds a séance on it, so the transcript's rules are
// checked on restored lines with chosen times and sides.
TEST_F(SeanceTest, TranscriptNamesSidesAndSpeakers) {
    auto seance = make();
    const SeanceLine me{QUuid::createUuid(), 5, "Me", "hello", 7, std::nullopt};
    // 3599.5 is labelled 1:00:00 and not 59:59, so the start is rounded to 3600 before the label
    // is made, and hours then appear. The stored side Eux is written as Them.
    const SeanceLine eux{QUuid::createUuid(), 3599.5, "Eux", "salut", 3601, std::nullopt};
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JSON::object({{"lines", JSON::array({me.toJSON()})}, {"notes", ""}}).encoded());
    file.close();
    EXPECT_EQ(make()->transcriptText(true), "00:05 hello");

    // A time too large for a label leaves the row without one, not with a stray space.
    SeanceLine far = me;
    far.at = 1e300;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JSON::object({{"lines", JSON::array({far.toJSON()})}, {"notes", ""}}).encoded());
    file.close();
    EXPECT_EQ(make()->transcriptText(true), "hello");

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JSON::object({{"lines", JSON::array({me.toJSON(), eux.toJSON()})}, {"notes", ""}}).encoded());
    file.close();
    auto twoSided = make();
    EXPECT_EQ(twoSided->transcriptText(true), "00:05 Me: hello\n1:00:00 Them: salut");
    // The name is looked up by line id when the transcript is asked for, so it reaches a séance
    // built before the name existed. It replaces the side in the text asked for with true and not
    // in the other.
    audio->names.insert(me.id, "Speaker 1");
    EXPECT_EQ(twoSided->transcriptText(true), "00:05 Speaker 1: hello\n1:00:00 Them: salut");
    EXPECT_EQ(twoSided->transcriptText(false), "00:05 Me: hello\n1:00:00 Them: salut");
    // Nothing is being recorded, so there is no live tail at all, which differs from an empty one.
    EXPECT_FALSE(twoSided->liveTail());
}

// A séance belongs to the account that recorded it. Signed out at any step, it stops, leaves this computer's
// controller empty and waits in a file of its own; another account sees and sends nothing of it and records
// its own; when its account signs in again it is back with its lines and notes, also after a relaunch.
TEST_F(SeanceTest, ASeanceWaitsForTheAccountThatRecordedIt) {
    // The steps differ in what there is to keep: a plan alone counts as nothing, while a line or a
    // note is enough, even beside a failed start.
    enum class Step { planned, listening, stopped, notesOnly, failedWithNotes };
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {{"planned, nothing recorded", Step::planned},
                          {"recording", Step::listening},
                          {"stopped, not sent", Step::stopped},
                          {"notes typed, nothing recorded", Step::notesOnly},
                          {"notes beside a failed start", Step::failedWithNotes}};
    store->items.insert(TokenStore::deviceTokenKey, "token");
    service.on("POST", "/api/brain", standin::Reply::json(200, R"({"memory":{"id":7}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& file : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(file));
        // The log is emptied so that the count of one upload at the end holds for this round
        // alone.
        service.clearLog();
        auto seance = make();
        seance->setAccount(QStringLiteral("acc-a"));
        seance->plan("uid-a", "Ada's board meeting", {"Ana"}, {}, false);
        const bool recorded = c.step == Step::listening || c.step == Step::stopped;
        // Refused for this one step, so that its start fails; it is granted again below, before
        // Bea records.
        audio->micGranted = c.step != Step::failedWithNotes;
        if (recorded || c.step == Step::failedWithNotes) {
            ASSERT_TRUE(test::awaitVoid(seance->start(true)));
        }
        if (recorded)
            audio->channel("Me")->handler("Ada's secret plan", true, 1, 3);
        if (c.step != Step::planned)
            seance->setNotes("Ada's notes");
        if (c.step == Step::stopped) {
            ASSERT_TRUE(test::awaitVoid(seance->stop()));
        }
        audio->micGranted = true;

        // Signed out: nothing of it stays in the controller, and nothing is lost.
        seance->setAccount(std::nullopt);
        // Signing out during a recording also has to stop it, which can take turns of the event
        // loop, so idle is waited for before the controller is checked.
        ASSERT_TRUE(test::spinUntil([&] { return seance->state() == SeanceState(C::idle); }));
        settle();
        // Run at three points: after the sign-out, with the other account signed in, and after
        // that account has left in its turn.
        const auto empty = [&] {
            EXPECT_TRUE(seance->lines().isEmpty());
            EXPECT_EQ(seance->notes(), "");
            EXPECT_FALSE(seance->hasUnsent());
            EXPECT_EQ(seance->plannedTitle(), "");
            EXPECT_EQ(seance->plannedUid(), "");
            EXPECT_EQ(seance->participants(), "");
            EXPECT_TRUE(seance->isFree());
        };
        empty();
        EXPECT_FALSE(pending("nudge.tosend")) << "a nudge naming the signed-out account's séance";
        EXPECT_FALSE(pending("nudge.listening"));

        // Another account signs in: it finds nothing, sends nothing of it, and records its own.
        seance->setAccount(QStringLiteral("acc-b"));
        // Past the write delay, so a save still due from Ada's séance would have run by now; it
        // must not bring anything back.
        clock->advance(2000);
        empty();
        // Unsent content blocks a start, so that Bea can record at all shows nothing of Ada's is
        // held.
        ASSERT_TRUE(test::awaitVoid(seance->start(false)));
        audio->channel("Me")->handler("Bea's line", true, 1, 2);
        seance->setNotes("Bea's notes");
        ASSERT_TRUE(test::awaitVoid(seance->stop()));
        seance->setAccount(std::nullopt);
        empty();

        // Its own account finds it again, as it was.
        seance->setAccount(QStringLiteral("acc-a"));
        // The listening and stopped steps leave one line, the other three none.
        const QStringList adaLines = recorded ? QStringList{"Ada's secret plan"} : QStringList{};
        QStringList lines;
        for (const auto& line : seance->lines())
            lines << line.text;
        EXPECT_EQ(lines, adaLines);
        EXPECT_EQ(seance->notes(), c.step == Step::planned ? "" : "Ada's notes");
        EXPECT_EQ(seance->hasUnsent(), c.step != Step::planned);
        if (c.step != Step::planned) {
            EXPECT_EQ(seance->plannedTitle(), "Ada's board meeting");
            EXPECT_EQ(seance->owner(), "acc-a");
        }

        // After a relaunch as well, each account finds its own; Bea sends hers, and only hers goes.
        seance.reset();
        // The old séance is destroyed before this one is built, so what each account finds from
        // here on was on disk.
        seance = make();
        seance->setAccount(QStringLiteral("acc-b"));
        EXPECT_EQ(seance->notes(), "Bea's notes");
        const auto sent = test::await(seance->send());
        ASSERT_TRUE(sent && sent->ok());
        const QByteArray body = QByteArray::fromStdString(service.last("POST", "/api/brain")->body);
        EXPECT_TRUE(body.contains("Bea's line"));
        EXPECT_FALSE(body.contains("Ada")) << body.constData();
        // Straight from one account to the other, with no sign-out in between: Ada's séance comes
        // back all the same.
        seance->setAccount(QStringLiteral("acc-a"));
        EXPECT_EQ(seance->notes(), c.step == Step::planned ? "" : "Ada's notes");
        EXPECT_EQ(seance->lines().size(), adaLines.size());
        EXPECT_EQ(service.count("POST", "/api/brain"), 1);
    }
}

// For the one account of a computer nothing changes; a snapshot written before séances had an owner goes to
// the first account that signs in, and a snapshot with its owner still reads as one without.
TEST_F(SeanceTest, AnOldSnapshotGoesToTheFirstAccountThatSignsIn) {
    const SeanceLine line{QUuid::createUuid(), 5, "Me", "older words", 6, std::nullopt};
    // These bytes hold lines and notes but no account key, the form a séance without an owner has
    // on disk.
    const QByteArray old =
        JSON::object({{"lines", JSON::array({line.toJSON()})}, {"notes", "older notes"}}).encoded();
    const auto writeOld = [&] {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    };

    // The one-account user: signed in at launch, it stays, and is now marked as theirs.
    writeOld();
    auto seance = make();
    seance->setAccount(QStringLiteral("acc-a"));
    EXPECT_EQ(seance->notes(), "older notes");
    EXPECT_TRUE(seance->hasUnsent());
    // Signing in gave the séance its owner in memory; the save puts it in the file, where the load
    // below finds it.
    seance->saveSnapshot();
    EXPECT_EQ(SeanceSnapshot::load(path())->account, "acc-a");

    // Signed out at launch: it waits, and the first account to sign in has it.
    seance.reset();
    writeOld();
    seance = make();
    seance->setAccount(std::nullopt);
    EXPECT_FALSE(seance->hasUnsent());
    seance->setAccount(QStringLiteral("acc-b"));
    EXPECT_EQ(seance->notes(), "older notes");
    ASSERT_EQ(seance->lines().size(), 1);
    // The séance became acc-b's at its sign-in, so this sign-out sets it aside under that name:
    // acc-a then finds nothing, and acc-b gets it back.
    seance->setAccount(std::nullopt);
    seance->setAccount(QStringLiteral("acc-a"));
    EXPECT_FALSE(seance->hasUnsent()) << "another account's now";
    seance->setAccount(QStringLiteral("acc-b"));
    EXPECT_EQ(seance->notes(), "older notes");

    // The owner is one more key: without it the file reads as before.
    SeanceSnapshot::Kept kept = *SeanceSnapshot::load(path());
    ASSERT_EQ(kept.account, "acc-b");
    JSONObject withOwner = JSON::parse(*SeanceSnapshot::encode(kept)).objectValue();
    EXPECT_EQ(withOwner.value(QStringLiteral("account")).text(), "acc-b");
    // An empty account is not written as a key at all. Taking the key out of the other encoding
    // must then give the same object, which shows that nothing else in the file depends on the
    // owner.
    kept.account.clear();
    const JSONObject without = JSON::parse(*SeanceSnapshot::encode(kept)).objectValue();
    EXPECT_FALSE(without.contains(QStringLiteral("account")));
    withOwner.remove(QStringLiteral("account"));
    EXPECT_EQ(JSON(withOwner), JSON(without));
}

// Signed out while its upload is on its way, a séance is not handed to the next account: it leaves the
// screen at once, and the reply says nothing to the next account; sent, it is gone; refused, it waits for its
// own account, also when that account signed in again before the reply.
TEST_F(SeanceTest, ASeanceSentAcrossASignOutStaysWithItsAccount) {
    store->items.insert(TokenStore::deviceTokenKey, "token");
    // Four rounds: an accepted and a refused upload, each with the same account or another one
    // signed in before the reply arrives.
    for (const bool refused : {false, true}) {
        for (const bool backBeforeReply : {false, true}) {
            SCOPED_TRACE(refused ? "refused" : "sent");
            SCOPED_TRACE(backBeforeReply ? "its account back before the reply" : "another account signed in");
            standin::Reply reply = refused ? standin::Reply::json(500, R"({"error":"Down"})")
                                           : standin::Reply::json(200, R"({"memory":{"id":7}})");
            // Holds the reply back 400 ms, so that the sign-out and the next sign-in happen while
            // the request is under way.
            reply.delayMs = 400;
            service.on("POST", "/api/brain", reply);
            auto seance = make();
            seance->setAccount(QStringLiteral("acc-a"));
            seance->setNotes("Ada's notes");
            seance->setTypedTitle("Ada's review");
            std::optional<Result<QString>> sent;
            // The lambda captures nothing and gets the séance and the result as arguments, because
            // the lambda object is gone after this statement while the coroutine goes on, and
            // captures would go with it. A QCoro task runs at once up to its first suspension, so
            // the state is already saving on the next line.
            auto sending = [](Seance& s, std::optional<Result<QString>>* out) -> QCoro::Task<> {
                out->emplace(co_await s.send());
            }(*seance, &sent);
            ASSERT_TRUE(seance->state().is(C::saving));
            seance->setAccount(std::nullopt);
            // Nothing of it shows while the upload is on its way.
            EXPECT_FALSE(sent.has_value());
            EXPECT_EQ(seance->notes(), "");
            EXPECT_EQ(seance->typedTitle(), "");
            EXPECT_TRUE(seance->isFree());
            EXPECT_FALSE(seance->state().is(C::saving));
            seance->setAccount(QString::fromLatin1(backBeforeReply ? "acc-a" : "acc-b"));
            EXPECT_EQ(seance->notes(), "") << "an upload under way is not brought back";
            ASSERT_TRUE(test::spinUntil([&] { return sent.has_value(); }, 5000));
            // Cancelled even when the service accepted the upload: the reply decides what waits
            // for acc-a, not what the caller is told.
            EXPECT_TRUE(sent->cancelled()) << "the screen shows nothing of its reply";
            EXPECT_EQ(service.count("POST", "/api/brain"), 1);
            // With acc-b signed in, the reply must change nothing on its screen. Switching to
            // acc-a afterwards lets both branches reach the checks below with the same account.
            if (!backBeforeReply) {
                EXPECT_EQ(seance->notes(), "");
                EXPECT_FALSE(seance->hasUnsent());
                EXPECT_EQ(seance->typedTitle(), "");
                seance->setAccount(std::nullopt);
                seance->setAccount(QStringLiteral("acc-a"));
            }
            EXPECT_EQ(seance->notes(), refused ? "Ada's notes" : "");
            EXPECT_EQ(seance->typedTitle(), refused ? "Ada's review" : "");
            // Sent, nothing of it waits anywhere.
            seance->setAccount(std::nullopt);
            // Signing out and in once more: a refused séance is set aside and returns again, and a
            // sent one stays gone.
            seance->setAccount(QStringLiteral("acc-a"));
            EXPECT_EQ(seance->notes(), refused ? "Ada's notes" : "");
            // Destroyed before the folder is emptied, so the next round starts without its file.
            seance.reset();
            removeFiles();
            service.clearLog();
        }
    }
}

// A séance that cannot be written as it is set aside (no data folder, a value the snapshot refuses) is not
// emptied away: it waits in memory for its own account, the user is told, and it is written once it can be.
TEST_F(SeanceTest, ASeanceThatCannotBeWrittenAsideStaysWithItsAccount) {
    // The faults differ in where they strike: the folder cannot hold a file, one value cannot be
    // stored, or the same value arrives after a snapshot was written, which leaves an older copy
    // on disk.
    enum class Fault { noFolder, refusedValue, refusedAfterASnapshot };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {{"no data folder", Fault::noFolder},
                          {"a value the snapshot refuses", Fault::refusedValue},
                          {"a value refused after a snapshot was written", Fault::refusedAfterASnapshot}};
    const QString blocker = dir.filePath("data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Together these two cover both forms the name `data` can have from an earlier round: a
        // file goes with the first, a folder with the second.
        removeFiles();
        QDir(blocker).removeRecursively();
        const bool noFolder = c.fault == Fault::noFolder;
        if (noFolder) {
            // A file where the data folder should be: nothing can be written in it.
            QFile file(blocker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        auto seance = makeAt(noFolder ? blocker + "/seance-en-cours.json" : path());
        // Listens from before the first account is set, so the counts below include every notice
        // of the round.
        QSignalSpy told(seance.get(), &Seance::notKept);
        seance->setAccount(QStringLiteral("acc-a"));
        ASSERT_TRUE(test::awaitVoid(seance->start(false)));
        audio->channel("Me")->handler("Ada's secret plan", true, 1, 3);
        seance->setNotes("Ada's notes");
        if (c.fault == Fault::refusedAfterASnapshot) {
            clock->advance(2000);
            ASSERT_TRUE(QFile::exists(path()));
        }
        // The last argument is the end of the result in seconds, and JSON has no form for an
        // infinity. With it among the lines, the snapshot as a whole is refused.
        if (c.fault != Fault::noFolder)
            seance->acceptResult("Me", "an end that is no number", true, 5, -qInf());
        ASSERT_TRUE(test::awaitVoid(seance->stop()));
        // Taken from the séance after the stop, so the later check asks for the séance as it stood
        // and not for the older copy on disk.
        const QStringList recorded = texts(*seance);

        seance->setAccount(std::nullopt);
        EXPECT_TRUE(seance->isFree());
        EXPECT_EQ(seance->notes(), "");
        // One notice for this sign-out. The changes of account that follow add none until the
        // séance is set aside anew, as the count at the end of the round confirms.
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(told.value(0).value(0).toString(),
                  "The séance couldn't be saved on this computer. It waits for its account only until Nolvar "
                  "quits.");
        seance->setAccount(QStringLiteral("acc-b"));
        EXPECT_TRUE(seance->isFree()) << "another account has nothing of it";
        seance->setAccount(std::nullopt);

        seance->setAccount(QStringLiteral("acc-a"));
        EXPECT_EQ(texts(*seance), recorded);
        EXPECT_EQ(seance->notes(), "Ada's notes");
        EXPECT_EQ(seance->owner(), "acc-a");
        // Its older copy on disk went when it came back: it is not brought back twice.
        seance->clear();
        seance->setAccount(std::nullopt);
        seance->setAccount(QStringLiteral("acc-a"));
        EXPECT_TRUE(seance->isFree());

        if (noFolder) {
            // The folder comes back: the séance waiting in memory is written at the next sign-in or out.
            seance->setNotes("Ada's notes");
            // The folder is still blocked, so setting the séance aside fails again and gives the
            // second notice.
            seance->setAccount(std::nullopt);
            ASSERT_EQ(told.size(), 2);
            // The file in the way becomes a folder. Signing in as acc-b is then enough to write
            // Ada's séance, though acc-b is shown nothing of it.
            ASSERT_TRUE(QFile::remove(blocker));
            ASSERT_TRUE(QDir().mkpath(blocker));
            seance->setAccount(QStringLiteral("acc-b"));
            EXPECT_EQ(SeanceSnapshot::waiting(blocker + "/seance-en-cours.json", "acc-a").size(), 1);
            // Destroying the séance drops what waited in memory, so the notes the next one finds
            // come from the file.
            seance.reset();
            seance = makeAt(blocker + "/seance-en-cours.json");
            seance->setAccount(QStringLiteral("acc-a"));
            EXPECT_EQ(seance->notes(), "Ada's notes") << "written, it outlives the app";
        }
        EXPECT_EQ(told.size(), noFolder ? 2 : 1);
    }
    QDir(blocker).removeRecursively();
}

// A séance recorded while signed in before the profile came (offline, none cached) is the account's the
// profile names; when that session ends first, it is kept apart, for no account, and not lost.
TEST_F(SeanceTest, ASeanceRecordedBeforeTheProfileCameIsItsSessionsAccounts) {
    // The endings differ in whether a sign-in gives the séance its owner. The third has acc-b
    // signed in and out beforehand, so that it could be mistaken for the owner.
    enum class End { profileCame, signedOutFirst, signedOutFirstAfterAnother };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"the profile came", End::profileCame},
        {"signed out before any profile", End::signedOutFirst},
        {"signed out before any profile, after another account", End::signedOutFirstAfterAnother}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeFiles();
        auto seance = make();
        if (c.end == End::signedOutFirstAfterAnother) {
            seance->setAccount(QStringLiteral("acc-b"));
            seance->setAccount(std::nullopt);
        }
        // Signed in with an account not yet known, which is neither signed out nor a named
        // account: recording works and has no owner so far.
        seance->setAccountUnknown();
        ASSERT_TRUE(test::awaitVoid(seance->start(false)));
        audio->channel("Me")->handler("Ada's offline words", true, 1, 3);
        seance->setNotes("Ada's offline notes");
        // Lets the snapshot be written while there is no owner, so the change of account that
        // follows has a file to deal with as well as memory.
        clock->advance(2000);
        if (c.end == End::profileCame) {
            // The owner is set on the séance in progress, so the words said before the profile
            // came are acc-a's too.
            seance->setAccount(QStringLiteral("acc-a"));
            EXPECT_EQ(seance->state(), SeanceState(C::listening)) << "the recording goes on";
            EXPECT_EQ(seance->owner(), "acc-a");
            ASSERT_TRUE(test::awaitVoid(seance->stop()));
        }
        seance->setAccount(std::nullopt);
        ASSERT_TRUE(test::spinUntil([&] { return seance->state() == SeanceState(C::idle); }));
        EXPECT_TRUE(seance->isFree());
        // acc-b was signed in earlier in one of the cases and acc-c in none; neither may be given
        // the séance.
        for (const char* account : {"acc-b", "acc-c"}) {
            seance->setAccount(QString::fromLatin1(account));
            EXPECT_TRUE(seance->isFree()) << account << " is handed nothing of it";
            seance->setAccount(std::nullopt);
        }
        seance.reset();
        seance = make();
        seance->setAccount(QStringLiteral("acc-a"));
        if (c.end == End::profileCame) {
            EXPECT_EQ(texts(*seance), QStringList{"Ada's offline words"});
            EXPECT_EQ(seance->notes(), "Ada's offline notes");
            continue;
        }
        EXPECT_TRUE(seance->isFree()) << "not even the account signed in before";
        // Kept apart on disk, whole.
        const QStringList apart = files().filter("apart");
        // Exactly one file: the séance was set apart once, and the sign-ins since have neither
        // taken nor copied it.
        ASSERT_EQ(apart.size(), 1) << files().join(", ").toStdString();
        const auto kept = SeanceSnapshot::load(dir.filePath(apart[0]));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->notes, "Ada's offline notes");
        // Left empty and not filled with the last account known, which in the third case would be
        // acc-b.
        EXPECT_EQ(kept->account, "");
    }
}

// A séance kept apart is asked about at the next sign-in, whichever account it is, one at a time and only
// while the séance holds nothing: kept, it is the account's unsent content and its file goes; deleted, the
// file goes; put off, it is asked about again at the next sign-in.
TEST_F(SeanceTest, ASeanceKeptApartIsAskedAboutAtTheNextSignIn) {
    enum class Answer { keep, remove, putOff };
    struct Case {
        const char* name;
        Answer answer;
    };
    const Case cases[] = {{"kept", Answer::keep}, {"deleted", Answer::remove}, {"put off", Answer::putOff}};
    // Recorded while signed in before the profile came, then signed out: kept apart, as the app does it.
    const auto recordApart = [&](Seance& seance, const QString& words) {
        // The same path as in the test before: account unknown, a recording, a sign-out before any
        // profile. Idle is waited for because the sign-out has to stop the recording first.
        seance.setAccountUnknown();
        ASSERT_TRUE(test::awaitVoid(seance.start(false)));
        audio->channel("Me")->handler(words, true, 1, 3);
        seance.setNotes(words + " notes");
        seance.setAccount(std::nullopt);
        ASSERT_TRUE(test::spinUntil([&] { return seance.state() == SeanceState(C::idle); }));
    };
    const auto apartFiles = [&] { return files().filter("apart"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeFiles();
        auto seance = make();
        recordApart(*seance, "Offline words");
        ASSERT_EQ(apartFiles().size(), 1);
        EXPECT_FALSE(seance->apartQuestion()) << "nobody is signed in to ask";

        seance.reset();
        seance = make();
        // Attached before the sign-in, so the change raised by the question is counted.
        QSignalSpy asked(seance.get(), &Seance::apartQuestionChanged);
        seance->setAccount(QStringLiteral("acc-a"));
        ASSERT_TRUE(seance->apartQuestion());
        EXPECT_EQ(asked.size(), 1);
        // A copy, because answering takes the question away while its file name is still needed.
        const Seance::Apart apart = *seance->apartQuestion();
        EXPECT_EQ(apart.file, dir.filePath(apartFiles().value(0)));
        // The time belongs to the recording; the manual clock has not moved since, so it equals
        // now, compared in whole seconds.
        EXPECT_EQ(apart.at.toSecsSinceEpoch(), clock->now().toSecsSinceEpoch());
        EXPECT_TRUE(seance->isFree()) << "nothing is handed over before the answer";

        // Keeping hands the séance to acc-a, while the other two leave the controller empty and
        // differ in whether the file stays.
        switch (c.answer) {
        case Answer::keep:
            ASSERT_TRUE(seance->keepApart(apart.file));
            break;
        case Answer::remove:
            seance->deleteApart(apart.file);
            break;
        case Answer::putOff:
            seance->putOffApart(apart.file);
            break;
        }
        EXPECT_FALSE(seance->apartQuestion());
        EXPECT_EQ(apartFiles().size(), c.answer == Answer::putOff ? 1 : 0);
        if (c.answer == Answer::keep) {
            EXPECT_TRUE(seance->hasUnsent());
            EXPECT_EQ(texts(*seance), QStringList{"Offline words"});
            EXPECT_EQ(seance->owner(), "acc-a");
            EXPECT_EQ(SeanceSnapshot::load(path())->account, "acc-a") << "written before its file went";
        } else {
            EXPECT_TRUE(seance->isFree());
        }

        // The next sign-in: another account is asked only about what was put off, and has nothing of the
        // kept one; the account that kept it finds it as its own waiting séance.
        seance->setAccount(std::nullopt);
        seance->setAccount(QStringLiteral("acc-b"));
        // A question put off is not tied to the account that put it off: acc-b is asked as well,
        // and the séance stays out of the controller meanwhile.
        EXPECT_EQ(seance->apartQuestion().has_value(), c.answer == Answer::putOff);
        EXPECT_TRUE(seance->isFree());
        seance->setAccount(std::nullopt);
        seance->setAccount(QStringLiteral("acc-a"));
        // A séance once kept is unsent content of acc-a, so it comes back by itself and raises no
        // question.
        EXPECT_EQ(seance->hasUnsent(), c.answer == Answer::keep);
        EXPECT_EQ(seance->apartQuestion().has_value(), c.answer == Answer::putOff);
        // An answer to a question not asked changes nothing.
        EXPECT_FALSE(seance->keepApart(dir.filePath("seance-en-cours.apart-9.json")));
    }
}

// Several séances kept apart are asked about one after another, oldest first, and none while the account's
// own séance waits to be sent or deleted: keeping one never writes over another.
TEST_F(SeanceTest, SeancesKeptApartAreAskedAboutInTurn) {
    auto seance = make();
    for (const char* words : {"First", "Second"}) {
        // Both rounds run on one séance object: once the first recording is set apart the
        // controller is empty again, so the second start is not turned away.
        seance->setAccountUnknown();
        ASSERT_TRUE(test::awaitVoid(seance->start(false)));
        audio->channel("Me")->handler(words, true, 1, 3);
        seance->setAccount(std::nullopt);
        ASSERT_TRUE(test::spinUntil([&] { return seance->state() == SeanceState(C::idle); }));
        // A minute passes between the two, so that First is clearly the older.
        clock->advance(60000);
    }
    // The account's own waiting séance comes back first.
    seance->setAccount(QStringLiteral("acc-a"));
    ASSERT_TRUE(seance->apartQuestion());
    // Typing a note withdraws the question without answering it; the file stays, and the question
    // returns once the notes are cleared.
    seance->setNotes("Ada's own notes");
    EXPECT_FALSE(seance->apartQuestion()) << "asked over the account's own séance";
    seance->setAccount(std::nullopt);
    seance->setAccount(QStringLiteral("acc-a"));
    EXPECT_EQ(seance->notes(), "Ada's own notes");
    EXPECT_FALSE(seance->apartQuestion());
    // Clearing frees the séance, and the question comes up right then, with no further sign-in.
    seance->clear();

    ASSERT_TRUE(seance->apartQuestion());
    ASSERT_TRUE(seance->keepApart(seance->apartQuestion()->file));
    EXPECT_EQ(texts(*seance), QStringList{"First"});
    EXPECT_FALSE(seance->apartQuestion()) << "asked over the séance just kept";
    // The kept séance counts as unsent, so this start is turned away: the task completes and the
    // state stays idle.
    ASSERT_TRUE(test::awaitVoid(seance->start(false))) << "nothing starts over unsent content";
    EXPECT_TRUE(seance->state().is(C::idle));
    // Gives up the first séance, which makes room for the question about the second.
    seance->clear();
    ASSERT_TRUE(seance->apartQuestion());
    ASSERT_TRUE(seance->keepApart(seance->apartQuestion()->file));
    EXPECT_EQ(texts(*seance), QStringList{"Second"});
    // Both files are gone, and Second still had its own words after First was kept and cleared.
    EXPECT_TRUE(files().filter("apart").isEmpty());
}
