#pragma once

#include "tests/support/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace nolvar::test {

// A session bus of the test's own whose services (evolution-data-server among them) start on demand with
// their own home, configuration, data and cache folders, never the user's. The test process talks to it
// from the moment it starts: GLib reads the bus address once.
class PrivateEds {
public:
    static bool installed() {
        return QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry")) &&
               QFile::exists(QStringLiteral("/usr/libexec/evolution-calendar-factory")) &&
               PrivateBus::installed();
    }

    // Empty when the bus is up, else why it is not.
    QString start() {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        for (const char* sub : {"home", "config", "data", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        PrivateBus::Launch launch;
        launch.activatable = true;
        launch.environment.insert(QStringLiteral("HOME"), path("home"));
        launch.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        launch.environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        launch.environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        launch.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        launch.environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        if (QString why = m_bus.start(launch); !why.isEmpty())
            return why;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        return {};
    }

    const QString& address() const { return m_bus.address(); }
    QString path(const char* sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }

private:
    QTemporaryDir m_dir;
    PrivateBus m_bus;
};

} // namespace nolvar::test
