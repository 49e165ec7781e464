#include "session/ProfileCache.h"

#include "client/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace nolvar {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the settings file empty and private before anything is written to it, so that its content is
// never readable by others, not even for a moment.
void makePrivate(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            file.close();
    }
    QFile::setPermissions(path, ownerOnly);
}

} // namespace

QString ProfileCache::fileName() {
    return QSettings().fileName();
}

std::optional<QByteArray> ProfileCache::read() {
    return settings::profile.stored();
}

void ProfileCache::write(const QByteArray& json) {
    const QString file = fileName();
    makePrivate(file);
    settings::profile.write(json);
    QFile::setPermissions(file, ownerOnly);
}

void ProfileCache::remove() {
    if (!settings::profile.isStored())
        return;
    settings::profile.remove();
    QFile::setPermissions(fileName(), ownerOnly);
}

} // namespace nolvar
