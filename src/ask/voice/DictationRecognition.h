#pragma once

#include "platform/AudioConverter.h"
#include "platform/PcmBuffer.h"
#include "platform/SpeechEngine.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace nolvar {

// The recogniser of one dictation attempt, used on the dictation's recognition thread only: converts the
// microphone's buffers to the speech format, decodes them, and reports the whole text heard so far (the
// finished utterances and the one still being heard) after each change, then once more as final.
class DictationRecognition {
public:
    // text, final; a failure to load the model or to convert reports a final result at once.
    using Report = std::function<void(const QString& text, bool final)>;

    DictationRecognition(std::shared_ptr<const SpeechTranscriber> transcriber, QString locale,
                         QStringList contextualStrings, AudioFormat input, Report report);

    void feed(const PcmBuffer& buffer);
    // The audio has ended: what is still being heard becomes final.
    void finish();
    // From any thread: the attempt is over; work still queued is skipped and nothing more is reported.
    void drop() { m_dropped = true; }

    // The words joined, with a capital first letter.
    static QString format(const QStringList& utterances);

private:
    bool ready();
    void take(std::vector<SpeechResult>& results);
    void fail();

    std::shared_ptr<const SpeechTranscriber> m_transcriber;
    QString m_locale;
    QStringList m_contextualStrings;
    AudioFormat m_input;
    Report m_report;
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<AudioConverter> m_converter;
    std::vector<float> m_converted;
    QStringList m_finished;
    QString m_partial;
    std::atomic<bool> m_dropped = false;
    bool m_failed = false;
    bool m_done = false;
};

} // namespace nolvar
