/*
 * Answers a small set of accessibility calls over a private D-Bus out of a table that a test fills
 * in. start() brings up the bus, registers the wire types and puts three Served objects on
 * connections of their own. Each incoming call passes through Served::handleMessage to answer(),
 * which builds the reply from the public fields as they stand at that moment, so a test can change
 * the tree between calls. Only the application's replies are subject to delayMs. Calls are
 * delivered on the thread that ran start(), so that thread has to process events while a client
 * waits.
 */
#pragma once

#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QRect>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A reference to an accessible object as AT-SPI sends it: (bus name, object path).
struct FakeAtspiRef {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(FakeAtspiRef)
inline QDBusArgument& operator<<(QDBusArgument& arg, const FakeAtspiRef& ref) {
    // The structure makes the pair one D-Bus value, (so); without it the two fields would go out
    // as separate arguments. Reading takes them in the same order.
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}
inline const QDBusArgument& operator>>(const QDBusArgument& arg, FakeAtspiRef& ref) {
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}
using FakeAtspiStrings = QMap<QString, QString>;

namespace nolvar::test {

// The desktop's accessibility on a private bus, as small as a test needs: the bus launcher (org.a11y.Bus:
// GetAddress, which names the same private bus, and the org.a11y.Status switch), the registry listing the
// applications, and one application (a connection of this process) serving a tree of nodes described in
// a table. Replies can be held back for a while or for ever.
class FakeAtspi {
public:
    static constexpr quint32 frame = 23, label = 29, password = 40, entry = 79, paragraph = 73, link = 88,
                             section = 85, documentWeb = 95, staticText = 116, application = 75;
    static constexpr quint32 active = 1, editable = 7, showing = 25;

    struct Node {
        Node(quint32 role = section, QString name = {}, QString description = {}, QStringList children = {})
            : role(role), name(std::move(name)), description(std::move(description)),
              children(std::move(children)) {}
        quint32 role = section;
        QString name;
        QString description;
        QStringList children;        // ids of other nodes
        // Unset means the node has no Text interface at all; set but empty still offers it, with a
        // CharacterCount of 0.
        std::optional<QString> text; // with U+FFFC for each embedded child
        QList<quint32> states{showing};
        QRect extents;
        FakeAtspiStrings document; // a document's attributes
    };

    // Empty when up, else why not.
    QString start() {
        // QtDBus can marshal a custom type held in a QVariant only once it is registered, and the
        // list needs its own registration besides its element.
        qDBusRegisterMetaType<FakeAtspiRef>();
        qDBusRegisterMetaType<QList<FakeAtspiRef>>();
        qDBusRegisterMetaType<FakeAtspiStrings>();
        if (const QString failed = m_bus.start(); !failed.isEmpty())
            return failed;
        session = m_bus.connect(QStringLiteral("session"));
        m_launcher = std::make_unique<Served>(*this, Served::launcher);
        m_registry = std::make_unique<Served>(*this, Served::registry);
        m_app = std::make_unique<Served>(*this, Served::app);
        QDBusConnection launcher = m_bus.connect(QStringLiteral("launcher"));
        QDBusConnection registry = m_bus.connect(QStringLiteral("registry"));
        m_appBus = m_bus.connect(QStringLiteral("app"));
        // The launcher answers on its exact path, while the registry and the application need
        // SubPath because their objects, such as root, lie below the registered one. Each object
        // is registered before its service name is claimed, so a client that sees the name finds
        // the object there. The application claims no name and is reached by its connection's
        // unique name.
        if (!launcher.registerVirtualObject(QStringLiteral("/org/a11y/bus"), m_launcher.get()) ||
            !launcher.registerService(QStringLiteral("org.a11y.Bus")) ||
            !registry.registerVirtualObject(QStringLiteral("/org/a11y/atspi/accessible"), m_registry.get(),
                                            QDBusConnection::SubPath) ||
            !registry.registerService(QStringLiteral("org.a11y.atspi.Registry")) ||
            !m_appBus.registerVirtualObject(QStringLiteral("/org/a11y/atspi/accessible"), m_app.get(),
                                            QDBusConnection::SubPath))
            return QStringLiteral("the fake accessibility objects could not be served");
        return {};
    }

    // The connection on which the app under test finds the launcher.
    QDBusConnection session{QStringLiteral("none")};
    // The switch and who set it.
    bool enabled = false;
    // Counts each Set of IsEnabled, also one that leaves the value as it was.
    int switchSets = 0;
    // The application's tree; "root" is its application object, whose children are its windows.
    QMap<QString, Node> nodes;
    // How long the application takes to answer: 0 at once, less than 0 never.
    int delayMs = 0;
    // When false the registry still answers, with an empty list and not an error.
    bool listsApp = true;

private:
    class Served : public QDBusVirtualObject {
    public:
        enum Kind { launcher, registry, app };
        Served(FakeAtspi& fake, Kind kind) : m_fake(fake), m_kind(kind) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            // The reply is built before any delay, so a change to the nodes while it is held back
            // does not show in it.
            const std::optional<QDBusMessage> reply = m_fake.answer(m_kind, message);
            if (!reply)
                return true;
            if (m_kind != app || m_fake.delayMs == 0) {
                connection.send(*reply);
            } else if (m_fake.delayMs > 0) {
                // The timer's lambda outlives this call, so it holds its own copies of the
                // connection and the reply and does not touch the fake.
                QDBusConnection bus = connection;
                QTimer::singleShot(m_fake.delayMs, [bus, r = *reply] { bus.send(r); });
            }
            // True tells QtDBus the call was dealt with. With a negative delayMs nothing is sent,
            // and the caller waits until its own timeout; false would make QtDBus send an error
            // reply instead.
            return true;
        }

    private:
        FakeAtspi& m_fake;
        Kind m_kind;
    };

    // A property's Get returns a D-Bus variant, so the value is wrapped once more; a bare string
    // or number would have the wrong signature.
    QDBusMessage variant(const QDBusMessage& m, const QVariant& value) {
        return m.createReply(QVariantList{QVariant::fromValue(QDBusVariant(value))});
    }

    std::optional<QDBusMessage> answer(Served::Kind kind, const QDBusMessage& m) {
        const QString method = m.member();
        const QVariantList args = m.arguments();
        if (kind == Served::launcher) {
            if (method == QLatin1String("GetAddress"))
                return m.createReply(QVariantList{m_bus.address()});
            if (method == QLatin1String("Get") && args.value(1).toString() == QLatin1String("IsEnabled"))
                return variant(m, enabled);
            if (method == QLatin1String("Set") && args.value(1).toString() == QLatin1String("IsEnabled")) {
                // Set carries interface, property and value, and the value arrives wrapped in a
                // variant that has to be unwrapped first.
                enabled = args.value(2).value<QDBusVariant>().variant().toBool();
                ++switchSets;
                return m.createReply();
            }
            return m.createErrorReply(QDBusError::UnknownMethod, method);
        }
        if (kind == Served::registry) {
            QList<FakeAtspiRef> apps;
            if (listsApp)
                apps.append(FakeAtspiRef{m_appBus.baseService(),
                                         QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
            return m.createReply(QVariantList{QVariant::fromValue(apps)});
        }
        // The last path element is the node's id: /org/a11y/atspi/accessible/root gives "root".
        // Ids must therefore be valid path elements: letters, digits and underscores.
        const QString id = m.path().section(u'/', -1);
        // This check has to come before nodes[id], which would insert a default node for an
        // unknown id.
        if (!nodes.contains(id))
            return m.createErrorReply(QDBusError::UnknownObject, m.path());
        const Node& node = nodes[id];
        if (method == QLatin1String("GetChildren")) {
            // Children are not looked up here: an id missing from the table is still listed, and a
            // call on it then gets UnknownObject.
            QList<FakeAtspiRef> children;
            for (const QString& child : node.children)
                children.append(
                    FakeAtspiRef{m_appBus.baseService(),
                                 QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/") + child)});
            return m.createReply(QVariantList{QVariant::fromValue(children)});
        }
        if (method == QLatin1String("GetRole"))
            return m.createReply(QVariantList{node.role});
        if (method == QLatin1String("GetState")) {
            // The state set travels as two 32-bit words, so states must be below 64. showing (25)
            // sets bit 25 of the first word; a state 40 would set bit 8 of the second.
            QList<uint> words{0, 0};
            for (quint32 state : node.states)
                words[state / 32] |= 1u << (state % 32);
            return m.createReply(QVariantList{QVariant::fromValue(words)});
        }
        if (method == QLatin1String("GetInterfaces")) {
            QStringList interfaces{QStringLiteral("org.a11y.atspi.Accessible")};
            if (node.text)
                interfaces << QStringLiteral("org.a11y.atspi.Text");
            return m.createReply(QVariantList{interfaces});
        }
        if (method == QLatin1String("GetExtents"))
            return m.createReply(QVariantList{node.extents});
        if (method == QLatin1String("GetAttributes"))
            return m.createReply(QVariantList{QVariant::fromValue(node.document)});
        if (method == QLatin1String("GetText") && node.text) {
            // The end offset is exclusive and a negative one means up to the end: on "alpha", 1
            // and 3 give "lp", 1 and -1 give "lpha".
            const int start = args.value(0).toInt(), end = args.value(1).toInt();
            return m.createReply(QVariantList{node.text->mid(start, end < 0 ? -1 : end - start)});
        }
        if (method == QLatin1String("Get")) {
            const QString name = args.value(1).toString();
            if (name == QLatin1String("Name"))
                return variant(m, node.name);
            if (name == QLatin1String("Description"))
                return variant(m, node.description);
            // Counted in UTF-16 units, the same units GetText's offsets use; an embedded child's
            // U+FFFC counts as one.
            if (name == QLatin1String("CharacterCount") && node.text)
                return variant(m, int(node.text->size()));
        }
        return m.createErrorReply(QDBusError::UnknownMethod, method);
    }

    // Members are destroyed in reverse order, so the served objects go before the application's
    // connection and the bus.
    PrivateBus m_bus;
    QDBusConnection m_appBus{QStringLiteral("none")};
    std::unique_ptr<Served> m_launcher, m_registry, m_app;
};

// A test with the fake accessibility up; skipped where no bus daemon is installed.
class FakeAtspiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QString failed = fake.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    // A skip or a failed assertion only returns from the SetUp it stands in, so a derived fixture
    // that calls this SetUp checks ready() before it goes on.
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    FakeAtspi fake;
};

} // namespace nolvar::test
