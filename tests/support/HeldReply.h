#pragma once

#include "service/standin/StandIn.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace nolvar::test {

// A reply the stand-in holds back until the test lets it go, so that which of two requests lands first is
// the test's choice rather than the machine's. It goes on its own after ten seconds, or when this goes.
class HeldReply {
public:
    explicit HeldReply(standin::Reply reply) : m_reply(std::move(reply)) {}
    ~HeldReply() { release(); }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    void release() { *m_released = true; }
    standin::StandIn::Handler handler() const {
        return [released = m_released, reply = m_reply](const standin::Recorded&) {
            for (int waited = 0; !*released && waited < 10000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return reply;
        };
    }

private:
    standin::Reply m_reply;
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
};

} // namespace nolvar::test
