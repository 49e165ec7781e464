#pragma once

// The window system's own input, sent by xdotool to the X server a display test runs on: presses and keys
// stamped by the server, as a person's are.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace nolvar::test {

inline bool hasXdotool() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Runs xdotool with `args` and waits for it without handling any event: what it sent waits for the app's
// next turn, as input does while the app is busy. It ends by asking the server where the pointer is, so
// everything it sent before has reached the server and is stamped by then.
inline bool sendInput(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args + QStringList{QStringLiteral("getmouselocation")});
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace nolvar::test
