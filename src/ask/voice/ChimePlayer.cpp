/*
 * Mixes a chime with its reverb on the caller's thread, then writes the result to the output from
 * a serial queue. Once the player is built, opening, writing and closing all run on that queue in
 * the order they were posted, so the output needs no lock. The core is shared with each queued
 * task and stays alive until the last one has run. The generation counter is how the main thread
 * interrupts a write loop that is already running.
 */
#include "ask/voice/ChimePlayer.h"

#include "ask/voice/Reverb.h"
#include "client/Settings.h"
#include "platform/sound/SerialQueue.h"

#include <QCoreApplication>

namespace nolvar {

struct ChimePlayer::Core {
    std::unique_ptr<ChimeOutput> output;
    // Bumped by every play and stop; a write of an older generation stops early.
    std::atomic<quint64> generation = 0;
};

ChimePlayer::ChimePlayer(std::unique_ptr<ChimeOutput> output, QObject* parent)
    : QObject(parent), m_core(std::make_shared<Core>()),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("ask.chime"))) {
    m_core->output = std::move(output);
    m_stop.setSingleShot(true);
    m_stop.setInterval(stopAfterMs);
    m_stop.setTimerType(Qt::PreciseTimer);
    connect(&m_stop, &QTimer::timeout, this, &ChimePlayer::stopEngine);
}

ChimePlayer::~ChimePlayer() {
    // Bumping first makes a loop that is still writing return at its next slice, so the reset
    // below does not wait for the rest of the sound.
    ++m_core->generation;
    m_queue->async([core = m_core] { core->output->close(); });
    // The queue runs what it holds before its thread ends.
    m_queue.reset();
}

ChimePlayer& ChimePlayer::shared() {
    static ChimePlayer* player = [] {
        auto* made = new ChimePlayer(ChimeOutput::pulse(), QCoreApplication::instance());
        return made;
    }();
    return *player;
}

std::shared_ptr<const PcmBuffer> ChimePlayer::mixed(const Chime& chime) {
    static QHash<QString, std::shared_ptr<const PcmBuffer>> cache;
    // The wet share is part of the key, so one sound at two shares is mixed and kept twice. The
    // cache has no lock and relies on main-thread calls.
    const QString key = chime.name + QLatin1Char('@') + QString::number(double(chime.wet));
    if (auto found = cache.value(key))
        return found;
    const std::shared_ptr<const PcmBuffer> dry = Chime::sound(chime);
    if (!dry)
        return nullptr;
    std::vector<float> input = dry->samples;
    // The reverb returns as many samples as it is given, so silence is appended for the tail to
    // ring out in.
    input.resize(input.size() + size_t(tailSeconds * Chime::sampleRate) * Chime::channels, 0.f);
    Reverb reverb(Chime::sampleRate);
    const std::vector<float> wet = reverb.wet(input);
    // A wet value of 25 gives 0.75 of the dry sample plus 0.25 of the wet one.
    const float share = std::clamp(chime.wet, 0.f, 100.f) / 100.f;
    std::vector<float> out(input.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = input[i] * (1 - share) + wet[i] * share;
    auto made =
        std::make_shared<const PcmBuffer>(AudioFormat{Chime::sampleRate, Chime::channels}, std::move(out));
    cache.insert(key, made);
    return made;
}

void ChimePlayer::play(const Chime& chime) {
    if (settings::chimeMuted.read())
        return;
    const std::shared_ptr<const PcmBuffer> sound = mixed(chime);
    if (!sound)
        return;
    const quint64 generation = ++m_core->generation;
    m_queue->async([core = m_core, sound, generation] {
        ChimeOutput& output = *core->output;
        // A stream that cannot start leaves this play silent; the next play tries again.
        if (!output.isOpen() && !output.open(sound->format))
            return;
        // Throws away what an earlier play left buffered, so the new sound does not queue up
        // behind it.
        output.drop();
        constexpr size_t slice = 2048 * Chime::channels;
        for (size_t at = 0; at < sound->samples.size(); at += slice) {
            if (core->generation != generation)
                return;
            const size_t count = std::min(slice, sound->samples.size() - at);
            if (!output.write(std::span<const float>(sound->samples).subspan(at, count)))
                return;
        }
    });
    // Starting a running timer restarts it: plays at 0 s and 2 s stop the stream at 5 s.
    m_stop.start();
}

void ChimePlayer::stopEngine() {
    ++m_core->generation;
    m_queue->async([core = m_core] { core->output->close(); });
}

} // namespace nolvar

#include "moc_ChimePlayer.cpp"
