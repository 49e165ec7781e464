#pragma once

// What a screen reader reads of the keyboard focus, taken from the accessibility bus (AT-SPI).

#include "support/AccessibilityBus.h"
#include "support/Await.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>

namespace nolvar::test {

// What a screen reader reads of the object holding the keyboard focus, over the bus.
struct FocusRead {
    QString role;
    QString name;
    bool focused = false;
    bool checked = false; // chosen, as a toggle or a picked chip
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
                read.checked = bus.hasState(node, 4);  // checked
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

// Gives `start` the focus as Tab would, then presses Tab until `target` (asked again at each press: a page
// may build it anew) has the focus; false when it never does within `presses`.
inline bool tabUntil(QWidget* start, const std::function<QWidget*()>& target, int presses = 80) {
    start->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < presses; ++press) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return false;
        if (focus == target())
            return true;
        QTest::keyClick(focus, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    return false;
}

} // namespace nolvar::test
