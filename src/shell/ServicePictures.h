#pragma once

#include "design/PictureSource.h"

namespace nolvar {

// The design kit's pictures through the service client: server paths resolve under the service origin,
// only http and https load, and the token travels only to the service itself.
class ServicePictures : public PictureSource {
public:
    std::optional<QUrl> address(const QString& path) const override;
    QCoro::Task<std::optional<QByteArray>> load(QObject* owner, QUrl address) override;

    // Makes this the app's source and empties the shared picture cache when the user signs out.
    static void install();
};

} // namespace nolvar
