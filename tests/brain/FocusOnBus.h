#pragma once

// What a screen reader reads of the keyboard focus, taken from the accessibility bus (AT-SPI).

#include "support/AccessibilityBus.h"
#include "support/Await.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <atomic>
#include <thread>

namespace nolvar::test {

// What a screen reader reads of the object holding the keyboard focus, over the bus.
struct FocusRead {
    QString role;
    QString name;
    bool focused = false;
    QString failure;
};

// Asks the bus, from a thread of its own while this one answers, for the object that stands for the focused
// widget: Qt's bridge publishes each accessible object under its unique id.
inline FocusRead readFocus() {
    FocusRead read;
    QWidget* widget = QApplication::focusWidget();
    QAccessibleInterface* object = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (!object) {
        read.failure = QStringLiteral("nothing has the focus");
        return read;
    }
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(object));
    const QString application = QCoreApplication::applicationName();
    std::atomic<bool> done = false;
    std::thread reader([&] {
        read.failure =
            AccessibilityBus::withApplication(application, [&](AccessibilityBus& bus, const AtspiNode& app) {
                const AtspiNode node{app.service, path};
                read.role = bus.roleName(node);
                read.name = bus.name(node);
                read.focused = bus.hasState(node, 12); // focused
                return QString();
            });
        done = true;
    });
    const bool finished = spinUntil([&] { return done.load(); }, 120000);
    reader.join();
    if (!finished)
        read.failure = QStringLiteral("the bus was not read in time");
    return read;
}

} // namespace nolvar::test
