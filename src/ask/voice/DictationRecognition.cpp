/*
 * Decodes one attempt's audio into a growing text. The first feed() loads the engine and the
 * converter through ready(); each later buffer is converted, decoded and folded by take() into
 * finished utterances plus one partial. m_done limits the final report to one, sent by either
 * fail() or finish(), and m_failed keeps a model that would not load from being tried again.
 */
#include "ask/voice/DictationRecognition.h"

namespace nolvar {

DictationRecognition::DictationRecognition(std::shared_ptr<const SpeechTranscriber> transcriber,
                                           QString locale, QStringList contextualStrings, AudioFormat input,
                                           Report report)
    : m_transcriber(std::move(transcriber)), m_locale(std::move(locale)),
      m_contextualStrings(std::move(contextualStrings)), m_input(input), m_report(std::move(report)) {}

// Blank entries are skipped because callers append the partial even when it is empty. The parts "
// hello there ", "" and "how are you" give "Hello there how are you".
QString DictationRecognition::format(const QStringList& utterances) {
    QStringList parts;
    for (const QString& u : utterances)
        if (!u.trimmed().isEmpty())
            parts << u.trimmed();
    QString text = parts.join(QLatin1Char(' '));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool DictationRecognition::ready() {
    if (m_engine)
        return true;
    if (m_failed)
        return false;
    // The model loads here, on the recognition thread, ahead of the first buffer.
    auto made = m_transcriber->makeEngine(m_locale, m_contextualStrings);
    auto* engine = std::get_if<std::unique_ptr<SpeechEngine>>(&made);
    m_converter = AudioConverter::make(m_input, speechFormat);
    if (!engine || !*engine || !m_converter) {
        fail();
        return false;
    }
    m_engine = std::move(*engine);
    return true;
}

void DictationRecognition::fail() {
    m_failed = true;
    if (!m_done) {
        m_done = true;
        // An error ends the wait for the final words and keeps what was heard.
        m_report(format(m_finished + QStringList{m_partial}), true);
    }
}

void DictationRecognition::take(std::vector<SpeechResult>& results) {
    if (results.empty())
        return;
    for (const SpeechResult& r : results) {
        if (r.isFinal) {
            // The final text replaces the partial it grew from; without the clear, the same words
            // would show twice.
            m_finished << r.text;
            m_partial.clear();
        } else {
            m_partial = r.text;
        }
    }
    results.clear();
    m_report(format(m_finished + QStringList{m_partial}), false);
}

void DictationRecognition::feed(const PcmBuffer& buffer) {
    if (m_dropped || m_done || !ready())
        return;
    m_converted.clear();
    if (buffer.format != m_input || !m_converter->convert(buffer.view(), m_converted)) {
        fail();
        return;
    }
    std::vector<SpeechResult> results;
    m_engine->process(m_converted, results);
    take(results);
}

void DictationRecognition::finish() {
    if (m_dropped || m_done)
        return;
    // When no buffer ever arrived there is no engine, but the final report below still goes out
    // and ends the owner's wait.
    if (m_engine) {
        std::vector<SpeechResult> results;
        m_engine->finish(results);
        take(results);
        m_engine.reset();
    }
    m_done = true;
    m_report(format(m_finished + QStringList{m_partial}), true);
}

} // namespace nolvar
