#include "client/AppGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace nolvar {

namespace {

// Reads a whole file: an empty array when it does not exist, none when it exists but cannot be read.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Writes through a temporary file renamed over the old one, so a reader sees the old or the new bytes, never
// a mix. The titles of tasks, entries and meetings are the user's own: the file is readable by the user
// alone, also when an older copy was not.
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

AppGroup::AppGroup() : m_folder(standardFolder()) {}

AppGroup::AppGroup(QString folder) : m_folder(std::move(folder)) {}

QString AppGroup::standardFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/nolvar");
}

QString AppGroup::filePath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".json");
}

QString AppGroup::reloadFilePath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".reload.json");
}

std::optional<JSONObject> AppGroup::read() const {
    const std::optional<QByteArray> bytes = readFile(filePath());
    if (!bytes)
        return std::nullopt;
    return contentsOf(*bytes);
}

bool AppGroup::write(const JSONObject& contents) const {
    return writePrivateFile(filePath(), JSON(contents).encoded());
}

JSONObject AppGroup::contentsOf(const QByteArray& bytes) {
    const JSON document = JSON::parse(bytes);
    return document.isObject() ? document.objectValue() : JSONObject();
}

bool AppGroup::requestReload(const QStringList& kinds) const {
    if (kinds.isEmpty())
        return true;
    // Counters rather than a list of kinds: a reader that sees two notices at once still learns every kind.
    QMap<QString, qint64> counters = reloadCounters();
    QStringList seen;
    for (const QString& kind : kinds) {
        if (seen.contains(kind))
            continue;
        seen.append(kind);
        // Readers only look for a change, so a damaged or huge counter simply starts again.
        qint64& counter = counters[kind];
        counter = (counter < 0 || counter >= (qint64(1) << 53)) ? 1 : counter + 1;
    }
    JSONObject contents;
    for (auto it = counters.cbegin(); it != counters.cend(); ++it)
        contents.insert(it.key(), JSON(it.value()));
    return writePrivateFile(reloadFilePath(), JSON(contents).encoded());
}

QMap<QString, qint64> AppGroup::reloadCounters() const {
    QMap<QString, qint64> counters;
    const std::optional<QByteArray> bytes = readFile(reloadFilePath());
    if (!bytes)
        return counters;
    for (const auto& [kind, value] : contentsOf(*bytes)) {
        if (std::optional<qint64> counter = value.integer(); counter && value.isNumber())
            counters.insert(kind, *counter);
    }
    return counters;
}

} // namespace nolvar
