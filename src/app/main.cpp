#include "client/AppInfo.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "shell/NolvarApp.h"

#include <QApplication>
#include <QCoroTask>

// The first launch becomes the running app; a later one hands its link (or a plain activation) to it and
// ends.
int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("nolvar"));
    QApplication::setOrganizationName(QStringLiteral("nolvar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nolvar"));
    QApplication::setDesktopFileName(QStringLiteral("nolvar"));
    QApplication::setApplicationVersion(nolvar::appShortVersion());
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    const QString link = arguments.isEmpty() ? QString() : arguments.constFirst();

    nolvar::SingleInstance instance;
    if (!instance.listen()) {
        if (QCoro::waitFor(nolvar::SingleInstance::handOff(instance.path(), link)))
            return 0;
        // Nobody took the link: carry on as the running app.
    }

    nolvar::Appearance::shared().start();
    nolvar::registerFonts();

    nolvar::NolvarApp app;
    QObject::connect(&instance, &nolvar::SingleInstance::linkReceived, &app, &nolvar::NolvarApp::receiveLink);
    QObject::connect(&instance, &nolvar::SingleInstance::activated, &app, &nolvar::NolvarApp::openMain);
    QObject::connect(&nolvar::NotificationCenter::shared(), &nolvar::NotificationCenter::activated, &app,
                     &nolvar::NolvarApp::receiveTap);
    if (!link.isEmpty())
        app.receiveLink(link);
    app.openMain();
    return qapp.exec();
}
