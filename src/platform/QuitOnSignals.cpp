/*
 * Turns termination signals into a call on the main thread. The signal handler writes a byte to a
 * socket pair, whose other end wakes a notifier in the event loop, and that runs the quit
 * function.
 */
#include "platform/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nolvar {

namespace {

// The pair the handler writes into and the main thread reads from; a handler may only write.
int wakeFds[2] = {-1, -1};
constexpr int quitSignals[] = {SIGTERM, SIGHUP};

void onSignal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), m_quit(std::move(quit)) {
    if (!m_quit)
        m_quit = [] { QCoreApplication::quit(); };
    // While another instance holds the pair, this one stays without a notifier, and its destructor
    // then leaves the handlers alone.
    if (wakeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0)
        return;
    // A full socket must not block the handler, and received() needs its last read to fail instead
    // of waiting.
    for (const int fd : wakeFds)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::received);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals() {
    if (!m_notifier)
        return;
    for (const int signal : quitSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

void QuitOnSignals::received() {
    char bytes[16];
    while (::read(wakeFds[1], bytes, sizeof bytes) > 0) {
    }
    m_quit();
}

} // namespace nolvar

#include "moc_QuitOnSignals.cpp"
