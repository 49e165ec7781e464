#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace nolvar {

// Where the design kit's pictures come from. The app installs one that loads through the service client;
// the kit itself never calls the service. Without one, pictures keep their placeholders.
class PictureSource {
public:
    virtual ~PictureSource() = default;

    // The address a picture's path resolves to; none for an empty or unusable path.
    virtual std::optional<QUrl> address(const QString& path) const = 0;
    // The bytes at `address`; none when the load failed or `owner` went away first.
    virtual QCoro::Task<std::optional<QByteArray>> load(QObject* owner, QUrl address) = 0;

    // The app's source; null until one is installed.
    static std::shared_ptr<PictureSource> shared();
    static void setShared(std::shared_ptr<PictureSource> source);
};

} // namespace nolvar
