#pragma once

#include <QString>

#include <functional>

namespace nolvar {

// Reports a capture stream that stopped by itself, with the sentence shown to the user.
class StreamWatcher {
public:
    using StopHandler = std::function<void(const QString& sentence)>;

    explicit StreamWatcher(StopHandler onStop) : m_onStop(std::move(onStop)) {}

    // The stream's own report, from any thread: its error's description.
    void didStopWithError(const QString& description) const;
    static QString sentence(const QString& description);

private:
    StopHandler m_onStop;
};

} // namespace nolvar
