/*
 * Runs each dictation attempt as coroutines on the main thread, while audio is decoded on a serial
 * queue. start() picks a locale, plays the chime and calls listen(), whose tap feeds the
 * recognition; its reports come back through onMain() to heard() and meter(). The attempt number
 * ties this together: a resumed coroutine or a posted result that finds another number gives up.
 * stop() closes the microphone and waits on a shared Finish, which the final text, the settle
 * timer, cancel() or the destructor releases.
 */
#include "ask/voice/Dictation.h"

#include "ask/voice/Chime.h"
#include "ask/voice/DictationRecognition.h"
#include "platform/sound/PcmBuffer.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/PulseAudioBackend.h"
#include "platform/sound/SerialQueue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

namespace nolvar {

namespace {

const QString microphoneFailed = QStringLiteral("The microphone couldn't open.");
const QString unavailable = QStringLiteral("Dictation isn't available right now.");

QString languageOf(const QString& locale) {
    return locale.section(QLatin1Char('-'), 0, 0).toLower();
}

// Runs on the main thread, unless the dictation is gone by then.
template <typename F> void onMain(QPointer<Dictation> guard, F work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)] {
            if (guard)
                work(guard.data());
        },
        Qt::QueuedConnection);
}

} // namespace

// Fills in the dependencies the owner left out. The vocabulary is left unset, because
// useVocabulary() takes effect only while there is none.
Dictation::Dictation(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_queue(std::make_shared<SerialQueue>(QStringLiteral("ask.dictation"))) {
    if (!m_deps.audio)
        m_deps.audio = std::make_shared<PulseAudioBackend>();
    if (!m_deps.transcriber)
        m_deps.transcriber =
            std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots());
    if (!m_deps.preferredLanguages)
        m_deps.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
    if (!m_deps.chime)
        m_deps.chime = [] { Chime::play(Chime::listening()); };
    m_input = m_deps.audio->makeInput();
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, &Dictation::releaseFinish);
}

Dictation::~Dictation() {
    ++m_attempt;
    if (m_recognition)
        m_recognition->drop();
    if (m_input) {
        m_input->removeTap();
        // The tap holds what it feeds: nothing to wait for.
        auto stopping = m_input->stop();
        (void)stopping;
    }
    // A stop still waiting goes on and finds the dictation gone.
    releaseFinish();
}

void Dictation::setState(const State& state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void Dictation::setTranscript(const QString& transcript) {
    if (transcript == m_transcript)
        return;
    m_transcript = transcript;
    emit transcriptChanged();
}

void Dictation::setLevel(double level) {
    if (level == m_level)
        return;
    m_level = level;
    emit levelChanged();
}

// Each preferred language is tried in full, exact tag first and then language alone, before the
// next one. With en-GB and de-DE preferred and de-DE and en-US supported, the answer is en-US: the
// first preference is served by language before German is looked at. An empty supported list gives
// nothing, fallback included.
std::optional<QString> Dictation::pickLocale(const QStringList& preferred, const QStringList& supported) {
    const auto serving = [&](QString wanted) -> std::optional<QString> {
        wanted.replace(QLatin1Char('_'), QLatin1Char('-'));
        for (const QString& locale : supported)
            if (locale.compare(wanted, Qt::CaseInsensitive) == 0)
                return locale;
        // Another country's model of the same language serves it (en-US for en-GB).
        for (const QString& locale : supported)
            if (languageOf(locale) == languageOf(wanted))
                return locale;
        return std::nullopt;
    };
    for (const QString& wanted : preferred)
        if (auto locale = serving(wanted))
            return locale;
    return serving(QLatin1String(fallbackLocale));
}

double Dictation::bufferLevel(const PcmBuffer& buffer) {
    const qsizetype frames = buffer.frameLength();
    if (frames <= 0)
        return 0;
    float sum = 0;
    // Stepping by the channel count reads the first channel of interleaved samples.
    for (qsizetype i = 0; i < frames; ++i) {
        const float s = buffer.samples[size_t(i * buffer.format.channels)];
        sum += s * s;
    }
    const double rms = std::sqrt(double(sum) / double(frames));
    // A non-finite sample must not reach the meter.
    if (!std::isfinite(rms))
        return 0;
    // An rms of 0.1 is -20 dB, which gives (-20 + 50) / 45, about 0.67. The floor of 1e-7 keeps
    // the logarithm finite for silence, which then clamps to 0.
    return std::clamp((20 * std::log10(std::max(rms, 1e-7)) + 50) / 45, 0.0, 1.0);
}

QCoro::Task<> Dictation::start() {
    if (isActive())
        co_return;
    QPointer<Dictation> self(this);
    const quint64 attempt = ++m_attempt;
    setState(State::starting());
    setTranscript(QString());
    setLevel(0);
    m_abandoned = false;
    m_heardFinal = false;

    // Speech and the microphone need no permission here: nothing to ask.
    if (m_abandoned) {
        setState(State::idle());
        co_return;
    }
    const QStringList supported =
        m_deps.transcriber->isAvailable() ? m_deps.transcriber->supportedLocales() : QStringList();
    const std::optional<QString> locale = pickLocale(m_deps.preferredLanguages(), supported);
    if (!locale) {
        setState(State::refused(unavailable));
        co_return;
    }

    m_deps.chime();
    co_await QCoro::sleepFor(std::chrono::milliseconds(chimePauseMs));
    // The pointer must be tested before the number: after a wait the dictation may be gone, and
    // reading m_attempt would then touch freed memory. The same order holds after every wait in
    // these coroutines.
    if (!self || m_attempt != attempt)
        co_return;
    // A stop or cancel during the chime only sets this flag; the state changes here, once the
    // pause is over.
    if (m_abandoned) {
        setState(State::idle());
        co_return;
    }

    // False also comes back when the attempt was overtaken, so the check below has to come before
    // the refusal.
    const bool listening = co_await listen(*locale, attempt);
    if (!self || m_attempt != attempt)
        co_return;
    if (!listening) {
        teardown();
        setState(State::refused(microphoneFailed));
        co_return;
    }
    // A stop or cancel that came while the microphone opened ends the attempt now.
    if (m_abandoned) {
        teardown();
        setState(State::idle());
        co_return;
    }
    setState(State::listening());
}

// Gives true only when the microphone has started and the attempt is still the current one. The
// recognition is made before the tap, which captures it, and the tap is installed before the input
// starts, so the first buffers have somewhere to go.
QCoro::Task<bool> Dictation::listen(QString locale, quint64 attempt) {
    QPointer<Dictation> self(this);
    const InputFormat found = co_await m_input->inputFormat();
    if (!self || m_attempt != attempt)
        co_return false;
    const AudioFormat* format = std::get_if<AudioFormat>(&found);
    // No microphone, only a monitor of the speakers, or a server that refused.
    if (!format || !format->isValid())
        co_return false;

    const QStringList vocabulary = m_deps.vocabulary ? m_deps.vocabulary() : QStringList();
    m_recognition = std::make_shared<DictationRecognition>(
        m_deps.transcriber, locale, vocabulary, *format, [self, attempt](const QString& text, bool final) {
            onMain(self, [attempt, text, final](Dictation* d) { d->heard(attempt, text, final); });
        });
    // The tap shares ownership of the queue and the recognition and reaches the dictation only
    // through onMain(), so a late buffer does no harm after the dictation is destroyed. The buffer
    // is copied into the queued task because decoding happens after the tap has returned.
    m_input->installTap(
        tapFrames, *format,
        [self, attempt, queue = m_queue, recognition = m_recognition](const PcmBuffer& buffer) {
            const double level = bufferLevel(buffer);
            queue->async([recognition, buffer] { recognition->feed(buffer); });
            onMain(self, [attempt, level](Dictation* d) { d->meter(attempt, level); });
        });
    const std::optional<CaptureError> failed = co_await m_input->start();
    if (!self || m_attempt != attempt)
        co_return false;
    co_return !failed;
}

// Removing the tap ends the supply of buffers, and dropping the recognition turns the feeds
// already queued into no-ops. The state is left to the caller, since a refusal and a cancel end
// differently.
void Dictation::teardown() {
    m_input->removeTap();
    auto stopping = m_input->stop();
    (void)stopping;
    if (m_recognition)
        m_recognition->drop();
    m_recognition.reset();
    setLevel(0);
}

void Dictation::heard(quint64 attempt, const QString& text, bool final) {
    // Reports are still accepted while finishing, because that is when the last words arrive.
    if (attempt != m_attempt || !isActive())
        return;
    // An empty report leaves the earlier text standing, so a final result without words does not
    // erase what was shown.
    if (!text.isEmpty())
        setTranscript(text);
    if (final) {
        // A recogniser that fails reports its final text while the state is still listening,
        // before any Finish exists. The flag lets a later stop() skip the wait.
        m_heardFinal = true;
        releaseFinish();
    }
}

void Dictation::meter(quint64 attempt, double level) {
    if (attempt != m_attempt || m_state.kind != State::Kind::listening)
        return;
    // Smooths the meter: from 0, two buffers at level 1 show 0.3 and then 0.51.
    setLevel(0.3 * level + 0.7 * m_level);
}

// Taking m_finish out first makes a second call do nothing, so the final text and the timer may
// both arrive. The posted call holds the Finish itself and can resume the waiter even when the
// dictation is gone.
void Dictation::releaseFinish() {
    m_settle.stop();
    const std::shared_ptr<Finish> finish = std::exchange(m_finish, nullptr);
    if (!finish)
        return;
    finish->released = true;
    // Resumed from the event loop, never inside the call that released it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [finish] {
            if (auto h = std::exchange(finish->waiter, {}))
                h.resume();
        },
        Qt::QueuedConnection);
}

QCoro::Task<QString> Dictation::stop() {
    if (m_state.kind == State::Kind::starting) {
        m_abandoned = true;
        co_return QString();
    }
    if (m_state.kind != State::Kind::listening)
        co_return QString();
    QPointer<Dictation> self(this);
    // The number is read, not raised: heard() must still accept this attempt's final words.
    const quint64 attempt = m_attempt;
    setState(State::finishing());
    // With the tap gone before finish() is queued, the serial queue decodes the buffers already
    // posted first and closes the utterance after them.
    m_input->removeTap();
    auto stopping = m_input->stop();
    (void)stopping;
    if (const std::shared_ptr<DictationRecognition> recognition = m_recognition)
        m_queue->async([recognition] { recognition->finish(); });

    // Final words after 400 ms end the wait then; without them the timer ends it at 1500 ms and
    // the text heard so far is returned.
    if (!m_heardFinal) {
        auto finish = std::make_shared<Finish>();
        m_finish = finish;
        m_settle.start();
        // A named awaiter: g++ 12 destroys a temporary one twice, which releases `finish` once too often.
        FinishWait wait{finish};
        co_await wait;
        if (!self || m_attempt != attempt)
            co_return QString();
    }
    // Whatever the recogniser has not reached by now is not waited for.
    if (m_recognition)
        m_recognition->drop();
    m_recognition.reset();
    setLevel(0);
    setState(State::idle());
    // A copy: QCoro 0.8 moves from a member given to co_return.
    co_return QString(m_transcript);
}

// While starting, only the flag is set, because start() is suspended partway and does its own
// cleanup when it resumes. The state stays starting until then, so another start() does nothing.
void Dictation::cancel() {
    if (!isActive())
        return;
    if (m_state.kind == State::Kind::starting) {
        m_abandoned = true;
        return;
    }
    // Raised before the release, so a stop() that is waiting resumes to a different number and
    // returns empty text, and reports already posted are ignored.
    ++m_attempt;
    teardown();
    releaseFinish();
    setTranscript(QString());
    setState(State::idle());
}

void Dictation::clearRefusal() {
    if (m_state.kind == State::Kind::refused)
        setState(State::idle());
}

} // namespace nolvar

#include "moc_Dictation.cpp"
