#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace nolvar {

namespace {

// The options QApplication and the X11 platform take out of the arguments, written with one dash or two.
// Read as ours, -reverse would be -r -e -v… and print the version.
const QStringList qtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("geometry"),
    QStringLiteral("title"),
    QStringLiteral("icon"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("visual"),
    QStringLiteral("qmljsdebugger"),
};
const QStringList qtFlags = {
    QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("widgetcount"),
    QStringLiteral("nograb"),  QStringLiteral("dograb"),      QStringLiteral("qdevel"),
    QStringLiteral("qdebug"),
};
// Given as -name=value.
const QStringList qtJoined = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                              QStringLiteral("qmljsdebugger=")};

// The arguments without Qt's own options and their values.
QStringList ownArguments(const QStringList& arguments) {
    QStringList own;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            own.append(argument);
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (qtFlags.contains(name))
            continue;
        if (std::any_of(qtJoined.begin(), qtJoined.end(),
                        [&](const QString& prefix) { return name.startsWith(prefix); }))
            continue;
        if (qtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        own.append(argument);
    }
    return own;
}

} // namespace

std::optional<int> readCommandLine(QCommandLineParser& parser, int& argc, char** argv) {
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool read = parser.parse(ownArguments(arguments));
    const bool helps = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (helps || parser.isSet(version)) {
        // A core application needs no display and gives the usage line the program's name. showHelp and
        // showVersion print and end the program.
        QCoreApplication core(argc, argv);
        if (helps)
            parser.showHelp(0);
        parser.showVersion();
    }
    if (!read) {
        const QString program = QFileInfo(arguments.value(0)).fileName();
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(program),
                     qPrintable(parser.errorText()), qPrintable(program));
        return 2;
    }
    return std::nullopt;
}

} // namespace nolvar
