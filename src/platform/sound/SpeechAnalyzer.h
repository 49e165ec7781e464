#pragma once

#include "platform/sound/AnalyzerInputStream.h"
#include "platform/sound/SpeechEngine.h"

#include <atomic>
#include <functional>
#include <memory>

namespace nolvar {

class SerialQueue;

// Runs a speech engine over an input stream on a serial queue: every buffer yielded to the stream is
// decoded there, in order, and each result goes to the handler on that queue.
class SpeechAnalyzer : public std::enable_shared_from_this<SpeechAnalyzer> {
public:
    using ResultHandler = std::function<void(const SpeechResult&)>;

    // The queue must outlive the analyzer's work.
    static std::shared_ptr<SpeechAnalyzer> make(std::unique_ptr<SpeechEngine> engine, SerialQueue& queue,
                                                ResultHandler onResult);

    // Starts reading the stream, audio already in it included.
    void start(std::shared_ptr<AnalyzerInputStream> input);
    // Decodes what the (finished) stream still holds, ends the engine's run, releases the engine, then calls
    // done on the queue. Further input is ignored.
    void finalizeAndFinish(std::function<void()> done);

private:
    SpeechAnalyzer(std::unique_ptr<SpeechEngine> engine, SerialQueue& queue, ResultHandler onResult);
    void schedule();
    void drain();
    void deliver(std::vector<SpeechResult>& results);

    // Only touched on the queue.
    std::unique_ptr<SpeechEngine> m_engine;
    std::shared_ptr<AnalyzerInputStream> m_input;
    SerialQueue& m_queue;
    ResultHandler m_onResult;
    std::atomic<bool> m_scheduled = false;
};

} // namespace nolvar
