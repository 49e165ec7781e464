#pragma once

#include "client/Me.h"
#include "session/SeancePort.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace nolvar {

class TrayHostWatch;
class AppModel;
struct ShellHooks;

// One entry of the tray menu: what it does (id), its text, and whether it can be chosen. A separator has
// the id "separator".
struct MenuBarItem {
    QString id;
    QString label;
    bool enabled = true;

    friend bool operator==(const MenuBarItem&, const MenuBarItem&) = default;
};

size_t qHash(const MenuBarItem& item, size_t seed = 0) noexcept;

// The tray menu's entries for a profile and the séance's state: "Ask Nolvar", "Keep something" (with the
// "context" preview), "New chat", one séance entry, "Open Nolvar", "Sign in" or the e-mail address and
// "Sign out", the version line and "Quit Nolvar".
QList<MenuBarItem> menuBarItems(const std::optional<Me>& me, SeancePort::State seance, bool hasUnsent,
                                const QString& versionLabel);

// The brand mark for the tray: a white mark on a dark rounded square with a light rim, readable on light and
// dark panels alike (the panel's colour is not the app's theme, and cannot be known).
QIcon trayIcon();

// The app's entry in the system tray (the menu-bar menu of other desktops): its menu follows the profile
// and the séance.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    TrayMenu(AppModel& app, ShellHooks& hooks, std::function<void()> openMain, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return m_menu; }
    QList<MenuBarItem> currentItems() const;
    // Runs an entry by its id.
    void trigger(const QString& id);
    // How "Quit Nolvar" ends the app (the main window's quit, which asks first while a dialog holds typed
    // text); the application's quit when none is given.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Puts the icon in the tray; false when the desktop has no tray yet, in which case the icon appears as
    // soon as a tray of either kind (StatusNotifierItem or XEmbed) starts.
    bool showInTray();

public slots:
    // Builds the menu again when its entries changed (the profile, the séance's state or its content).
    void rebuild();

private:
    void makeIcon();

    AppModel& m_app;
    ShellHooks& m_hooks;
    std::function<void()> m_openMain;
    std::function<void()> m_quit;
    QMenu* m_menu;
    QPointer<QSystemTrayIcon> m_tray;
    TrayHostWatch* m_hostWatch = nullptr;
    QList<MenuBarItem> m_items;
    bool m_built = false;
};

} // namespace nolvar
