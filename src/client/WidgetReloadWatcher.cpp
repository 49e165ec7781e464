#include "client/WidgetReloadWatcher.h"

#include <QDir>

namespace nolvar {

WidgetReloadWatcher::WidgetReloadWatcher(AppGroup group, QObject* parent)
    : QObject(parent), m_group(std::move(group)) {
    // The folder, not the file: every write renames a new file over the old one, which ends a watch on the
    // file.
    QDir().mkpath(m_group.folder());
    m_watcher.addPath(m_group.folder());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &WidgetReloadWatcher::check);
    m_seen = m_group.reloadCounters();
}

void WidgetReloadWatcher::check() {
    const QMap<QString, qint64> counters = m_group.reloadCounters();
    QStringList kinds;
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        if (m_seen.value(it.key(), -1) != it.value())
            kinds.append(it.key());
    }
    // A reload file that is briefly unreadable forgets nothing: the counters seen stay as they were.
    for (auto it = counters.cbegin(); it != counters.cend(); ++it)
        m_seen.insert(it.key(), it.value());
    if (!kinds.isEmpty())
        emit reloadRequested(kinds);
}

} // namespace nolvar

#include "moc_WidgetReloadWatcher.cpp"
