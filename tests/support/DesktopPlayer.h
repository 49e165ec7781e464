#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nolvar::test {

// Plays the desktop's xdg-open (and xdg-mime): while it lives, stand-in scripts come first on the PATH; the
// xdg-open one writes the link it was handed to a file and runs the body given to play() ("exit 3" plays a
// computer without a browser).
class DesktopPlayer {
public:
    DesktopPlayer() : m_path(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~DesktopPlayer() { qputenv("PATH", m_path); }
    DesktopPlayer(const DesktopPlayer&) = delete;
    DesktopPlayer& operator=(const DesktopPlayer&) = delete;

    void play(const QByteArray& body) {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handedPath()) + "'\n" + body +
                     "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(handedPath());
    }
    // The stand-in xdg-mime runs `body` ("echo nolvar.desktop" names the handler of any type).
    void playMime(const QByteArray& body) {
        QFile script(m_dir.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void remove() { QFile::remove(m_dir.filePath(QStringLiteral("xdg-open"))); }

    // The last link handed to the script; empty when none was.
    QString handed() const {
        QFile file(handedPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString handedPath() const { return m_dir.filePath(QStringLiteral("handed")); }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace nolvar::test
