#include "seance/TranscriptChannel.h"

#include "client/Latch.h"
#include "platform/sound/AnalyzerInputStream.h"
#include "platform/sound/SerialQueue.h"
#include "platform/sound/SpeechAnalyzer.h"
#include "platform/sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace nolvar {

namespace {

const QString speechErrorDomain = QStringLiteral("nolvar.speech");

QString languageCode(const QString& locale) {
    const qsizetype cut = locale.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return (cut < 0 ? locale : locale.left(cut)).toLower();
}

void onMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

// The task that hands results to the controller; once cancelled, results still under way are dropped.
struct TranscriptChannel::Results {
    explicit Results(ResultHandler h) : handler(std::move(h)) {}
    ResultHandler handler;
    std::atomic<bool> cancelled = false;

    static void deliver(const std::shared_ptr<Results>& self, const SpeechResult& result) {
        onMainThread([self, result] {
            if (self->cancelled)
                return;
            const double start = std::isfinite(result.start) ? result.start : 0;
            const double end = std::isfinite(result.end) ? result.end : start;
            self->handler(result.text, result.isFinal, start, end);
        });
    }
};

TranscriptChannel::TranscriptChannel(QString label, Transcribers transcribers,
                                     std::function<QStringList()> contextualStrings)
    : m_label(std::move(label)), m_transcribers(std::move(transcribers)),
      m_contextualStrings(std::move(contextualStrings)), m_voice(std::make_shared<VoiceTap>()),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("seance.audio.") + m_label)),
      m_receiver(std::make_unique<AudioReceiver>(m_voice)) {}

TranscriptChannel::~TranscriptChannel() {
    m_receiver->finishInput();
    // The queue ends its work before the receiver and analyzer it serves go away.
    m_queue.reset();
}

std::optional<QString> TranscriptChannel::matchLocale(const QString& wanted, const QStringList& supported) {
    const QString bcp47 = QString(wanted).replace(u'_', u'-');
    for (const QString& locale : supported)
        if (QString(locale).replace(u'_', u'-').compare(bcp47, Qt::CaseInsensitive) == 0)
            return locale;
    const QString language = languageCode(wanted);
    for (const QString& locale : supported)
        if (languageCode(locale) == language)
            return locale;
    return std::nullopt;
}

std::optional<TranscriptChannel::Choice> TranscriptChannel::makeTranscriber(const QString& locale,
                                                                            ResultHandler handler) {
    std::optional<Choice> choice;
    const auto& speech = m_transcribers.speech;
    if (speech && speech->isAvailable())
        if (auto matched = matchLocale(locale, speech->supportedLocales()))
            choice = Choice{speech, *matched};
    const auto& dictation = m_transcribers.dictation;
    if (!choice && dictation)
        if (auto matched = matchLocale(locale, dictation->supportedLocales()))
            choice = Choice{dictation, *matched};
    if (!choice)
        return std::nullopt;
    // A results task already there is let go without being cancelled.
    m_results = std::make_shared<Results>(std::move(handler));
    return choice;
}

QCoro::Task<std::optional<SeanceFailure>> TranscriptChannel::start(QString locale, ResultHandler handler) {
    const quint64 generation = m_generation;
    const auto choice = makeTranscriber(locale, std::move(handler));
    if (!choice)
        co_return SeanceError::localeUnsupported(locale);
    const std::optional<AudioFormat> format = choice->transcriber->audioFormat();
    if (!format) {
        m_results->cancelled = true;
        co_return SeanceError::noAudioFormat();
    }
    auto input = std::make_shared<AnalyzerInputStream>();
    m_input = input;
    // Audio captured from here on is queued for the recogniser, even before it runs.
    m_receiver->attach(*format, input);

    using Outcome = std::variant<std::unique_ptr<SpeechEngine>, QString>;
    auto loaded = Latch<std::shared_ptr<Outcome>>::make();
    const QStringList context = m_contextualStrings ? m_contextualStrings() : QStringList();
    // Loading a model takes a while: it happens on the channel's queue, not here.
    m_queue->async([transcriber = choice->transcriber, matched = choice->locale, context, loaded] {
        auto outcome = std::make_shared<Outcome>(transcriber->makeEngine(matched, context));
        onMainThread([loaded, outcome] { loaded->set(outcome); });
    });
    const std::shared_ptr<Outcome> outcome = co_await loaded->wait();
    if (auto* error = std::get_if<QString>(outcome.get()))
        co_return PlatformError{speechErrorDomain, *error};
    if (m_generation != generation) {
        // Finished meanwhile: the channel stays finished, and the engine's models are freed off this thread.
        auto engine = std::make_shared<std::unique_ptr<SpeechEngine>>(std::get<0>(std::move(*outcome)));
        m_queue->async([engine] { engine->reset(); });
        co_return std::nullopt;
    }

    const std::shared_ptr<Results> results = m_results;
    auto analyzer =
        SpeechAnalyzer::make(std::get<0>(std::move(*outcome)), *m_queue,
                             [results](const SpeechResult& result) { Results::deliver(results, result); });
    analyzer->start(input);
    m_analyzer = analyzer;
    co_return std::nullopt;
}

QCoro::Task<> TranscriptChannel::finish() {
    // A start still waiting for its engine gives up when it resumes.
    ++m_generation;
    // The input ends on the queue, behind the buffers the capture already handed to it, so that they are fed.
    AudioReceiver* receiver = m_receiver.get();
    m_queue->async([receiver] { receiver->finishInput(); });
    auto done = Latch<bool>::make();
    auto finished = [done] { onMainThread([done] { done->set(true); }); };
    if (const std::shared_ptr<SpeechAnalyzer> analyzer = m_analyzer)
        // The last results are posted to the main thread before this completion, so they arrive first.
        analyzer->finalizeAndFinish(finished);
    else
        m_queue->async(finished);
    co_await done->wait();
    if (m_results) {
        m_results->cancelled = true;
        m_results.reset();
    }
    m_analyzer.reset();
    m_input.reset();
}

std::optional<QVector<float>> TranscriptChannel::snippet(double from, double to) {
    return m_voice->snippet(from, to);
}

qsizetype TranscriptChannel::pendingFrames() const {
    return m_input ? m_input->pendingFrames() : 0;
}

float TranscriptChannel::lastLevel() const {
    return m_receiver->lastLevel();
}

} // namespace nolvar
