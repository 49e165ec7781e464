#pragma once

// The window system's own input, sent by xdotool to the X server a display test runs on: presses and keys
// stamped by the server, as a person's are.

#include "support/Await.h"

#include <QEvent>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWindow>

#include <optional>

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

// What an X tool (xdotool's keys, pointer and windows, setxkbmap's keymap) prints for `args`, trimmed, run
// while the app keeps handling events; none when it is missing or failed.
inline std::optional<QString> readXTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForStarted(5000))
        return std::nullopt;
    spinUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Runs an X tool as readXTool does; false when it is missing or failed.
inline bool runXTool(const QString& tool, const QStringList& args) {
    return readXTool(tool, args).has_value();
}

// Counts the releases of mouse buttons and keys a window is handed: the input sent before has been handled.
class HandedReleases : public QObject {
public:
    explicit HandedReleases(QWindow* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)
            ++count;
        return false;
    }
};

} // namespace nolvar::test
