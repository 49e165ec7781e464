#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace nolvar {

// The secure store of the device token, addressed by key. Operations report no error: a store that
// cannot be reached reads as empty and leaves things as they were.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces any value stored under the key.
    virtual QCoro::Task<> save(QString value, QString key) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    static inline const QString deviceTokenKey = QStringLiteral("device-token");
};

} // namespace nolvar
