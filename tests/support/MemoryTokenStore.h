#pragma once

#include "client/TokenStore.h"

#include <QHash>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace nolvar::test {

// A token store in memory, counting reads and slow when asked, for tests that do not need the Secret Service.
class MemoryTokenStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        // A keychain that keeps the caller waiting, as the Secret Service may.
        if (readDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(readDelayMs));
        auto it = items.find(key);
        if (it == items.end())
            co_return std::nullopt;
        // A copy: QCoro 0.8 moves from an lvalue of another type given to co_return, which would empty the
        // store.
        co_return std::optional<QString>(*it);
    }
    QCoro::Task<> save(QString value, QString key) override {
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        // The Secret Service ends a removal on a later turn of the event loop.
        if (removeDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(removeDelayMs));
        items.remove(key);
    }

    QHash<QString, QString> items;
    int reads = 0;
    int readDelayMs = 0;
    int removeDelayMs = 0;
};

} // namespace nolvar::test
