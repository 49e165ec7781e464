#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace nolvar {

void answerHelpAndVersion(QCommandLineParser& parser, int& argc, char** argv) {
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Qt's own options (-platform, -display…) are unknown here: they are read once the application is made,
    // and only --help and --version are answered now.
    parser.parse(arguments);
    const bool helps = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (!helps && !parser.isSet(version))
        return;
    // A core application needs no display and gives the usage line the program's name. showHelp and
    // showVersion print and end the program.
    QCoreApplication core(argc, argv);
    if (helps)
        parser.showHelp(0);
    parser.showVersion();
}

std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        const QString program = QFileInfo(arguments.value(0)).fileName();
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(program),
                     qPrintable(parser.errorText()), qPrintable(program));
        return 2;
    }
    return std::nullopt;
}

} // namespace nolvar
