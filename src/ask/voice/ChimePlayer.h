#pragma once

#include "ask/voice/Chime.h"
#include "ask/voice/ChimeOutput.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace nolvar {

class SerialQueue;

// The app's one chime player: a playback stream behind a small reverb, started on the first play and
// stopped three seconds after the last one, so the sound device is not held between chimes. A play
// restarts the sound from its beginning. Main thread; the stream is driven from a thread of its own.
class ChimePlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int stopAfterMs = 3000;
    // How long the reverb rings on after the dry sound.
    static constexpr double tailSeconds = 1.2;

    explicit ChimePlayer(std::unique_ptr<ChimeOutput> output, QObject* parent = nullptr);
    ~ChimePlayer() override;

    static ChimePlayer& shared();

    void play(const Chime& chime);
    // Whether the stream is due to be stopped (a play came within the last three seconds).
    bool isRunning() const { return m_stop.isActive(); }
    // The sound as heard: the dry sound and its reverb tail at the chime's wet share.
    static std::shared_ptr<const PcmBuffer> mixed(const Chime& chime);

private:
    struct Core;
    void stopEngine();

    std::shared_ptr<Core> m_core;
    std::unique_ptr<SerialQueue> m_queue;
    QTimer m_stop;
};

} // namespace nolvar
