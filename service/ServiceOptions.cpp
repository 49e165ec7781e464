/*
 * Turns the command line and a few environment variables into one set of options, or into a reason
 * why it cannot. The arguments are walked first and only gather raw texts; the checks on port,
 * data file and faults follow in that order, so the first failing one supplies the message. The
 * environment is reached only through the function passed in, which lets a caller supply its own
 * values.
 */
#include "ServiceOptions.h"

#include <algorithm>
#include <cctype>

namespace nolvar::service {

namespace {

// Accepts digits only, so "-1", "+80" and " 80" are refused. The limit of five characters keeps
// std::stoi from throwing, as 99999 is the largest value it can meet; the range check then turns
// away 65536 to 99999. Leading zeros pass: "00080" gives 80.
std::optional<int> readPort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int port = std::stoi(text);
    if (port > 65535)
        return std::nullopt;
    return port;
}

// The first usable variable wins: with XDG_DATA_HOME unset, empty or relative and HOME at
// /home/me, the result is /home/me/.local/share/nolvar-service/state.db. An empty HOME counts as
// none.
std::optional<std::string> defaultDataFile(const ServiceOptions::Environment& environment) {
    std::string base;
    // A relative XDG_DATA_HOME is to be ignored.
    if (const auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
        base = *xdg;
    else if (const auto home = environment("HOME"); home && !home->empty())
        base = *home + "/.local/share";
    else
        return std::nullopt;
    return base + "/nolvar-service/state.db";
}

} // namespace

std::optional<ServiceOptions> ServiceOptions::parse(const std::vector<std::string>& args,
                                                    const Environment& environment, std::string& error) {
    ServiceOptions options;
    // Read first so that --port can replace it below: a malformed variable does no harm when the
    // flag is given. A variable that is set but empty still counts as a value and is refused.
    std::optional<std::string> portText = environment("NOLVAR_SERVICE_PORT");
    const char* portSource = "NOLVAR_SERVICE_PORT";
    std::optional<std::string> dataFile;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        // Help ends the walk at once, before the later arguments, the port and the faults are
        // checked. A bad argument ahead of it is still reported.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Splits at the first equals sign only, so "--data=a=b" names the file "a=b", and
        // "--port=" yields an empty value rather than a missing one.
        if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name != "--port" && name != "--data") {
            error = "unknown argument \"" + arg + "\"";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 == args.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it again: in "--port --help" the port text is "--help". When a flag is
            // repeated, the last value wins.
            value = args[++i];
        }
        if (name == "--port") {
            portText = value;
            portSource = "--port";
        } else {
            dataFile = value;
        }
    }

    if (portText) {
        const auto port = readPort(*portText);
        if (!port) {
            error =
                std::string(portSource) + " must be a port number from 0 to 65535, not \"" + *portText + "\"";
            return std::nullopt;
        }
        options.port = *port;
    }
    // Must come before the default is filled in: an empty name given on purpose is an error, while
    // an absent one falls back to the default.
    if (dataFile && dataFile->empty()) {
        error = "--data needs a file name";
        return std::nullopt;
    }
    if (!dataFile)
        dataFile = defaultDataFile(environment);
    if (!dataFile) {
        error = "no HOME or XDG_DATA_HOME to keep the state in; give --data FILE";
        return std::nullopt;
    }
    options.dataFile = *dataFile;
    if (const auto faults = environment("NOLVAR_SERVICE_FAULTS"); faults && !faults->empty()) {
        // On failure the reason lands in error, which is then prefixed with the variable's name so
        // that the user knows which input to correct.
        auto list = Fault::parseList(*faults, error, &options.randomFaults);
        if (!list) {
            error = "NOLVAR_SERVICE_FAULTS: " + error;
            return std::nullopt;
        }
        options.faults = std::move(*list);
    }
    return options;
}

const char* ServiceOptions::usage() {
    return "Usage: nolvar-service [--port N] [--data FILE]\n"
           "  --port N     port on 127.0.0.1 (default $NOLVAR_SERVICE_PORT, else 8765; 0 picks a free one)\n"
           "  --data FILE  SQLite state file (default $XDG_DATA_HOME/nolvar-service/state.db,\n"
           "               else ~/.local/share/nolvar-service/state.db)\n"
           "For tests, $NOLVAR_SERVICE_FAULTS may list requests to fail on purpose, as JSON:\n"
           "  [{\"method\": \"PATCH\", \"path\": \"/api/tasks/:id\", \"status\": 409, \"error\": \"No.\"},\n"
           "   {\"method\": \"GET\", \"path\": \"/api/me\", \"delay\": 3000, \"times\": 2},\n"
           "   {\"method\": \"POST\", \"path\": \"/api/chats\", \"status\": 503, \"delay\": 2000},\n"
           "   {\"method\": \"POST\", \"path\": \"/api/ask\", \"stall\": true, \"delay\": 5000},\n"
           "   {\"method\": \"POST\", \"path\": \"/api/tasks\", \"status\": 503, \"after\": true},\n"
           "   {\"method\": \"POST\", \"path\": \"/api/ask\", \"drop\": true, \"after\": true, \"pieces\": 4},\n"
           "   {\"method\": \"*\", \"path\": \"/api/brain\", \"drop\": true}]\n"
           "(a stalled request is handled at once, its reply held back for the delay; one \"after\" is\n"
           "handled, then its reply refused or dropped, a stream's after \"pieces\" of it)\n"
           "and one element {\"seed\": 7, \"delay\": 3000, \"rate\": 0.1, \"drop\": 0.25, \"late\": 0.5,\n"
           "\"path\": \"/api/\"} fails every other request under the path at random, the same way for the "
           "same\n"
           "seed: a delay up to \"delay\" ms, most short, and at \"rate\" a refusal (503) or, at \"drop\" "
           "of\n"
           "those, a dropped connection, after the delay at \"late\" of them, and once handled at\n"
           "\"after\" (default 0) of them.\n";
}

} // namespace nolvar::service
