#pragma once

#include <httplib.h>

#include <sys/socket.h>

namespace nolvar::service {

// httplib's server, bound to 127.0.0.1 with a longer listen queue: httplib listens with a backlog of 5, and
// a connection beyond it waits for the client's SYN retry, a second or more, when requests come in bursts.
class LoopbackServer : public httplib::Server {
public:
    // Port 0 picks a free one. The port, or -1 when it cannot be bound.
    int bindLoopback(int port) {
        int bound = -1;
        if (port == 0)
            bound = bind_to_any_port("127.0.0.1");
        else if (bind_to_port("127.0.0.1", port))
            bound = port;
        if (bound <= 0)
            return -1;
        ::listen(svr_sock_, SOMAXCONN);
        return bound;
    }
};

} // namespace nolvar::service
