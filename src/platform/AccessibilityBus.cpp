#include "platform/AccessibilityBus.h"

#include "platform/DBusCall.h"

#include <QDBusVariant>

namespace nolvar {

namespace {

const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString isEnabled = QStringLiteral("IsEnabled");

QDBusMessage launcherCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(AccessibilityBus::service),
                                          QString::fromLatin1(AccessibilityBus::path), interface, method);
}

} // namespace

QCoro::Task<std::optional<QString>> AccessibilityBus::address(QDBusConnection session, int timeoutMs) {
    const QDBusMessage call = launcherCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = co_await DBusCall::call(session, call, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QString address = reply.arguments().constFirst().toString();
    if (address.isEmpty())
        co_return std::nullopt;
    co_return address;
}

QCoro::Task<std::optional<bool>> AccessibilityBus::isOn(QDBusConnection session, int timeoutMs) {
    QDBusMessage get = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << statusInterface << isEnabled;
    const QDBusMessage reply = co_await DBusCall::call(session, get, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<bool> AccessibilityBus::switchOn(QDBusConnection session, int timeoutMs) {
    QDBusMessage set = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << statusInterface << isEnabled << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = co_await DBusCall::call(session, set, timeoutMs);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace nolvar
