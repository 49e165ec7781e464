#pragma once

#include "client/TokenStore.h"

#include <QHash>

namespace nolvar::test {

// A token store in memory, counting reads, for tests that do not need the Secret Service.
class MemoryTokenStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        auto it = items.find(key);
        if (it == items.end())
            co_return std::nullopt;
        // A copy: QCoro 0.8 moves from an lvalue of another type given to co_return, which would empty the store.
        co_return std::optional<QString>(*it);
    }
    QCoro::Task<> save(QString value, QString key) override {
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        items.remove(key);
        co_return;
    }

    QHash<QString, QString> items;
    int reads = 0;
};

} // namespace nolvar::test
