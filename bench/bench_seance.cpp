// The séance's audio path under load: recognition speed of two channels at once on a 60-second call,
// the cost of a voiceprint, and memory over a long séance fed from files at full speed; and first the time
// and peak memory of realigning the notes' stamps after a paste of 50,000 lines (`--paste` runs only that;
// NOLVAR_BENCH_PASTE_LINES sets the pasted lines).
// Needs espeak-ng, sox and pocketsphinx-en-us. NOLVAR_BENCH_SEANCE_MINUTES sets the audio minutes of the
// memory run (10 by default). Run it under `taskset -c 0,1` to measure on two cores.
#include "platform/sound/AudioConverter.h"
#include "platform/sound/ClassicSpeakerEmbedder.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/SerialQueue.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/WavFileBackend.h"
#include "seance/CaptureSources.h"
#include "seance/NoteMarks.h"
#include "seance/TranscriptChannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace nolvar;

namespace {

const QStringList sentences = {
    "can you tell me where the train station is",
    "we need more time to finish the project before the end of the month",
    "please write down your name and phone number",
    "the price of the new car is too high for us",
    "we will meet the new team next week",
    "i will call you tomorrow about the new house",
    "let us talk about the sales numbers for this year",
    "the company will open a new office in london next year",
};

bool run(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// About a minute of one voice: the sentences again and again with pauses, at 48 kHz stereo.
QString makeRecording(const QTemporaryDir& dir, const QString& name, const QString& voice, double seconds) {
    const QString pause = dir.filePath(name + "-pause.wav");
    run("sox", {"-D", "-n", "-r", "22050", "-c", "1", "-b", "16", pause, "trim", "0", "0.8"});
    QStringList parts;
    double total = 0;
    for (int i = 0; total < seconds; ++i) {
        const QString part = dir.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        if (!run("espeak-ng", {"-v", voice, "-s", "130", "-w", part, sentences[i % sentences.size()]}))
            return {};
        const auto audio = WavFile::read(part);
        total += 0.8 + double(audio->frameLength()) / audio->format.sampleRate;
        parts << part << pause;
    }
    const QString joined = dir.filePath(name + "-joined.wav");
    const QString out = dir.filePath(name + ".wav");
    if (!run("sox", QStringList{"-D"} + parts + QStringList{joined}) ||
        !run("sox", {"-D", joined, "-r", "48000", "-c", "2", "-b", "16", out, "trim", "0",
                     QString::number(seconds)}))
        return {};
    return out;
}

template <typename T> T wait(QCoro::Task<T> task) {
    std::optional<T> result;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> { result.emplace(co_await std::move(t)); };
    auto running = runner(std::move(task));
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return *result;
}

void wait(QCoro::Task<> task) {
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
    };
    auto running = runner(std::move(task));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// The processor time the channel's queue has used so far, read on that queue.
double queueSeconds(SerialQueue& queue) {
    std::optional<double> seconds;
    queue.async([&] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        seconds = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    });
    while (!seconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return *seconds;
}

double rssMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The highest resident memory since the last reset, in megabytes; resetting starts it again from now.
double peakMegabytes(bool reset) {
    if (reset) {
        std::ofstream("/proc/self/clear_refs") << "5";
        return 0;
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Meeting notes of a given number of lines: a blank line after every fifth, some lines said twice.
QString noteText(int count, const QString& word) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(i % 6 == 5   ? QString()
                     : i % 7 == 3 ? QStringLiteral("- follow up")
                                  : QStringLiteral("%1 %2: %3").arg(word).arg(i).arg(sentences[i % 8]));
    return lines.join('\n');
}

// Realigns the stamps of the notes after pastes of many lines, each in a usual shape and one in the worst,
// and after a key typed into as many lines.
void pasteIntoNotes(int count) {
    const QString many = noteText(count, "pasted");
    const QString edited = QString(many).replace(QStringLiteral(": we"), QStringLiteral(": they"));
    QStringList shuffled = NoteMarks::lines(many);
    std::reverse(shuffled.begin(), shuffled.end());
    const QString few = noteText(200, "typed");
    const qsizetype middle = few.indexOf(QStringLiteral("typed 100")) + 3;
    const struct {
        const char* name;
        QString from;
        QString to;
    } pastes[] = {
        {"into 200 lines, inside a line", few, few.left(middle) + many + few.mid(middle)},
        {"over all of as many other lines", noteText(count, "typed"), many},
        {"over all of the same lines, a quarter of them changed", many, edited},
        {"over all of the same lines in the reverse order", many, shuffled.join('\n')},
        {"then a key typed in their middle", many,
         many.left(many.size() / 2) + "x" + many.mid(many.size() / 2)},
    };
    for (const auto& paste : pastes) {
        const QList<NoteMarks::Stamp> stamps(NoteMarks::lines(paste.from).size(), NoteMarks::Stamp{12.0});
        // Memory freed by the case before goes back to the system, so that this one's peak is its own.
        malloc_trim(0);
        const double before = rssMegabytes();
        peakMegabytes(true);
        QElapsedTimer clock;
        clock.start();
        const auto marks = NoteMarks::realign(stamps, paste.from, paste.to, 60.0);
        const qint64 ms = clock.elapsed();
        std::printf("paste of %d lines %s: %lld ms, peak %.1f MB over %.1f MB (%lld marks)\n", count,
                    paste.name, qlonglong(ms), std::max(0.0, peakMegabytes(false) - before), before,
                    qlonglong(marks.size()));
    }
}

TranscriptChannel::Transcribers pocketSphinx() {
    return {std::make_shared<PocketSphinxTranscriber>(QStringList{"/usr/share/pocketsphinx/model"}), nullptr};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int pasted = qEnvironmentVariableIsSet("NOLVAR_BENCH_PASTE_LINES")
                           ? qEnvironmentVariableIntValue("NOLVAR_BENCH_PASTE_LINES")
                           : 50000;
    pasteIntoNotes(pasted);
    if (app.arguments().contains(QStringLiteral("--paste")))
        return 0;
    QTemporaryDir dir;
    const double callSeconds = 60;
    const QString me = makeRecording(dir, "me", "en-us+robosoft2", callSeconds);
    const QString them = makeRecording(dir, "them", "en-us+f5", callSeconds);
    if (me.isEmpty() || them.isEmpty()) {
        std::fprintf(stderr, "espeak-ng and sox are needed to make the recordings\n");
        return 1;
    }

    // 1. Two channels at once on a 60-second call, fed as fast as the files can be read.
    double rtf = 0;
    {
        WavFileBackend::Options files;
        files.microphone = me;
        files.audio = them;
        auto backend = std::make_shared<WavFileBackend>(files);
        TranscriptChannel mic("Me", pocketSphinx()), system("Them", pocketSphinx());
        int lines = 0;
        auto count = [&](const QString& text, bool isFinal, double, double) {
            lines += isFinal && !text.isEmpty();
        };
        if (wait(mic.start("en-GB", count)) || wait(system.start("en-GB", count))) {
            std::fprintf(stderr, "no English speech model (pocketsphinx-en-us)\n");
            return 1;
        }
        CallCapture capture(backend, {});
        const double micBefore = queueSeconds(mic.queue());
        const double systemBefore = queueSeconds(system.queue());
        QElapsedTimer clock;
        clock.start();
        wait(capture.start(&mic, &system));
        const qint64 expected = qint64(callSeconds * 16000) - 4000;
        while (mic.voice().written() < expected || system.voice().written() < expected)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        wait(capture.stop());
        wait(mic.finish());
        wait(system.finish());
        // Processing time is each channel's own processor time (conversion, speech detection, decoding): the
        // wall clock also counts waiting for a processor that other programs hold.
        const double micSeconds = queueSeconds(mic.queue()) - micBefore;
        const double systemSeconds = queueSeconds(system.queue()) - systemBefore;
        rtf = std::max(micSeconds, systemSeconds) / callSeconds;
        std::printf(
            "call of %.0f s on two channels: %.2f s on the clock; processor %.2f s (Me), %.2f s (Them); "
            "%d lines\n",
            callSeconds, clock.elapsed() / 1000.0, micSeconds, systemSeconds, lines);
    }

    // 2. Voiceprints of 3-second stretches.
    double printMs = 0;
    {
        const auto audio = WavFile::read(me);
        auto converter = AudioConverter::make(audio->format, speechFormat);
        std::vector<float> speech;
        converter->convert(audio->samples, speech);
        ClassicSpeakerEmbedder embedder;
        const size_t stretch = 3 * 16000;
        double seconds = 0;
        timespec begin{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin);
        for (int round = 0; round < 5; ++round)
            for (size_t at = 0; at + stretch <= speech.size(); at += stretch) {
                embedder.embed(std::span<const float>(speech.data() + at, stretch));
                seconds += 3;
            }
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        printMs =
            (double(end.tv_sec - begin.tv_sec) * 1e3 + double(end.tv_nsec - begin.tv_nsec) / 1e6) / seconds;
    }

    // 3. Memory over a long séance: the call looped on both channels, with the recogniser kept busy but
    // never more than ten seconds behind, so that what grows is what the séance keeps.
    double growthPerHour = 0;
    {
        const double minutes = qEnvironmentVariableIsSet("NOLVAR_BENCH_SEANCE_MINUTES")
                                   ? qEnvironmentVariable("NOLVAR_BENCH_SEANCE_MINUTES").toDouble()
                                   : 10;
        const auto meAudio = WavFile::read(me);
        const auto themAudio = WavFile::read(them);
        TranscriptChannel mic("Me", pocketSphinx()), system("Them", pocketSphinx());
        int lines = 0;
        auto count = [&](const QString& text, bool isFinal, double, double) {
            lines += isFinal && !text.isEmpty();
        };
        wait(mic.start("en-GB", count));
        wait(system.start("en-GB", count));
        const qsizetype chunk = 4800;
        const qsizetype most = 10 * 16000;
        double time = 0;
        const double warmUp = std::min(2.0, minutes / 4) * 60;
        std::optional<double> rssAtWarmUp;
        double warmUpTime = 0;
        const int rounds = int(minutes * 60 / callSeconds);
        for (int round = 0; round < rounds; ++round) {
            for (qsizetype at = 0; at + chunk <= meAudio->frameLength(); at += chunk) {
                for (auto [channel, audio] : {std::pair(&mic, &*meAudio), std::pair(&system, &*themAudio)}) {
                    auto samples = std::make_shared<std::vector<float>>(
                        audio->samples.begin() + at * 2, audio->samples.begin() + (at + chunk) * 2);
                    AudioReceiver* receiver = &channel->receiver();
                    channel->queue().async([receiver, samples, time] {
                        receiver->didOutputSampleBuffer(SampleBuffer{{48000, 2}, *samples, time, 0.1});
                    });
                }
                time += 0.1;
                while (mic.pendingFrames() > most || system.pendingFrames() > most ||
                       mic.queue().pending() > 100 || system.queue().pending() > 100)
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
                QCoreApplication::processEvents();
                if (!rssAtWarmUp && time >= warmUp) {
                    rssAtWarmUp = rssMegabytes();
                    warmUpTime = time;
                }
            }
        }
        wait(mic.finish());
        wait(system.finish());
        const double rssAtEnd = rssMegabytes();
        const double hours = (time - warmUpTime) / 3600;
        growthPerHour = hours > 0 && rssAtWarmUp ? (rssAtEnd - *rssAtWarmUp) / hours : 0;
        std::printf(
            "memory run: %.1f min of audio per channel, %d lines, RSS %.1f MB after %.0f s, %.1f MB at the "
            "end\n",
            time / 60, lines, rssAtWarmUp.value_or(0), warmUpTime, rssAtEnd);
    }

    std::printf("rtf_per_channel: %.3f\n", rtf);
    std::printf("voiceprint_ms_per_audio_second: %.3f\n", printMs);
    std::printf("rss_growth_mb_per_hour: %.2f\n", growthPerHour);
    return 0;
}
