#pragma once

#include <QDBusConnection>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace nolvar {

// The desktop's accessibility bus (AT-SPI), reached through its launcher on the session bus: where it
// listens, and the desktop-wide switch that tells applications to publish their accessibility trees.
// Turning the switch on exposes every application's tree to any program of the user, so only an explicit
// yes from the user may call `switchOn`. Every call is asynchronous and bounded by `timeoutMs`. Main thread.
struct AccessibilityBus {
    static constexpr char service[] = "org.a11y.Bus";
    static constexpr char path[] = "/org/a11y/bus";
    static constexpr int defaultTimeoutMs = 1000;

    // The bus address; none when no launcher answers.
    static QCoro::Task<std::optional<QString>> address(QDBusConnection session,
                                                       int timeoutMs = defaultTimeoutMs);
    // Whether the switch is on; none when no launcher answers.
    static QCoro::Task<std::optional<bool>> isOn(QDBusConnection session, int timeoutMs = defaultTimeoutMs);
    // Turns the switch on; whether the launcher took it.
    static QCoro::Task<bool> switchOn(QDBusConnection session, int timeoutMs = defaultTimeoutMs);
};

} // namespace nolvar
