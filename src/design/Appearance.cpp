#include "design/Appearance.h"

#include "client/Settings.h"
#include "design/Palette.h"
#include "platform/DBusCall.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

namespace {

const char* const portalService = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const portalInterface = "org.freedesktop.portal.Settings";
const char* const appearanceNamespace = "org.freedesktop.appearance";
const char* const interfaceNamespace = "org.gnome.desktop.interface";
// Widgets given a scheme of their own, and whether it is dark. Every painted view asks on each paint, so
// the walk up its parents looks here rather than through each parent's properties.
QHash<const QWidget*, bool>& forcedSchemes() {
    static QHash<const QWidget*, bool> forced;
    return forced;
}
// A portal that does not answer within this time is taken as absent.
constexpr int portalTimeoutMs = 3000;

// The portal's Read wraps the value in one or more variants.
QVariant unwrap(QVariant value) {
    for (int i = 0; i < 4 && value.canConvert<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<ColorScheme> themeScheme(const QString& raw) {
    if (raw == QLatin1String("light"))
        return ColorScheme::light;
    if (raw == QLatin1String("dark"))
        return ColorScheme::dark;
    return std::nullopt;
}

// Reads one setting of the settings portal and hands its value to `apply` while `owner` lives. No portal, or
// no such setting: nothing is applied and the fallbacks stay.
QCoro::Task<> readSetting(QPointer<QObject> owner, QString nameSpace, QString key,
                          std::function<void(const QVariant&)> apply) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    call << nameSpace << key;
    auto reading = DBusCall::call(QDBusConnection::sessionBus(), call, portalTimeoutMs);
    const QDBusMessage reply = co_await std::move(reading);
    if (!owner || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return;
    apply(reply.arguments().constFirst());
}

} // namespace

Appearance& Appearance::shared() {
    static Appearance* instance = new Appearance(qApp);
    return *instance;
}

Appearance::Appearance(QObject* parent) : QObject(parent) {
    m_forcedByTheme = themeScheme(theme());
    m_scheme = m_forcedByTheme.value_or(ColorScheme::light);
}

void Appearance::start() {
    if (m_started)
        return;
    m_started = true;
    applyPalette();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // D-Bus resolves the slot's parameter types by name: QDBusVariant must be a known type by now.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readPortal(appearanceNamespace, "color-scheme");
    readPortal(interfaceNamespace, "enable-animations");
}

void Appearance::readPortal(const QString& nameSpace, const QString& key) {
    readSetting(this, nameSpace, key,
                [this, nameSpace, key](const QVariant& value) { applyPortalSetting(nameSpace, key, value); });
}

void Appearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    applyPortalSetting(nameSpace, key, value.variant());
}

void Appearance::applyPortalSetting(const QString& nameSpace, const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (nameSpace == QLatin1String(appearanceNamespace) && key == QLatin1String("color-scheme")) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        // 1 prefers dark, 2 prefers light, 0 (or anything else) states no preference.
        if (!ok || scheme == 0 || scheme > 2)
            m_desktop.reset();
        else
            m_desktop = scheme == 1 ? ColorScheme::dark : ColorScheme::light;
        update();
    } else if (nameSpace == QLatin1String(interfaceNamespace) && key == QLatin1String("enable-animations")) {
        if (value.canConvert<bool>())
            setReducedMotion(!value.toBool());
    }
}

QString Appearance::theme() const {
    return settings::theme.read();
}

void Appearance::setTheme(const QString& raw) {
    settings::theme.write(raw);
    reloadTheme();
}

void Appearance::reloadTheme() {
    m_forcedByTheme = themeScheme(theme());
    update();
}

void Appearance::update() {
    const ColorScheme next = m_forcedByTheme.value_or(m_desktop.value_or(ColorScheme::light));
    if (next == m_scheme)
        return;
    m_scheme = next;
    applyPalette();
    emit changed(m_scheme);
}

void Appearance::applyPalette() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::setPalette(Palette::qtPalette(isDark()));
    // Painted views resolve their tokens on the next paint.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        w->update();
}

void Appearance::setReducedMotion(bool reduced) {
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    emit reducedMotionChanged(reduced);
}

bool Appearance::isDark(const QWidget* widget) {
    const QHash<const QWidget*, bool>& forced = forcedSchemes();
    if (!forced.isEmpty())
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (const auto at = forced.constFind(w); at != forced.cend())
                return *at;
    return shared().isDark();
}

void Appearance::force(QWidget* widget, std::optional<ColorScheme> scheme) {
    if (!widget)
        return;
    if (!scheme) {
        forcedSchemes().remove(widget);
        widget->setPalette(QPalette());
    } else {
        const bool dark = *scheme == ColorScheme::dark;
        if (!forcedSchemes().contains(widget))
            QObject::connect(widget, &QObject::destroyed, [widget] { forcedSchemes().remove(widget); });
        forcedSchemes().insert(widget, dark);
        widget->setPalette(Palette::qtPalette(dark));
    }
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

} // namespace nolvar

#include "moc_Appearance.cpp"
