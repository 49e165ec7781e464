#pragma once

#include "client/AppGroup.h"

#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QStringList>

namespace nolvar {

// The widget executable's side of AppGroup::requestReload: watches the group's folder and reports the kinds
// whose reload counter moved since it last looked. Notices given before it started are not reported, since
// the widgets read the whole group when they start.
class WidgetReloadWatcher : public QObject {
    Q_OBJECT
public:
    explicit WidgetReloadWatcher(AppGroup group = AppGroup(), QObject* parent = nullptr);

    // Looks at the reload file now; the folder watch calls it on every change.
    void check();

signals:
    void reloadRequested(const QStringList& kinds);

private:
    AppGroup m_group;
    QFileSystemWatcher m_watcher;
    QMap<QString, qint64> m_seen;
};

} // namespace nolvar
