#pragma once

#include "client/PictureSource.h"

namespace nolvar {

// Pictures through the service client: server paths resolve under the service origin, only http and https
// load, and the token travels only to the service itself.
class ServicePictures : public PictureSource {
public:
    std::optional<QUrl> address(const QString& path) const override;
    QCoro::Task<std::optional<QByteArray>> load(QObject* owner, QUrl address) override;
};

} // namespace nolvar
