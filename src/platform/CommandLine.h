#pragma once

#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace nolvar {

// Reads a program's arguments as desktop programs do, with --help and --version added to the parser's
// options: --help prints the usage, --version the program's name and version (the application's), and
// either ends the program with 0; an unknown option, or one without its value, is named on
// the error output with a pointer to --help, and the exit code 2 is given back. Gives nothing when the
// program goes on.
std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments);

} // namespace nolvar
