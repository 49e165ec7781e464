#include "app/AppScreens.h"
#include "client/AppInfo.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "people/WidgetFeed.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "seance/Calendrier.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "seance/SeanceAudioEngine.h"
#include "seance/SeanceSessionPort.h"
#include "seance/screens/NotchController.h"
#include "session/AppModel.h"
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

    // The séance engine on this computer's sound server and speech models, with the user's words.
    nolvar::Seance::Dependencies seanceParts;
    seanceParts.audio = nolvar::SeanceAudioEngine::system(
        [] { return nolvar::Lexicon::shared().analysisContext().value_or(QStringList()); });
    nolvar::Seance::configureShared(std::move(seanceParts));

    nolvar::NolvarApp app;
    nolvar::SeanceSessionPort seancePort(nolvar::Seance::shared());
    app.model().setSeancePort(&seancePort);
    app.model().setCalendarPort(&nolvar::Calendrier::shared());
    app.model().setWidgetFeedPort(&nolvar::WidgetFeed::shared());
    app.setScreens(std::make_unique<nolvar::AppScreens>());
    app.hooks().stopSeance = [] {
        auto stopping = nolvar::Seance::shared().stop();
        (void)stopping;
    };
    nolvar::NotchController::shared().setReturn(&app.model(), [&app] { app.openMain(); });
    nolvar::NotchController::shared().start();
    QObject::connect(&instance, &nolvar::SingleInstance::linkReceived, &app, &nolvar::NolvarApp::receiveLink);
    QObject::connect(&instance, &nolvar::SingleInstance::activated, &app, &nolvar::NolvarApp::openMain);
    QObject::connect(&nolvar::NotificationCenter::shared(), &nolvar::NotificationCenter::activated, &app,
                     &nolvar::NolvarApp::receiveTap);
    if (!link.isEmpty())
        app.receiveLink(link);
    app.openMain();
    return qapp.exec();
}
