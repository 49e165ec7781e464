#pragma once

#include "client/TokenStore.h"

namespace nolvar {

// The device token store over the Secret Service (QtKeychain), service "com.tesquaar.app". It never falls
// back to a plain file: without a Secret Service every read gives none and nothing is stored.
class Keychain final : public TokenStore {
public:
    static inline const QString service = QStringLiteral("com.tesquaar.app");

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> save(QString value, QString key) override;
    QCoro::Task<> remove(QString key) override;
};

} // namespace nolvar
