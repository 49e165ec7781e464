#include "shell/TrayMenu.h"

#include "platform/x11/TrayHostWatch.h"

#include "client/AppInfo.h"
#include "design/BrandMark.h"
#include "design/MenuItem.h"
#include "session/AppModel.h"
#include "shell/ShellHooks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace nolvar {

size_t qHash(const MenuBarItem& item, size_t seed) noexcept {
    return qHashMulti(seed, item.id, item.label, item.enabled);
}

QList<MenuBarItem> menuBarItems(const std::optional<Me>& me, SeancePort::State seance, bool hasUnsent,
                                const QString& versionLabel) {
    QList<MenuBarItem> items;
    items.append({QStringLiteral("ask"), QStringLiteral("Ask Nolvar")});
    if (me && me->previews.contains(QStringLiteral("context")))
        items.append({QStringLiteral("keep"), QStringLiteral("Keep something")});
    items.append({QStringLiteral("new-chat"), QStringLiteral("New chat")});
    if (seance == SeancePort::State::listening || seance == SeancePort::State::preparing)
        items.append({QStringLiteral("stop-seance"), QStringLiteral("Stop the séance")});
    else if (hasUnsent)
        items.append({QStringLiteral("unsent-seance"), QStringLiteral("Send or delete the séance")});
    else
        items.append({QStringLiteral("record-seance"), QStringLiteral("Record a séance")});
    items.append({QStringLiteral("open"), QStringLiteral("Open Nolvar")});
    items.append({QStringLiteral("separator"), QString(), false});
    if (!me) {
        items.append({QStringLiteral("sign-in"), QStringLiteral("Sign in")});
    } else {
        items.append({QStringLiteral("email"), me->account.email, false});
        items.append({QStringLiteral("sign-out"), QStringLiteral("Sign out")});
    }
    items.append({QStringLiteral("separator"), QString(), false});
    items.append({QStringLiteral("version"), QStringLiteral("Nolvar ") + versionLabel, false});
    items.append({QStringLiteral("quit"), QStringLiteral("Quit Nolvar")});
    return items;
}

QIcon trayIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(markOnSquare(side, QColor(appIconSquare))));
    return icon;
}

TrayMenu::TrayMenu(AppModel& app, ShellHooks& hooks, std::function<void()> openMain, QObject* parent)
    : QObject(parent), m_app(app), m_hooks(hooks), m_openMain(std::move(openMain)), m_menu(new QMenu) {
    connect(&app, &AppModel::meChanged, this, &TrayMenu::rebuild);
    connect(&app, &AppModel::seanceChanged, this, &TrayMenu::rebuild);
    // Brought up to date as it opens too, in case a notice was missed.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayMenu::rebuild);
    rebuild();
}

TrayMenu::~TrayMenu() {
    delete m_tray.data();
    delete m_menu;
}

QList<MenuBarItem> TrayMenu::currentItems() const {
    const SeancePort& seance = m_app.seance();
    return menuBarItems(m_app.me(), seance.state(), seance.hasUnsent(), appVersionLabel());
}

void TrayMenu::rebuild() {
    QList<MenuBarItem> items = currentItems();
    // The séance's clock and transcript change often; the menu only when its entries do.
    if (m_built && items == m_items)
        return;
    m_items = std::move(items);
    m_built = true;
    // A pick can change the entries from inside its own action's signal: the old actions go once it returns.
    for (QAction* action : m_menu->actions()) {
        m_menu->removeAction(action);
        action->deleteLater();
    }
    for (const MenuBarItem& item : m_items) {
        if (item.id == QLatin1String("separator")) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(menuText(item.label));
        action->setEnabled(item.enabled);
        if (item.id == QLatin1String("quit"))
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        const QString id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
    }
}

void TrayMenu::trigger(const QString& id) {
    if (id == QLatin1String("ask")) {
        if (m_hooks.showQuickAsk)
            m_hooks.showQuickAsk();
    } else if (id == QLatin1String("keep")) {
        if (m_hooks.keep)
            m_hooks.keep();
    } else if (id == QLatin1String("new-chat")) {
        m_app.setPlace(Place::chat(), {PlaceRequest::newChat()});
        m_openMain();
    } else if (id == QLatin1String("stop-seance")) {
        if (m_hooks.stopSeance)
            m_hooks.stopSeance();
    } else if (id == QLatin1String("unsent-seance")) {
        m_app.setPlace(Place::seance());
        m_openMain();
    } else if (id == QLatin1String("record-seance")) {
        m_app.openSeance(true, QString(), QString());
        m_openMain();
    } else if (id == QLatin1String("open") || id == QLatin1String("sign-in")) {
        m_openMain();
    } else if (id == QLatin1String("sign-out")) {
        // Asked as from the account menu: it asks first while the user's input is held.
        m_app.commands().signOut();
    } else if (id == QLatin1String("quit")) {
        if (m_quit)
            m_quit();
        else
            QApplication::quit();
    }
}

bool TrayMenu::showInTray() {
    if (m_tray)
        return QSystemTrayIcon::isSystemTrayAvailable();
    // Away from X11 Qt always speaks StatusNotifierItem and registers whenever a host comes.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        makeIcon();
        return QSystemTrayIcon::isSystemTrayAvailable();
    }
    // On X11 Qt chooses between StatusNotifierItem and XEmbed once, when the first icon is made: it waits
    // for a host of either kind.
    if (!m_hostWatch) {
        m_hostWatch = new TrayHostWatch(this);
        connect(m_hostWatch, &TrayHostWatch::found, this, [this] {
            if (!m_tray)
                makeIcon();
        });
        m_hostWatch->start();
    }
    return m_tray != nullptr;
}

void TrayMenu::makeIcon() {
    m_tray = new QSystemTrayIcon(trayIcon(), this);
    m_tray->setToolTip(QStringLiteral("Nolvar"));
    m_tray->setContextMenu(m_menu);
    // Shown even if the tray goes away: Qt puts the icon back in the next one.
    m_tray->show();
}

} // namespace nolvar

#include "moc_TrayMenu.cpp"
