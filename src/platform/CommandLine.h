#pragma once

#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace nolvar {

// Answers --help and --version from the program's raw arguments, before the application object is made, so
// that both work without a display (over ssh, in a script): --help prints the usage of the parser's options,
// --version the program's name and version (the application's), and the program ends with 0. Adds both
// options to the parser; call it first, with the parser holding the program's own options.
void answerHelpAndVersion(QCommandLineParser& parser, int& argc, char** argv);

// Reads a program's arguments (the application's, with Qt's own options taken out) as desktop programs do,
// after answerHelpAndVersion: an unknown option, or one without its value, is named on the error output with
// a pointer to --help, and the exit code 2 is given back. Gives nothing when the program goes on.
std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments);

} // namespace nolvar
