#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace nolvar {

std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
    parser.addHelpOption();
    parser.addVersionOption();
    if (!parser.parse(arguments)) {
        const QString program = QFileInfo(arguments.value(0)).fileName();
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(program),
                     qPrintable(parser.errorText()), qPrintable(program));
        return 2;
    }
    // --help and --help-all print the usage, --version the name and version, and end the program here.
    parser.process(arguments);
    return std::nullopt;
}

} // namespace nolvar
