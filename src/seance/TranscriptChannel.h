#pragma once

#include "seance/AudioReceiver.h"
#include "seance/SeanceAudio.h"
#include "seance/VoiceTap.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

class AnalyzerInputStream;
class SerialQueue;
class SpeechAnalyzer;
class SpeechTranscriber;

// One audio source of a séance turned into timed transcript results on this computer. Created, started,
// finished and released on the main thread. Its audio arrives and is recognised on its own queue,
// "seance.audio." followed by its label; results reach the handler on the main thread, in order.
class TranscriptChannel : public SeanceChannel {
public:
    // The recognisers a channel may use: the speech transcriber first, the dictation one where the first
    // does not speak the language. Either may be null.
    struct Transcribers {
        std::shared_ptr<SpeechTranscriber> speech;
        std::shared_ptr<SpeechTranscriber> dictation;
    };

    // contextualStrings gives the user's words when the channel starts.
    TranscriptChannel(QString label, Transcribers transcribers,
                      std::function<QStringList()> contextualStrings = {});
    ~TranscriptChannel() override;

    QString label() const override { return m_label; }
    QCoro::Task<std::optional<SeanceFailure>> start(QString locale, ResultHandler handler) override;
    QCoro::Task<> finish() override;
    std::optional<QVector<float>> snippet(double from, double to) override;
    float lastLevel() const override;

    SerialQueue& queue() { return *m_queue; }
    AudioReceiver& receiver() { return *m_receiver; }
    VoiceTap& voice() { return *m_voice; }
    bool isRunning() const { return m_analyzer != nullptr; }
    // Audio waiting for the recogniser, in its frames: grows when recognition falls behind capture.
    qsizetype pendingFrames() const;

    // The supported locale to use for the wanted one: the same BCP 47 identifier, else the first of the
    // same language; none otherwise.
    static std::optional<QString> matchLocale(const QString& wanted, const QStringList& supported);

private:
    struct Results;
    struct Choice {
        std::shared_ptr<SpeechTranscriber> transcriber;
        QString locale;
    };
    std::optional<Choice> makeTranscriber(const QString& locale, ResultHandler handler);

    QString m_label;
    Transcribers m_transcribers;
    std::function<QStringList()> m_contextualStrings;
    std::shared_ptr<VoiceTap> m_voice;
    std::shared_ptr<SpeechAnalyzer> m_analyzer;
    std::shared_ptr<AnalyzerInputStream> m_input;
    std::shared_ptr<Results> m_results;
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<AudioReceiver> m_receiver;
    // Counts finishes, so that a start resuming after one gives up.
    quint64 m_generation = 0;
};

} // namespace nolvar
