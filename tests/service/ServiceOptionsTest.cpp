/*
 * Table-driven and single-case tests for how the service's options are read from arguments and
 * environment variables. Both tests pass parse a lookup function in place of the process
 * environment, so results don't depend on the machine they run on. A successful parse yields
 * options to compare with expected values; a refused one yields no options and a message in the
 * error argument.
 */
#include "service/ServiceOptions.h"

#include <gtest/gtest.h>

#include <map>

using nolvar::service::ServiceOptions;

namespace {

TEST(ServiceOptions, ReadsPortAndDataFile) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::optional<int> port; // none: refused
        std::string dataFile;
    };
    const std::map<std::string, std::string> home = {{"HOME", "/home/ada"}};
    const std::string homeFile = "/home/ada/.local/share/nolvar-service/state.db";
    // Rows show the precedence for the port: argument 1234 beats variable 9000, which beats the
    // default 8765. The accepted range is 0 to 65535, and both "--port N" and "--port=N" work. A
    // relative XDG_DATA_HOME is passed over in favour of HOME.
    const std::vector<Case> cases = {
        {{}, home, 8765, homeFile},
        {{}, {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}}, 8765, "/data/nolvar-service/state.db"},
        {{}, {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "relative"}}, 8765, homeFile},
        {{}, {{"HOME", "/home/ada"}, {"NOLVAR_SERVICE_PORT", "9000"}}, 9000, homeFile},
        {{"--port", "1234"}, {{"HOME", "/home/ada"}, {"NOLVAR_SERVICE_PORT", "9000"}}, 1234, homeFile},
        {{"--port=0", "--data=/tmp/s.db"}, {}, 0, "/tmp/s.db"},
        {{"--data", "s.db", "--port", "65535"}, {}, 65535, "s.db"},
        {{"--port", "65536"}, home, std::nullopt, ""},
        {{"--port", "80a"}, home, std::nullopt, ""},
        {{"--port", "-1"}, home, std::nullopt, ""},
        {{"--port"}, home, std::nullopt, ""},
        {{}, {{"HOME", "/home/ada"}, {"NOLVAR_SERVICE_PORT", "x"}}, std::nullopt, ""},
        {{"--data="}, home, std::nullopt, ""},
        {{"--verbose"}, home, std::nullopt, ""},
        {{}, {}, std::nullopt, ""}, // nowhere to keep the state
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& arg : c.args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const auto environment = [&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            // Wrapping the value in std::optional gives both branches a common type; a bare string
            // beside nullopt would not compile.
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        std::string error;
        const auto options = ServiceOptions::parse(c.args, environment, error);
        // Must be an ASSERT: the lines below dereference both optionals, which is valid only when
        // they are filled or empty together.
        ASSERT_EQ(options.has_value(), c.port.has_value()) << error;
        if (!options) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->port, *c.port);
        EXPECT_EQ(options->dataFile, c.dataFile);
        EXPECT_FALSE(options->help);
    }
}

TEST(ServiceOptions, ReadsTheFaultsFromTheEnvironment) {
    const auto parse = [](const std::string& faults, std::string& error) {
        return ServiceOptions::parse(
            {"--data", "s.db"},
            [&](const std::string& name) -> std::optional<std::string> {
                // HOME is absent here as well, so parse gets an explicit --data; without it there
                // would be nowhere to keep the state and every call would be refused.
                return name == "NOLVAR_SERVICE_FAULTS" ? std::optional(faults) : std::nullopt;
            },
            error);
    };
    std::string error;
    // One array carries both kinds of fault: the entry with a method and path lands in faults, the
    // one with a seed in randomFaults, where "delay" becomes the upper bound maxDelayMs.
    const auto options = parse(R"([{"method":"POST","path":"/api/chats","status":503,"delay":2000},)"
                               R"( {"seed":7,"delay":1500,"rate":0.2}])",
                               error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->faults.size(), 1u);
    EXPECT_EQ(options->faults[0].delayMs, 2000);
    ASSERT_TRUE(options->randomFaults);
    EXPECT_EQ(options->randomFaults->seed, 7u);
    EXPECT_EQ(options->randomFaults->maxDelayMs, 1500);
    EXPECT_DOUBLE_EQ(options->randomFaults->refuseRate, 0.2);

    // A rate of 2 is refused, and the message has to name the variable so the user knows where the
    // bad value came from.
    EXPECT_FALSE(parse(R"([{"seed":7,"rate":2}])", error));
    EXPECT_NE(error.find("NOLVAR_SERVICE_FAULTS"), std::string::npos) << error;
}

} // namespace
