#pragma once

#include "ask/voice/DictationState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

class AudioBackend;
class AudioInput;
class DictationRecognition;
class SerialQueue;
class SpeechTranscriber;
struct PcmBuffer;

// Push-to-talk dictation: the owner starts it, the user speaks, the owner stops it. The words heard so far
// show in `transcript` as they are recognised; stop() waits for the final words (at most 1.5 s) and gives
// them. Listens to the default microphone; recognises on a thread of its own. Main thread.
//
// Linux asks no permission for speech or the microphone: a missing, monitor-only or refusing microphone
// refuses the attempt with "The microphone couldn't open.".
class Dictation : public QObject {
    Q_OBJECT
public:
    using State = DictationState;

    struct Dependencies {
        std::shared_ptr<AudioBackend> audio;                  // the sound server when none
        std::shared_ptr<const SpeechTranscriber> transcriber; // this computer's PocketSphinx models when none
        std::function<QStringList()> preferredLanguages;      // the system's UI languages when none
        std::function<QStringList()> vocabulary;              // words the user expects; none when none
        std::function<void()> chime;                          // the "listening" chime when none
    };

    static constexpr int tapFrames = 1024;
    static constexpr int settleMs = 1500;
    static constexpr int chimePauseMs = 220;
    static constexpr const char* fallbackLocale = "en-GB";

    explicit Dictation(Dependencies dependencies = {}, QObject* parent = nullptr);
    ~Dictation() override;

    const State& state() const { return m_state; }
    const QString& transcript() const { return m_transcript; }
    double level() const { return m_level; }
    bool isActive() const { return m_state.isActive(); }

    // Begins an attempt; nothing while one is active.
    QCoro::Task<> start();
    // Ends a listening attempt and gives its final text; the empty text in any other state.
    QCoro::Task<QString> stop();
    // Drops the attempt and its text at once.
    void cancel();
    // The user saw the refusal: a refused state becomes idle.
    void clearRefusal();

    // The words the recogniser expects, when the dependencies named none: the owner knows the app's.
    void useVocabulary(std::function<QStringList()> vocabulary) {
        if (!m_deps.vocabulary)
            m_deps.vocabulary = std::move(vocabulary);
    }

    // The level of a buffer from its first channel's rms: -50 dBFS and below read 0, -5 dBFS and above 1.
    static double bufferLevel(const PcmBuffer& buffer);
    // The locale to recognise in: the first preferred language a model speaks (by language), else en-GB's.
    static std::optional<QString> pickLocale(const QStringList& preferred, const QStringList& supported);

signals:
    void stateChanged();
    void transcriptChanged();
    void levelChanged();

private:
    struct Finish {
        std::coroutine_handle<> waiter;
        bool released = false;
    };
    struct FinishWait {
        std::shared_ptr<Finish> finish;
        bool await_ready() const noexcept { return finish->released; }
        void await_suspend(std::coroutine_handle<> h) noexcept { finish->waiter = h; }
        void await_resume() const noexcept {}
    };

    void setState(const State& state);
    void setTranscript(const QString& transcript);
    void setLevel(double level);
    QCoro::Task<bool> listen(QString locale, quint64 attempt);
    void teardown();
    void heard(quint64 attempt, const QString& text, bool final);
    void meter(quint64 attempt, double level);
    void releaseFinish();

    Dependencies m_deps;
    State m_state;
    QString m_transcript;
    double m_level = 0;
    std::unique_ptr<AudioInput> m_input;  // made once, kept for every attempt
    std::shared_ptr<SerialQueue> m_queue; // the recognition thread; the tap holds it too
    std::shared_ptr<DictationRecognition> m_recognition;
    std::shared_ptr<Finish> m_finish;
    QTimer m_settle; // bounds the wait for the final words
    bool m_heardFinal = false;
    bool m_abandoned = false;
    quint64 m_attempt = 0; // results and levels of another attempt are dropped
};

} // namespace nolvar
