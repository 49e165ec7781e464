/*
 * Runs the service as a process: reads the options, prepares the state folder, creates the app,
 * sets any faults, starts serving and then sleeps until a signal asks it to stop. The exit code is
 * 2 for a bad command line, 1 when startup fails, and 0 after help or a stop by signal.
 */
#include "ServiceApp.h"
#include "ServiceOptions.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <system_error>

using nolvar::service::ServiceApp;
using nolvar::service::ServiceOptions;

namespace {

// Keeps an unset variable apart from one set to an empty text, a difference the option parsing
// relies on.
std::optional<std::string> environmentValue(const std::string& name) {
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

// The folder of the state file, private to the user when we create it.
bool makeDataFolder(const std::string& file, std::string& error) {
    const auto folder = std::filesystem::path(file).parent_path();
    if (folder.empty())
        return true;
    std::error_code code;
    // The call returns true only when it made the folder, so one that already existed keeps its
    // permissions. It returns false both for an existing folder and for a failure, which is why
    // the code is checked separately; a failed permission change ends up there too.
    if (std::filesystem::create_directories(folder, code))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
    if (code) {
        error = "cannot create " + folder.string() + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ServiceOptions::parse({argv + 1, argv + argc}, environmentValue, error);
    if (!options) {
        std::cerr << "nolvar-service: " << error << "\n" << ServiceOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << ServiceOptions::usage();
        return 0;
    }

    // SIGINT and SIGTERM are taken by sigwait below; the server's threads inherit the block.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to happen before any thread is started: a thread without the block could receive
    // SIGTERM, whose default action ends the process before stop() runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!makeDataFolder(options->dataFile, error)) {
        std::cerr << "nolvar-service: " << error << "\n";
        return 1;
    }
    auto app = ServiceApp::create(options->dataFile, error);
    if (!app) {
        std::cerr << "nolvar-service: " << error << "\n";
        return 1;
    }
    // For tests of the app: requests to refuse, answer late or drop on purpose.
    for (const auto& fault : options->faults)
        app->faults().add(fault);
    if (!options->faults.empty())
        std::cerr << "nolvar-service: " << options->faults.size()
                  << " fault(s) set by NOLVAR_SERVICE_FAULTS\n";
    if (options->randomFaults) {
        app->faults().setRandom(options->randomFaults);
        std::cerr << "nolvar-service: random faults of seed " << options->randomFaults->seed
                  << " set by NOLVAR_SERVICE_FAULTS\n";
    }
    if (!app->start(options->port, error)) {
        std::cerr << "nolvar-service: " << error << "\n";
        return 1;
    }
    // Flushed at once, so that a program reading the output through a pipe sees the line while the
    // service runs. With port 0 this is where the chosen port is told.
    std::cout << "nolvar-service listening on http://127.0.0.1:" << app->port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    app->stop();
    return 0;
}
