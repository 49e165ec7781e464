#include "widgets/host/HostTrayMenu.h"

#include "design/MenuItem.h"
#include "widgets/host/WidgetHost.h"

#include <QApplication>
#include <QMenu>

namespace nolvar {

QMenu* makeHostTrayMenu(WidgetHost& host, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("Nolvar widgets"));
    QObject::connect(menu->addAction(menuText(QString::fromUtf8("Add widget…"))), &QAction::triggered, &host,
                     &WidgetHost::showGallery);
    QAction* show = menu->addAction(menuText(QStringLiteral("Show widgets")));
    QObject::connect(show, &QAction::triggered, &host, &WidgetHost::showWidgets);
    // Widgets come and go, and a later launch with --board may make a board: brought up to date as it opens.
    auto offer = [show, &host] { show->setVisible(host.board() || !host.widgets().isEmpty()); };
    offer();
    QObject::connect(menu, &QMenu::aboutToShow, show, offer);
    menu->addSeparator();
    QObject::connect(menu->addAction(menuText(QStringLiteral("Quit widgets"))), &QAction::triggered, qApp,
                     &QApplication::quit);
    return menu;
}

} // namespace nolvar
