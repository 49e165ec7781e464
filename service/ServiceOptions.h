#pragma once

#include "Faults.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolvar::service {

// The command line of nolvar-service.
struct ServiceOptions {
    int port = 8765;
    std::string dataFile;
    bool help = false;
    // For tests of the app, from NOLVAR_SERVICE_FAULTS: requests to fail on purpose, and a random mix.
    std::vector<Fault> faults;
    std::optional<RandomFaults> randomFaults;

    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // Reads "--port N", "--data FILE" (or "--port=N", "--data=FILE") and "--help"; the port defaults to
    // NOLVAR_SERVICE_PORT, then 8765, and the file to nolvar-service/state.db under $XDG_DATA_HOME or
    // ~/.local/share; the faults come from NOLVAR_SERVICE_FAULTS. Nothing with a reason in `error` when the
    // arguments make no sense.
    static std::optional<ServiceOptions> parse(const std::vector<std::string>& args,
                                               const Environment& environment, std::string& error);

    static const char* usage();
};

} // namespace nolvar::service
