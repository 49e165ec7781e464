#include "client/AppInfo.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/NolvarStyle.h"
#include "platform/CommandLine.h"
#include "platform/DisplayOpening.h"
#include "platform/SingleInstance.h"
#include "widgets/WidgetPieces.h"
#include "widgets/host/HostIcon.h"
#include "widgets/host/HostTrayMenu.h"
#include "widgets/host/PlacedWidget.h"
#include "widgets/host/WidgetHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

// nolvar-widgets: the desktop widgets of Nolvar. One runs per user; a later launch asks the running one to
// show its gallery (--gallery) or board (--board) and ends.
int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("nolvar-widgets"));
    QApplication::setOrganizationName(QStringLiteral("nolvar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nolvar widgets"));
    QApplication::setDesktopFileName(QStringLiteral("nolvar-widgets"));
    QApplication::setApplicationVersion(nolvar::appShortVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The desktop widgets of Nolvar."));
    const QCommandLineOption boardOption(QStringLiteral("board"),
                                         QStringLiteral("Lay every widget out in one window."));
    const QCommandLineOption galleryOption(QStringLiteral("gallery"),
                                           QStringLiteral("Show the gallery of widgets to add."));
    parser.addOption(boardOption);
    parser.addOption(galleryOption);
    if (const std::optional<int> exitCode = nolvar::readCommandLine(parser, argc, argv))
        return *exitCode;
    nolvar::DisplayOpening opening(argv[0]);
    QApplication qapp(argc, argv);
    opening.opened();
    QApplication::setQuitOnLastWindowClosed(false);

    nolvar::SingleInstance instance(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                        .filePath(QStringLiteral("nolvar-widgets.socket")));
    if (!instance.listen() && !instance.isFirst()) {
        const QString ask = parser.isSet(galleryOption) ? QStringLiteral("gallery")
                            : parser.isSet(boardOption) ? QStringLiteral("board")
                                                        : QString();
        const bool taken = QCoro::waitFor(nolvar::SingleInstance::handOff(instance.path(), ask));
        if (!taken)
            std::fprintf(stderr, "nolvar-widgets already runs and did not answer.\n");
        return taken ? 0 : 1;
    }

    nolvar::Appearance::shared().start();
    nolvar::registerFonts();
    // The app's look, so that the host's menus, board and gallery read as the app's own.
    nolvar::NolvarStyle::install();
    nolvar::setWidgetLinkOpener(&nolvar::PlacedWidget::openThroughDesktop);

    // Wayland lets no window place itself or stay below the others: there every widget sits on one board.
    nolvar::WidgetHost::Options options;
    const bool board =
        parser.isSet(boardOption) || QGuiApplication::platformName() == QLatin1String("wayland");
    options.mode = board ? nolvar::WidgetHost::Mode::board : nolvar::WidgetHost::Mode::desktop;
    nolvar::WidgetHost host(std::move(options));
    host.start();

    QObject::connect(&instance, &nolvar::SingleInstance::linkReceived, &host, [&host](const QString& ask) {
        if (ask == QLatin1String("board"))
            host.showBoard();
        else
            host.showGallery();
    });
    QObject::connect(&instance, &nolvar::SingleInstance::activated, &host, [&host] {
        if (host.board())
            host.showBoard();
        else
            host.showGallery();
    });

    const std::unique_ptr<QMenu> trayMenu(nolvar::makeHostTrayMenu(host));
    QSystemTrayIcon tray(nolvar::hostIcon());
    tray.setToolTip(QStringLiteral("Nolvar widgets"));
    tray.setContextMenu(trayMenu.get());
    tray.show();

    // Without a tray there is no other way in: the gallery opens when asked, or when nothing is placed yet.
    if (parser.isSet(galleryOption) || host.widgets().isEmpty())
        host.showGallery();
    if (host.board() && !host.widgets().isEmpty())
        host.showBoard();
    return qapp.exec();
}
