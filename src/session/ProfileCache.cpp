#include "session/ProfileCache.h"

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
    QSettings settings;
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toByteArray();
}

void ProfileCache::write(const QByteArray& json) {
    QSettings settings;
    makePrivate(settings.fileName());
    settings.setValue(key, json);
    settings.sync();
    QFile::setPermissions(settings.fileName(), ownerOnly);
}

void ProfileCache::remove() {
    QSettings settings;
    if (!settings.contains(key))
        return;
    settings.remove(key);
    settings.sync();
    QFile::setPermissions(settings.fileName(), ownerOnly);
}

} // namespace nolvar
