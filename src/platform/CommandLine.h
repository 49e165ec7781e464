#pragma once

#include <optional>

class QCommandLineParser;

namespace nolvar {

// Reads a program's own options as desktop programs do, before the application object is made, so that it
// needs no display (over ssh, in a script). Qt's own options (-platform, -reverse, -stylesheet FILE…) are
// left for the application to take. --help prints the usage of the parser's options, --version the
// program's name and version (the application's), and the program ends with 0; an unknown option, or one
// without its value, is named on the error output with a pointer to --help, and the exit code 2 is given
// back. Gives nothing when the program goes on, with the parser holding what it read. Adds --help and
// --version to the parser; call it with the parser holding the program's own options.
std::optional<int> readCommandLine(QCommandLineParser& parser, int& argc, char** argv);

} // namespace nolvar
