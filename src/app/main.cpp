#include "app/AppEngines.h"
#include "client/AppInfo.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "people/WidgetFeed.h"
#include "platform/CommandLine.h"
#include "platform/DisplayOpening.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "seance/Lexicon.h"
#include "seance/SeanceAudioEngine.h"
#include "session/AppModel.h"
#include "shell/NolvarApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QMessageBox>

#include <cstdio>

#include <unistd.h>

// The first launch becomes the running app; a later one hands its link (or a plain activation) to it and
// ends, saying so when the running app did not take it.
int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("nolvar"));
    QApplication::setOrganizationName(QStringLiteral("nolvar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nolvar"));
    QApplication::setDesktopFileName(QStringLiteral("nolvar"));
    QApplication::setApplicationVersion(nolvar::appShortVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Nolvar, the desktop assistant for the working day."));
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A tesquaar: link to open in the running app."),
                                 QStringLiteral("[link]"));
    if (const std::optional<int> exitCode = nolvar::readCommandLine(parser, argc, argv))
        return *exitCode;
    nolvar::DisplayOpening opening(argv[0]);
    // Before the platform takes it: a later launch hands it to the running app, whose window comes forward.
    const nolvar::DesktopActivation activation = nolvar::DesktopActivation::fromEnvironment();
    QApplication qapp(argc, argv);
    opening.opened();
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = parser.positionalArguments();
    const QString link = arguments.isEmpty() ? QString() : arguments.constFirst();

    nolvar::SingleInstance instance;
    if (!instance.listen() && !instance.isFirst()) {
        // Another launch runs the app: this one only hands over, and never becomes a second app.
        const auto outcome =
            QCoro::waitFor(nolvar::SingleInstance::handOffLink(instance.path(), link, 2000, activation));
        if (outcome == nolvar::SingleInstance::HandOff::taken)
            return 0;
        const QString refusal = nolvar::SingleInstance::refusalText(outcome);
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        // Started from a terminal, the user reads it there. Launched by a browser, nobody reads the terminal:
        // the box says it, in front of the windows the browser left above it.
        const QString platform = QGuiApplication::platformName();
        if (!isatty(STDERR_FILENO) && platform != QLatin1String("offscreen") &&
            platform != QLatin1String("minimal")) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Nolvar"), refusal, QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.show();
            box.raise();
            box.activateWindow();
            box.exec();
        }
        return 1;
    }

    nolvar::Appearance::shared().start();
    nolvar::registerFonts();

    // The séance engine on this computer's sound server and speech models, with the user's words.
    nolvar::AppEngines::Parts parts;
    parts.seance.audio = nolvar::SeanceAudioEngine::system(
        [] { return nolvar::Lexicon::shared().analysisContext().value_or(QStringList()); });
    // The engines outlive the app, whose screens and ports point at them.
    nolvar::AppEngines engines(std::move(parts));

    // The glance the widgets show, fed while signed in; it outlives the app model that reaches it.
    nolvar::WidgetFeed widgetFeed;
    nolvar::NolvarApp app(nolvar::Scheduler::system(), engines.screens());
    app.model().setWidgetFeedPort(&widgetFeed);
    engines.install(app);
    engines.start(app);
    QObject::connect(&instance, &nolvar::SingleInstance::linkReceived, &app, &nolvar::NolvarApp::receiveLink);
    QObject::connect(&instance, &nolvar::SingleInstance::activated, &app, &nolvar::NolvarApp::openMain);
    QObject::connect(&nolvar::NotificationCenter::shared(), &nolvar::NotificationCenter::activated, &app,
                     &nolvar::NolvarApp::receiveTap);
    if (!link.isEmpty())
        app.receiveLink(link);
    app.openMain();
    return qapp.exec();
}
