#pragma once

// The accessibility bus (AT-SPI) read as a screen reader reads it: blocking calls from a thread of its own,
// while the application's thread answers.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace nolvar::test {

// An accessible object on the bus: its connection's name and its path.
struct AtspiNode {
    QString service;
    QString path;
};

class AccessibilityBus {
public:
    // Connects to the session's accessibility bus, or says why it could not: the launcher and its bus start
    // on demand and can be slow to take a connection on a loaded machine, so it asks again until
    // `patienceMs`.
    static std::unique_ptr<AccessibilityBus> open(QString& failure, int patienceMs = 45000) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QString address = busAddress();
            if (!address.isEmpty()) {
                auto bus = std::unique_ptr<AccessibilityBus>(new AccessibilityBus(address));
                if (bus->m_bus.isConnected())
                    return bus;
                failure = QStringLiteral("cannot reach the accessibility bus at ") + address +
                          QStringLiteral(": ") + bus->m_bus.lastError().message();
            } else {
                failure = QStringLiteral("no accessibility bus");
            }
            if (waited.elapsed() > patienceMs)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Runs `work(bus, application)` with the application named `application` in the registry, as a reader
    // starts; gives why it could not reach them, else what `work` gives (empty when all went well).
    template <typename Work> static QString withApplication(const QString& application, Work work) {
        QString why;
        const auto bus = open(why);
        if (!bus)
            return why;
        const std::optional<AtspiNode> app = bus->application(application);
        if (!app)
            return QStringLiteral("the application is not in the registry");
        return work(*bus, *app);
    }

    ~AccessibilityBus() { QDBusConnection::disconnectFromBus(m_bus.name()); }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // The application named `application` in the registry, once Qt has embedded its tree: its launcher, its
    // registry and the tree all start on demand.
    std::optional<AtspiNode> application(const QString& application, int patienceMs = 45000) {
        const AtspiNode desktop{QStringLiteral("org.a11y.atspi.Registry"),
                                QStringLiteral("/org/a11y/atspi/accessible/root")};
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            for (const AtspiNode& candidate : children(desktop))
                if (name(candidate) == application)
                    return candidate;
            if (waited.elapsed() > patienceMs)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    QList<AtspiNode> children(const AtspiNode& node) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        QList<AtspiNode> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out.append({service, path.path()});
        }
        arg.endArray();
        return out;
    }

    QString roleName(const AtspiNode& node) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

    QString name(const AtspiNode& node) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    QString description(const AtspiNode& node) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Description")});
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    // The node's state set as the bus gives it: bit n of word n / 32 for AT-SPI state n.
    QList<quint32> states(const AtspiNode& node) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        QList<quint32> words;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words;
    }
    static bool holds(const QList<quint32>& words, quint32 state) {
        const quint32 word = state / 32;
        return word < quint32(words.size()) && (words.at(word) >> (state % 32)) & 1u;
    }

    // Whether the node's state set holds `state` (an AT-SPI state number: 23 is "selected").
    bool hasState(const AtspiNode& node, quint32 state) { return holds(states(node), state); }

    // Where the node is on the screen (empty when it says nothing).
    QRect extents(const AtspiNode& node) {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Component"),
                                        QStringLiteral("GetExtents"), {quint32(0)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        arg.beginStructure();
        arg >> x >> y >> width >> height;
        arg.endStructure();
        return QRect(x, y, width, height);
    }

    // Asks the registry to have applications send the events named `event` ("focus:"), as a screen reader
    // does at start: an application sends only the kinds some listener asked for.
    bool registerEvent(const QString& event) {
        const AtspiNode registry{QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/registry")};
        const QDBusMessage reply = call(registry, QStringLiteral("org.a11y.atspi.Registry"),
                                        QStringLiteral("RegisterEvent"), {event});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // Delivers every signal `member` of `interface`, from any application, to `slot` of `receiver` (a
    // QDBusMessage argument), in the receiver's thread.
    bool listen(const QString& interface, const QString& member, QObject* receiver, const char* slot) {
        return m_bus.connect(QString(), QString(), interface, member, receiver, slot);
    }

    // Runs the object's action number `index` (a button's press is its first), as a reader does.
    bool doAction(const AtspiNode& node, int index) {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
        return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    }

private:
    explicit AccessibilityBus(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, freshName())) {}

    // A name never used before: a name whose connection is still closing gives back that connection.
    static QString freshName() {
        static std::atomic<int> made = 0;
        return QStringLiteral("accessibility-reader-%1").arg(++made);
    }

    // The accessibility bus's address, as the session bus's launcher gives it; empty when it gives none.
    static QString busAddress() {
        const QString name = freshName();
        QString address;
        {
            auto session = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            const QDBusMessage reply =
                session.call(QDBusMessage::createMethodCall(
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                             QDBus::Block, 10000);
            if (!reply.arguments().isEmpty())
                address = reply.arguments().constFirst().toString();
        }
        QDBusConnection::disconnectFromBus(name);
        return address;
    }

    QDBusMessage call(const AtspiNode& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 15000);
    }

    QDBusConnection m_bus;
};

} // namespace nolvar::test
