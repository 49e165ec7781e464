#pragma once

#include <QString>

namespace nolvar {

// Opening the app at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/nolvar.desktop.
class Autostart {
public:
    // `executable` is the program to start; the running one when empty.
    explicit Autostart(QString executable = {});

    static QString entryPath();
    // Enabled when the entry exists and is not hidden or turned off.
    bool enabled() const;
    // Writes or removes the entry; false when the file could not be written or removed.
    bool setEnabled(bool on);

    // The entry's text for an executable path; the Exec line quotes the path as freedesktop.org's desktop
    // entry rules ask, so spaces, quotes, "$" or "%" in it cannot change the command.
    static QByteArray entryText(const QString& executable);
    // One argument of an Exec key: as it stands when it holds no reserved character, else quoted and
    // escaped; "%" always doubled.
    static QString quotedExecArgument(const QString& argument);

private:
    QString m_executable;
};

} // namespace nolvar
