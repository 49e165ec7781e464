/*
 * Resolves a picture's path to a loadable URL and fetches its bytes through API::download, both
 * steps reporting failure as an empty optional.
 */
#include "client/ServicePictures.h"

#include "client/API.h"

namespace nolvar {

std::optional<QUrl> ServicePictures::address(const QString& path) const {
    std::optional<QUrl> url = API::resolveURL(path);
    if (url && !API::isLoadable(*url))
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QByteArray>> ServicePictures::load(QObject* owner, QUrl address) {
    const API api(owner);
    // Fully encoded, so escapes such as %20 survive the conversion to text.
    const QString path = address.toString(QUrl::FullyEncoded);
    const Result<Download> result = co_await api.download(path);
    if (!result)
        co_return std::nullopt;
    co_return result->bytes;
}

} // namespace nolvar
