#pragma once

#include "service/standin/LoopbackServer.h"

#include <functional>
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
        return add("GET", pattern, [&] { httplib::Server::Get(pattern, guarded(std::move(handler))); });
    }
    RoutedServer& Post(const std::string& pattern, Handler handler) {
        return add("POST", pattern, [&] { httplib::Server::Post(pattern, guarded(std::move(handler))); });
    }
    RoutedServer& Put(const std::string& pattern, Handler handler) {
        return add("PUT", pattern, [&] { httplib::Server::Put(pattern, guarded(std::move(handler))); });
    }
    RoutedServer& Patch(const std::string& pattern, Handler handler) {
        return add("PATCH", pattern, [&] { httplib::Server::Patch(pattern, guarded(std::move(handler))); });
    }
    RoutedServer& Delete(const std::string& pattern, Handler handler) {
        return add("DELETE", pattern, [&] { httplib::Server::Delete(pattern, guarded(std::move(handler))); });
    }

    // Every route, in the order registered. Routes are only added while the app is made.
    const std::vector<Route>& routes() const { return m_routes; }

    // Asked before every route's handler, once the request's body is read; the handler is skipped when it
    // answers true (it has filled the response). `after` sees what the handler answered, before httplib
    // encodes it. Set before the routes are added.
    using Before = std::function<bool(const httplib::Request&, httplib::Response&)>;
    using After = std::function<void(const httplib::Request&, const httplib::Response&)>;
    void setAround(Before before, After after) {
        m_before = std::move(before);
        m_after = std::move(after);
    }

private:
    template <typename Register>
    RoutedServer& add(const char* method, const std::string& pattern, Register&& registerRoute) {
        m_routes.push_back(Route{method, pattern});
        registerRoute();
        return *this;
    }
    Handler guarded(Handler handler) const {
        return [this, handler = std::move(handler)](const httplib::Request& request,
                                                    httplib::Response& response) {
            if (m_before && m_before(request, response))
                return;
            handler(request, response);
            if (m_after)
                m_after(request, response);
        };
    }

    std::vector<Route> m_routes;
    Before m_before;
    After m_after;
};

} // namespace nolvar::service
