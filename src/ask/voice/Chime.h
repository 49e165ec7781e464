#pragma once

#include "platform/PcmBuffer.h"

#include <QList>
#include <QString>

#include <memory>

namespace nolvar {

// A short sound made of a few decaying sine tones, synthesised once per name and played through the app's
// one chime player. Chimes are silent while the device setting settings::chimeMuted is true.
struct Chime {
    struct Tone {
        double frequency = 0; // Hz
        double start = 0;     // s from the start of the sound
        double decay = 0;     // 1/s, the rate of the exponential fade
        double amplitude = 0;
        double overtone = 0; // level of the second harmonic relative to the fundamental

        friend bool operator==(const Tone&, const Tone&) = default;
    };

    QString name;
    QList<Tone> tones;
    float wet = 0; // the reverb's wet share while it plays, in percent
    double gain = 0;

    static constexpr double sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int frames = 39690; // 0.9 s
    static constexpr double attack = 0.004;

    // The two rising notes dictation plays before it listens.
    static const Chime& listening();

    // The dry sound, 44.1 kHz stereo, from the cache or synthesised on first use (main thread).
    static std::shared_ptr<const PcmBuffer> sound(const Chime& chime);
    // One sample of the dry sound at time t, before it is stored as a float.
    double sample(double t) const;
    // Plays the chime from its start, unless chimes are muted; every failure is silent. Main thread.
    static void play(const Chime& chime);

    friend bool operator==(const Chime&, const Chime&) = default;
};

} // namespace nolvar
