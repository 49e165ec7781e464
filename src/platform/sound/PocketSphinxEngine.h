#pragma once

#include "platform/sound/SpeechEngine.h"
#include "platform/sound/VoiceActivity.h"

#include <QString>

#include <deque>
#include <memory>
#include <variant>

typedef struct ps_decoder_s ps_decoder_t;

namespace nolvar {

// Where one language's PocketSphinx model lives.
struct PocketSphinxModel {
    QString acousticModel; // folder holding mdef
    QString languageModel; // .lm.bin or .lm
    QString dictionary;    // .dict

    friend bool operator==(const PocketSphinxModel&, const PocketSphinxModel&) = default;
};

// PocketSphinx over 16 kHz mono: speech detection cuts the audio into utterances; each utterance gives
// volatile text while it lasts and one final result when speech stops, timed by its words.
class PocketSphinxEngine : public SpeechEngine {
public:
    // Loads the model; gives the error's sentence when it cannot.
    static std::variant<std::unique_ptr<PocketSphinxEngine>, QString> load(const PocketSphinxModel& model);
    ~PocketSphinxEngine() override;

    void process(std::span<const float> samples, std::vector<SpeechResult>& results) override;
    void finish(std::vector<SpeechResult>& results) override;

    // Volatile text is refreshed after this much speech.
    static constexpr int partialEveryFrames = 30;
    // A longer utterance is cut so that a monologue still gives lines.
    static constexpr int longestUtteranceFrames = 2500;
    // Audio kept from before speech was detected, so that the first word is not clipped.
    static constexpr int prerollFrames = 25;
    // The first utterances are heard twice, until this much speech has taught the decoder the voice's
    // cepstral means.
    static constexpr int primingFrames = 500;

private:
    explicit PocketSphinxEngine(ps_decoder_t* decoder);
    void readFrame(const float* frame, std::vector<SpeechResult>& results);
    void beginUtterance();
    void feed(const qint16* samples, size_t count);
    void flush();
    void partial(std::vector<SpeechResult>& results);
    void endUtterance(std::vector<SpeechResult>& results);
    double seconds(qint64 sample) const { return double(sample) / 16000.0; }
    qint16 toInt16(float sample);

    ps_decoder_t* m_decoder;
    VoiceActivity m_activity;
    std::vector<float> m_carry;    // samples short of a whole frame
    std::deque<qint16> m_preroll;  // recent samples while no utterance runs
    std::vector<qint16> m_pending; // utterance samples not yet decoded
    qint64 m_position = 0;         // samples read so far
    qint64 m_utteranceStart = -1;  // sample where the running utterance began; -1 when none
    int m_utteranceFrames = 0;
    int m_sincePartial = 0;
    QString m_lastPartial;
    quint32 m_noise = 1;
    bool m_primed = false;
    int m_primingLeft = primingFrames;
    std::vector<qint16> m_heard; // the running utterance's samples, until primed
};

} // namespace nolvar
