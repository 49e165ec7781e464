/*
 * One process owns a socket path and later launches pass it their requests. On the owner's side
 * listen() takes a file lock, clears the old socket and hands its connections to serve(), which
 * turns what it reads into the activated and linkReceived signals. On the other side the static
 * handOffLink() writes the request and waits for the answer. The exchange is made of lines:
 * optional activation lines, then one command, answered with "ok" before the connection closes.
 */
#include "platform/SingleInstance.h"

#include "client/Latch.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nolvar {

namespace {

const QByteArray activateMessage = QByteArrayLiteral("activate");
const QByteArray openPrefix = QByteArrayLiteral("open ");
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
// Lines ahead of the message that carry the launch's desktop activation.
const QByteArray xdgTokenPrefix = QByteArrayLiteral("xdg-activation-token ");
const QByteArray startupIdPrefix = QByteArrayLiteral("startup-id ");
constexpr int peerTimeoutMs = 5000;
// Desktops make short tokens: a longer one, or one with a line break, is nothing the desktop made.
constexpr qsizetype maxToken = 1024;

// A token that can't be sent gives an empty array, so its whole line drops out of the message:
// "abc" after "startup-id " makes one line, an empty token none.
QByteArray tokenLine(const QByteArray& prefix, const QByteArray& token) {
    if (token.isEmpty() || token.size() > maxToken || token.contains('\n') || token.contains('\r'))
        return {};
    return prefix + token + '\n';
}

} // namespace

DesktopActivation DesktopActivation::fromEnvironment() {
    return {qgetenv("XDG_ACTIVATION_TOKEN"), qgetenv("DESKTOP_STARTUP_ID")};
}

QString SingleInstance::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("nolvar.socket"));
}

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: closing the server removes the socket file, which could
    // already be a new owner's if the lock were free.
    if (m_server)
        m_server->close();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::takeLock() {
    // flock counts a second open of the file as another holder, so taking it again would fail
    // against this object's own lock.
    if (m_lock >= 0)
        return true;
    // The system drops the lock when the process ends, however it ends, so no lock is ever left over.
    const QByteArray file = QFile::encodeName(m_path + QStringLiteral(".lock"));
    // Closed on exec, so a program started from here can't inherit the lock and hold it after this
    // process ends.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lock = fd;
    return true;
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    // Whoever holds the lock is the running instance, answering or not (a busy one answers late).
    if (!takeLock())
        return false;
    // The lock is ours, so a socket on the path is left over.
    QLocalServer::removeServer(m_path);
    auto server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        // The lock is kept, so isFirst() stays true and a later listen() can try again.
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

bool SingleInstance::listening() const {
    return m_server != nullptr;
}

bool SingleInstance::sameUser(QLocalSocket* socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel tells who connected; if it can't, the peer counts as another user.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!sameUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // One limit for the whole exchange, not renewed by reads; with the socket as its context it
    // lapses when the socket is deleted.
    QTimer::singleShot(peerTimeoutMs, socket, [socket] { socket->abort(); });
    // Shared between runs of the handler, since the lines may arrive over several readyRead
    // signals.
    auto activation = std::make_shared<DesktopActivation>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, activation] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(maxMessage + 1).chopped(1);
            // The activation's lines come first; the message ends the exchange.
            if (line.startsWith(xdgTokenPrefix)) {
                activation->xdgToken = line.mid(xdgTokenPrefix.size());
                continue;
            }
            if (line.startsWith(startupIdPrefix)) {
                activation->startupId = line.mid(startupIdPrefix.size());
                continue;
            }
            socket->write(acknowledgement);
            // What is still pending is sent before the socket closes, so the answer isn't lost. An
            // unknown command is answered too, but emits nothing.
            socket->disconnectFromServer();
            if (line == activateMessage)
                emit activated(*activation);
            else if (line.startsWith(openPrefix))
                emit linkReceived(QString::fromUtf8(line.mid(openPrefix.size())), *activation);
            return;
        }
        // Only an unfinished line is left here; past 65536 bytes it is too long for a message.
        if (socket->bytesAvailable() > maxMessage)
            socket->abort();
    });
}

QString SingleInstance::refusalText(HandOff outcome) {
    switch (outcome) {
    case HandOff::taken:
        return {};
    case HandOff::tooLong:
        return QStringLiteral("Nolvar can't open this link: it is too long.");
    case HandOff::lineBreak:
        return QStringLiteral("Nolvar can't open this link: it has line breaks.");
    case HandOff::noAnswer:
        break;
    }
    return QStringLiteral("Nolvar is running but didn't answer in time. Open the link again in a moment.");
}

QCoro::Task<bool> SingleInstance::handOff(QString path, QString link, int timeoutMs) {
    co_return co_await handOffLink(std::move(path), std::move(link), timeoutMs) == HandOff::taken;
}

QCoro::Task<SingleInstance::HandOff> SingleInstance::handOffLink(QString path, QString link, int timeoutMs,
                                                                 DesktopActivation activation) {
    // A line feed would end the command early and leave the rest of the link as another line.
    if (link.contains(QLatin1Char('\n')) || link.contains(QLatin1Char('\r')))
        co_return HandOff::lineBreak;
    const QByteArray command = (link.isEmpty() ? activateMessage : openPrefix + link.toUtf8()) + '\n';
    // The limit counts UTF-8 bytes with the prefix and line feed: 65536 less 5 and 1 leaves 65530
    // for the link. Activation lines don't count.
    if (command.size() > maxMessage)
        co_return HandOff::tooLong;
    const QByteArray message = tokenLine(xdgTokenPrefix, activation.xdgToken) +
                               tokenLine(startupIdPrefix, activation.startupId) + command;

    auto done = Latch<bool>::make();
    // The socket lives until the answer is in; its signals only ever set the latch.
    auto socket = std::make_unique<QLocalSocket>();
    auto* raw = socket.get();
    auto received = std::make_shared<QByteArray>();
    QObject::connect(raw, &QLocalSocket::connected, raw, [raw, message] { raw->write(message); });
    // The answer may come in pieces, so they are gathered before comparing.
    QObject::connect(raw, &QLocalSocket::readyRead, raw, [raw, done, received] {
        *received += raw->readAll();
        if (received->startsWith(acknowledgement))
            done->set(true);
    });
    QObject::connect(raw, &QLocalSocket::errorOccurred, raw, [done] { done->set(false); });
    QObject::connect(raw, &QLocalSocket::disconnected, raw, [done] { done->set(false); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [done] { done->set(false); });
    timer.start(timeoutMs);
    // Called last, since a local connection can succeed or fail within this call and its signals
    // need their handlers in place.
    raw->connectToServer(path);
    const bool taken = co_await done->wait();
    timer.stop();
    // Cut off first, since abort() can emit disconnected, which would set the latch again.
    QObject::disconnect(raw, nullptr, nullptr, nullptr);
    raw->abort();
    co_return taken ? HandOff::taken : HandOff::noAnswer;
}

} // namespace nolvar

#include "moc_SingleInstance.cpp"
