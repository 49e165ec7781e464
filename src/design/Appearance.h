#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

namespace nolvar {

enum class ColorScheme { light, dark };

// The app-wide appearance: the theme setting (settings::theme) when it forces light or dark, else the
// desktop's colour scheme from the settings portal, else light. Also reports the desktop's wish for
// reduced motion. One per process, on the main thread: the appearance is app-wide, like the palette.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& shared();

    // Asks the settings portal for the colour scheme and the animation setting and follows its changes.
    // Never blocks: the answers arrive later, and without a portal the fallbacks stay.
    void start();

    ColorScheme scheme() const { return m_scheme; }
    bool isDark() const { return m_scheme == ColorScheme::dark; }
    bool reducedMotion() const { return m_reducedMotion; }

    // The desktop's preference as the portal last told it; none when it has none or never answered.
    std::optional<ColorScheme> desktopScheme() const { return m_desktop; }

    // The stored theme text ("light", "dark", "system" or anything else, which means system).
    QString theme() const;
    // Stores the theme text and applies it.
    void setTheme(const QString& raw);
    // Reads the theme setting again and applies it; call after another writer changed the setting.
    void reloadTheme();

    // Handles one setting value from the portal (a Read reply or a SettingChanged signal).
    void applyPortalSetting(const QString& nameSpace, const QString& key, const QVariant& value);

    // Whether `widget` is drawn dark: the nearest forced appearance up its parents, else the app's.
    static bool isDark(const QWidget* widget);
    // Forces an appearance on a widget and its children (none: follow the app again).
    static void force(QWidget* widget, std::optional<ColorScheme> scheme);

signals:
    void changed(nolvar::ColorScheme scheme);
    void reducedMotionChanged(bool reduced);

private slots:
    // The portal's SettingChanged signal.
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    explicit Appearance(QObject* parent = nullptr);
    void readPortal(const QString& nameSpace, const QString& key);
    void update();
    void applyPalette();
    void setReducedMotion(bool reduced);

    ColorScheme m_scheme = ColorScheme::light;
    std::optional<ColorScheme> m_desktop;
    std::optional<ColorScheme> m_forcedByTheme;
    bool m_reducedMotion = false;
    bool m_started = false;
};

} // namespace nolvar
