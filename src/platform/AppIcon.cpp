#include "platform/AppIcon.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

namespace nolvar {

namespace {

struct Entry {
    QString icon;
    QString windowClass;
};

// The keys of the [Desktop Entry] group that matter here; localised keys are left alone.
Entry readEntry(const QString& path) {
    Entry entry;
    QFile file(path);
    // A desktop entry is a few kilobytes; anything far larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return entry;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.windowClass = value;
    }
    return entry;
}

} // namespace

QString AppIcon::entryIcon(const QString& windowClass, const QStringList& folders) {
    if (windowClass.isEmpty())
        return {};
    QString byName;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const Entry entry = readEntry(path);
            if (entry.icon.isEmpty())
                continue;
            if (entry.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
                return entry.icon;
            if (byName.isEmpty() &&
                QFileInfo(path).completeBaseName().compare(windowClass, Qt::CaseInsensitive) == 0)
                byName = entry.icon;
        }
    }
    return byName;
}

QImage AppIcon::named(const QString& icon, int side) {
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute()) {
        QIcon file(icon);
        return file.isNull() ? QImage() : file.pixmap(side, side).toImage();
    }
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull())
        return themed.pixmap(side, side).toImage();
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString path = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("pixmaps/") + icon + QLatin1String(suffix));
        if (!path.isEmpty()) {
            const QIcon pixmap(path);
            if (!pixmap.isNull())
                return pixmap.pixmap(side, side).toImage();
        }
    }
    return {};
}

} // namespace nolvar
