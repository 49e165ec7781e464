#include "platform/sound/PocketSphinxEngine.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace nolvar {

namespace {

std::mutex& loadLock() {
    static std::mutex lock;
    return lock;
}

// Silence markers, fillers and alternative pronunciations are not words of the text.
QString spokenWord(const char* word) {
    QString text = QString::fromUtf8(word);
    if (text.isEmpty() || text.startsWith(u'<') || text.startsWith(u'['))
        return {};
    const qsizetype paren = text.indexOf(u'(');
    if (paren > 0)
        text.truncate(paren);
    return text;
}

} // namespace

std::variant<std::unique_ptr<PocketSphinxEngine>, QString>
PocketSphinxEngine::load(const PocketSphinxModel& model) {
    const QByteArray hmm = model.acousticModel.toLocal8Bit();
    const QByteArray lm = model.languageModel.toLocal8Bit();
    const QByteArray dict = model.dictionary.toLocal8Bit();
    std::lock_guard guard(loadLock());
    err_set_logfp(nullptr);
    // Speech detection is ours (so that word times stay on the audio's timeline); the search is narrowed
    // so that two decoders keep up with live audio on a small machine.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                    dict.constData(), "-remove_silence", "no", "-samprate", "16000", "-maxhmmpf", "3000",
                    "-pl_window", "10", "-fwdflat", "no", "-bestpath", "no", nullptr);
    if (!config)
        return QStringLiteral("The speech model in %1 cannot be read.").arg(model.acousticModel);
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder)
        return QStringLiteral("The speech model in %1 cannot be loaded.").arg(model.acousticModel);
    return std::unique_ptr<PocketSphinxEngine>(new PocketSphinxEngine(decoder));
}

PocketSphinxEngine::PocketSphinxEngine(ps_decoder_t* decoder) : m_decoder(decoder) {}

qint16 PocketSphinxEngine::toInt16(float sample) {
    // A least significant bit of noise: digital silence has no spectrum, and the decoder's features of it
    // are meaningless. The noise repeats from run to run, so that the same audio gives the same text.
    auto uniform = [this] {
        m_noise = m_noise * 1664525u + 1013904223u;
        return float(m_noise >> 8) / float(1u << 24) - 0.5f;
    };
    const float dither = uniform() + uniform();
    return qint16(std::clamp(std::lround(sample * 32767.0f + dither), -32768L, 32767L));
}

PocketSphinxEngine::~PocketSphinxEngine() {
    if (m_utteranceStart >= 0)
        ps_end_utt(m_decoder);
    ps_free(m_decoder);
}

void PocketSphinxEngine::process(std::span<const float> samples, std::vector<SpeechResult>& results) {
    size_t offset = 0;
    if (!m_carry.empty()) {
        const size_t need = std::min(size_t(VoiceActivity::frameSamples) - m_carry.size(), samples.size());
        m_carry.insert(m_carry.end(), samples.begin(), samples.begin() + qsizetype(need));
        offset = need;
        if (m_carry.size() < size_t(VoiceActivity::frameSamples))
            return;
        readFrame(m_carry.data(), results);
        m_carry.clear();
    }
    while (samples.size() - offset >= size_t(VoiceActivity::frameSamples)) {
        readFrame(samples.data() + offset, results);
        offset += VoiceActivity::frameSamples;
    }
    m_carry.assign(samples.begin() + qsizetype(offset), samples.end());
}

void PocketSphinxEngine::readFrame(const float* frame, std::vector<SpeechResult>& results) {
    const auto change = m_activity.push(std::span<const float>(frame, VoiceActivity::frameSamples));
    if (m_utteranceStart < 0) {
        for (int i = 0; i < VoiceActivity::frameSamples; ++i)
            m_preroll.push_back(toInt16(frame[i]));
        const size_t keep = size_t(prerollFrames + VoiceActivity::onsetWindow) * VoiceActivity::frameSamples;
        while (m_preroll.size() > keep)
            m_preroll.pop_front();
        m_position += VoiceActivity::frameSamples;
        if (change == VoiceActivity::Change::began)
            beginUtterance();
        return;
    }
    for (int i = 0; i < VoiceActivity::frameSamples; ++i)
        m_pending.push_back(toInt16(frame[i]));
    m_position += VoiceActivity::frameSamples;
    ++m_utteranceFrames;
    if (change == VoiceActivity::Change::ended) {
        endUtterance(results);
        return;
    }
    if (m_utteranceFrames >= longestUtteranceFrames) {
        endUtterance(results);
        beginUtterance();
        return;
    }
    if (++m_sincePartial >= partialEveryFrames)
        partial(results);
}

void PocketSphinxEngine::beginUtterance() {
    m_utteranceStart = m_position - qint64(m_preroll.size());
    m_utteranceFrames = int(m_preroll.size() / VoiceActivity::frameSamples);
    m_sincePartial = 0;
    m_lastPartial.clear();
    // A new stream restarts the decoder's frame count, so that word frames count from this utterance.
    ps_start_stream(m_decoder);
    ps_start_utt(m_decoder);
    m_pending.assign(m_preroll.begin(), m_preroll.end());
    m_preroll.clear();
}

void PocketSphinxEngine::flush() {
    if (!m_primed)
        m_heard.insert(m_heard.end(), m_pending.begin(), m_pending.end());
    if (!m_pending.empty())
        ps_process_raw(m_decoder, m_pending.data(), m_pending.size(), FALSE, FALSE);
    m_pending.clear();
}

void PocketSphinxEngine::partial(std::vector<SpeechResult>& results) {
    m_sincePartial = 0;
    flush();
    const char* hyp = ps_get_hyp(m_decoder, nullptr);
    const QString text = hyp ? QString::fromUtf8(hyp).simplified() : QString();
    if (text.isEmpty() || text == m_lastPartial)
        return;
    m_lastPartial = text;
    results.push_back({text, false, seconds(m_utteranceStart), seconds(m_position)});
}

void PocketSphinxEngine::endUtterance(std::vector<SpeechResult>& results) {
    flush();
    ps_end_utt(m_decoder);
    if (!m_primed) {
        // The decoder's cepstral means follow the speech only from one utterance to the next, so the first
        // utterance was heard through the model's own means, not this voice's and microphone's. Now that they
        // are learnt from it, hear it again.
        m_primingLeft -= m_utteranceFrames;
        m_primed = m_primingLeft <= 0;
        ps_start_stream(m_decoder);
        ps_start_utt(m_decoder);
        ps_process_raw(m_decoder, m_heard.data(), m_heard.size(), FALSE, FALSE);
        ps_end_utt(m_decoder);
        m_heard.clear();
    }
    QStringList words;
    int first = -1;
    int last = -1;
    for (ps_seg_t* seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
        const QString word = spokenWord(ps_seg_word(seg));
        if (word.isEmpty())
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(seg, &startFrame, &endFrame);
        if (first < 0)
            first = startFrame;
        last = endFrame;
        words.push_back(word);
    }
    const double origin = seconds(m_utteranceStart);
    const bool shown = !m_lastPartial.isEmpty();
    m_utteranceStart = -1;
    m_lastPartial.clear();
    if (words.isEmpty()) {
        // A volatile text was shown for this stretch: the empty final takes it away.
        if (shown)
            results.push_back({QString(), true, origin, seconds(m_position)});
        return;
    }
    // PocketSphinx counts 100 frames a second from the utterance's first sample.
    const double start = origin + first / 100.0;
    const double end = std::min(origin + (last + 1) / 100.0, seconds(m_position));
    results.push_back({words.join(u' '), true, start, std::max(end, start)});
}

void PocketSphinxEngine::finish(std::vector<SpeechResult>& results) {
    m_carry.clear();
    if (m_utteranceStart >= 0)
        endUtterance(results);
    m_preroll.clear();
    m_heard.clear();
}

} // namespace nolvar
