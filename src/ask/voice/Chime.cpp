/*
 * Sums decaying sine tones into a stereo buffer, caches it by the chime's name and leaves playback
 * to the shared player.
 */
#include "ask/voice/Chime.h"

#include "ask/voice/ChimePlayer.h"

#include <QHash>

#include <cmath>

namespace nolvar {

const Chime& Chime::listening() {
    static const Chime chime{QStringLiteral("listening"),
                             {Tone{587.33, 0, 16, 0.9, 0.14}, Tone{783.99, 0.075, 16, 1.0, 0.14}},
                             26,
                             0.18};
    return chime;
}

double Chime::sample(double t) const {
    double sum = 0;
    for (const Tone& tone : tones) {
        const double d = t - tone.start;
        // A tone adds nothing before its start: the second of listening() joins at 0.075 s.
        if (d < 0)
            continue;
        // The level climbs linearly over the attack, half of it at 0.002 s, so a tone does not
        // begin with a click.
        sum += (std::sin(2 * M_PI * tone.frequency * d) +
                tone.overtone * std::sin(4 * M_PI * tone.frequency * d)) *
               std::min(1.0, d / attack) * std::exp(-tone.decay * d) * tone.amplitude * gain;
    }
    return sum;
}

std::shared_ptr<const PcmBuffer> Chime::sound(const Chime& chime) {
    // Keyed by name alone, so chimes with different tones need different names. Nothing locks it,
    // which is why callers stay on one thread.
    static QHash<QString, std::shared_ptr<const PcmBuffer>> cache;
    if (auto found = cache.value(chime.name))
        return found;
    std::vector<float> samples(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float value = float(chime.sample(double(i) / sampleRate));
        samples[size_t(i) * channels] = value;
        samples[size_t(i) * channels + 1] = value;
    }
    auto made = std::make_shared<const PcmBuffer>(AudioFormat{sampleRate, channels}, std::move(samples));
    cache.insert(chime.name, made);
    return made;
}

void Chime::play(const Chime& chime) {
    ChimePlayer::shared().play(chime);
}

} // namespace nolvar
