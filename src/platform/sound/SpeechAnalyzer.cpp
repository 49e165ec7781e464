/*
 * Moves audio from an input stream through a speech engine to a result handler, with the engine's
 * work on one serial queue. New input calls schedule, which queues a drain; drain takes the
 * waiting buffers, has the engine decode them and passes the results on. After finalizeAndFinish
 * has run its last drain and dropped the engine, drain does nothing. Each queued piece holds a
 * shared pointer, so the analyzer lives until it has run.
 */
#include "platform/sound/SpeechAnalyzer.h"

#include "platform/sound/SerialQueue.h"

namespace nolvar {

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzer::make(std::unique_ptr<SpeechEngine> engine, SerialQueue& queue,
                                                     ResultHandler onResult) {
    return std::shared_ptr<SpeechAnalyzer>(new SpeechAnalyzer(std::move(engine), queue, std::move(onResult)));
}

SpeechAnalyzer::SpeechAnalyzer(std::unique_ptr<SpeechEngine> engine, SerialQueue& queue,
                               ResultHandler onResult)
    : m_engine(std::move(engine)), m_queue(queue), m_onResult(std::move(onResult)) {}

void SpeechAnalyzer::start(std::shared_ptr<AnalyzerInputStream> input) {
    // Weak, since the analyzer keeps the stream and the stream keeps this callback: a shared
    // pointer would make a cycle.
    std::weak_ptr<SpeechAnalyzer> weak = weak_from_this();
    input->setOnInput([weak] {
        if (auto self = weak.lock())
            self->schedule();
    });
    // Queued after the callback is set, so no buffer falls between the two. A drain that runs
    // earlier finds no m_input and leaves the audio for this one.
    m_queue.async([self = shared_from_this(), input] {
        self->m_input = input;
        self->drain();
    });
}

void SpeechAnalyzer::schedule() {
    // One pending drain at a time: a burst of small buffers costs one trip through the queue.
    if (m_scheduled.exchange(true))
        return;
    m_queue.async([self = shared_from_this()] {
        // Cleared before the drain, so that a buffer arriving during it can queue another.
        self->m_scheduled = false;
        self->drain();
    });
}

void SpeechAnalyzer::drain() {
    if (!m_engine || !m_input)
        return;
    std::vector<SpeechResult> results;
    for (const PcmBuffer& buffer : m_input->takeAll(nullptr)) {
        m_engine->process(buffer.samples, results);
        deliver(results);
    }
}

void SpeechAnalyzer::deliver(std::vector<SpeechResult>& results) {
    for (const SpeechResult& result : results)
        m_onResult(result);
    // The engine appends, so results left here would be delivered again after the next buffer.
    results.clear();
}

void SpeechAnalyzer::finalizeAndFinish(std::function<void()> done) {
    m_queue.async([self = shared_from_this(), done = std::move(done)] {
        self->drain();
        if (self->m_engine) {
            std::vector<SpeechResult> results;
            self->m_engine->finish(results);
            self->deliver(results);
            // A decoder holds large models: let it go here, off the main thread.
            self->m_engine.reset();
        }
        if (self->m_input)
            self->m_input->setOnInput({});
        done();
    });
}

} // namespace nolvar
