/*
 * Plays samples through PulseAudio's simple blocking API and tells OwnSound for how long they will
 * be heard. A null stream pointer means closed: a failed open leaves it null and a failed write
 * resets it, so the caller sees isOpen() turn false and can open again. There is no lock, so calls
 * must come one at a time.
 */
#include "ask/voice/ChimeOutput.h"

#include "platform/OwnSound.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace nolvar {

namespace {

class PulseChimeOutput : public ChimeOutput {
public:
    ~PulseChimeOutput() override { close(); }

    bool open(AudioFormat format) override {
        // Frees an earlier stream, which the assignment below would otherwise leak.
        close();
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = uint32_t(format.sampleRate);
        spec.channels = uint8_t(format.channels);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "Nolvar", PA_STREAM_PLAYBACK, nullptr, "Chime", &spec, nullptr,
                                 nullptr, &error);
        m_format = format;
        return m_stream != nullptr;
    }

    bool isOpen() const override { return m_stream != nullptr; }

    void drop() override {
        if (m_stream)
            pa_simple_flush(m_stream, nullptr);
    }

    bool write(std::span<const float> samples) override {
        if (!m_stream)
            return false;
        // Taken before the write, which can block while its first samples are already being
        // played.
        const double from = OwnSound::now();
        if (pa_simple_write(m_stream, samples.data(), samples.size_bytes(), nullptr) < 0) {
            close();
            return false;
        }
        // A call's capture of this computer's sound leaves the chime out until its last sample is heard;
        // without the server's word, that is within its default two seconds of buffer.
        const pa_usec_t latency = pa_simple_get_latency(m_stream, nullptr);
        // A latency of 150000 microseconds gives 0.15 s. Without one, 4096 stereo samples at 48
        // kHz give 2048 / 48000 + 2, about 2.04 s.
        const double ahead = latency != pa_usec_t(-1)
                                 ? double(latency) / 1e6
                                 : double(samples.size()) / m_format.channels / m_format.sampleRate + 2;
        OwnSound::shared().playing(from, OwnSound::now() + ahead);
        return true;
    }

    void close() override {
        // The pointer is cleared as it is freed, so closing twice is harmless.
        if (m_stream)
            pa_simple_free(std::exchange(m_stream, nullptr));
    }

private:
    pa_simple* m_stream = nullptr;
    AudioFormat m_format;
};

} // namespace

std::unique_ptr<ChimeOutput> ChimeOutput::pulse() {
    return std::make_unique<PulseChimeOutput>();
}

} // namespace nolvar
