#pragma once

// What a screen reader hears over the accessibility bus while keys are pressed in the app: the focus events
// and the notifications, in the order the bus brings them, read from a thread of its own.

#include "support/AccessibilityBus.h"
#include "support/ReaderThread.h"

#include <QDBusMessage>
#include <QObject>

#include <chrono>
#include <mutex>
#include <thread>

namespace nolvar::test {

// What a screen reader hears over the bus: each focus event ("role: name", with the object's path) and each
// notification that shows, in the order the bus brings them.
class SettleEars : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString detail;
        QString service;
        QString path;
    };
    QList<Heard> heard() {
        std::lock_guard guard(m_lock);
        return m_heard;
    }

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments[1].toInt() != 1)
            return;
        const QString detail = arguments[0].toString();
        if (detail != QLatin1String("focused") && detail != QLatin1String("showing"))
            return;
        std::lock_guard guard(m_lock);
        m_heard.append({detail, message.service(), message.path()});
    }

private:
    std::mutex m_lock;
    QList<Heard> m_heard;
};

// A screen reader's thread: asks for focus and showing events, and reads each object heard as it comes.
struct SettleReader {
    struct Said {
        QString path;
        QString words; // "role: name"
    };
    SettleEars ears;
    std::mutex lock;
    QList<Said> focused;
    QStringList notified;
    // Last, so the thread ends before what it uses.
    ReaderThread thread;

    QString listen(AccessibilityBus& bus, const AtspiNode& app) {
        if (!bus.listen(QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"), &ears,
                        SLOT(stateChanged(QDBusMessage))))
            return QStringLiteral("cannot listen on the bus");
        if (!bus.registerEvent(QStringLiteral("object:state-changed:focused")) ||
            !bus.registerEvent(QStringLiteral("object:state-changed:showing")))
            return QStringLiteral("the registry took no listener");
        // The application has read the new listeners once it answers a call that came after them.
        bus.name(app);
        thread.listening();
        qsizetype read = 0;
        while (!thread.stopping()) {
            const QList<SettleEars::Heard> heard = ears.heard();
            for (; read < heard.size(); ++read) {
                const AtspiNode node{heard[read].service, heard[read].path};
                const QString role = bus.roleName(node);
                const QString words = role + QStringLiteral(": ") + bus.name(node);
                std::lock_guard guard(lock);
                if (heard[read].detail == QLatin1String("focused"))
                    focused.append({heard[read].path, words});
                else if (role == QLatin1String("notification"))
                    notified.append(words);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    QString start() {
        return thread.start([this](AccessibilityBus& bus, const AtspiNode& app) { return listen(bus, app); });
    }
    void finish() { thread.finish(); }

    QList<Said> focusEvents() {
        std::lock_guard guard(lock);
        return focused;
    }
    QStringList notifications() {
        std::lock_guard guard(lock);
        return notified;
    }
    static QString said(const QList<Said>& events, qsizetype from = 0) {
        QStringList words;
        for (qsizetype i = from; i < events.size(); ++i)
            words.append(events[i].words);
        return words.join(QStringLiteral(" / "));
    }
};

} // namespace nolvar::test
