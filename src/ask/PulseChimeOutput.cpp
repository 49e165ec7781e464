/*
 * Plays chime samples through PulseAudio's simple API, on one stream that is either open or null.
 * A failed write closes the stream, so isOpen() turns false and later writes return false until
 * open() is called again.
 */
#include "ask/ChimeOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace nolvar {

namespace {

class PulseChimeOutput : public ChimeOutput {
public:
    ~PulseChimeOutput() override { close(); }

    bool open(AudioFormat format) override {
        // An earlier stream is freed first, or its handle would be lost when m_stream is
        // overwritten.
        close();
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = uint32_t(format.sampleRate);
        spec.channels = uint8_t(format.channels);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "Nolvar", PA_STREAM_PLAYBACK, nullptr, "Chime", &spec, nullptr,
                                 nullptr, &error);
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
        // The length is in bytes, not samples: 480 floats are 1920 bytes.
        if (pa_simple_write(m_stream, samples.data(), samples.size_bytes(), nullptr) < 0) {
            close();
            return false;
        }
        return true;
    }

    void close() override {
        // The member is cleared as the handle is taken, so a second close(), such as the
        // destructor's, does nothing.
        if (m_stream)
            pa_simple_free(std::exchange(m_stream, nullptr));
    }

private:
    pa_simple* m_stream = nullptr;
};

} // namespace

std::unique_ptr<ChimeOutput> ChimeOutput::pulse() {
    return std::make_unique<PulseChimeOutput>();
}

} // namespace nolvar
