#pragma once

#include "service/standin/LoopbackServer.h"

#include <string>
#include <utility>
#include <vector>

namespace nolvar::service {

// The service's server, which remembers each route as it is registered, so that a test can walk every path
// the service answers (a path added later included).
class RoutedServer : public LoopbackServer {
public:
    struct Route {
        std::string method;
        std::string pattern; // the regular expression as registered
    };

    RoutedServer& Get(const std::string& pattern, Handler handler) {
        return add("GET", pattern, [&] { httplib::Server::Get(pattern, std::move(handler)); });
    }
    RoutedServer& Post(const std::string& pattern, Handler handler) {
        return add("POST", pattern, [&] { httplib::Server::Post(pattern, std::move(handler)); });
    }
    RoutedServer& Put(const std::string& pattern, Handler handler) {
        return add("PUT", pattern, [&] { httplib::Server::Put(pattern, std::move(handler)); });
    }
    RoutedServer& Patch(const std::string& pattern, Handler handler) {
        return add("PATCH", pattern, [&] { httplib::Server::Patch(pattern, std::move(handler)); });
    }
    RoutedServer& Delete(const std::string& pattern, Handler handler) {
        return add("DELETE", pattern, [&] { httplib::Server::Delete(pattern, std::move(handler)); });
    }

    // Every route, in the order registered. Routes are only added while the app is made.
    const std::vector<Route>& routes() const { return m_routes; }

private:
    template <typename Register>
    RoutedServer& add(const char* method, const std::string& pattern, Register&& registerRoute) {
        m_routes.push_back(Route{method, pattern});
        registerRoute();
        return *this;
    }

    std::vector<Route> m_routes;
};

} // namespace nolvar::service
