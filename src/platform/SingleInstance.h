#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace nolvar {

// What the desktop gave a launch to let the window it shows come forward, though another program has the
// keys: Wayland's activation token, X11's startup id (whose time is the user's click that started it).
struct DesktopActivation {
    QByteArray xdgToken;
    QByteArray startupId;

    bool isEmpty() const { return xdgToken.isEmpty() && startupId.isEmpty(); }
    // This launch's, read before the platform takes them out of the environment (Qt's X11 one does).
    static DesktopActivation fromEnvironment();

    friend bool operator==(const DesktopActivation&, const DesktopActivation&) = default;
};

// Keeps the app to one running instance per user. A lock beside the socket decides which launch is first:
// the first holds it for as long as it runs and listens on a socket in the user's private runtime folder; a
// later launch hands its link (or a plain activation) to it, with its desktop activation, and exits, whether
// or not the first answers. Only connections from the same user are served.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // "<runtime folder>/nolvar.socket".
    static QString defaultPath();

    explicit SingleInstance(QString path = defaultPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance. False when another instance holds the lock (hand off to it), or when
    // the socket cannot be made (see isFirst). A socket left behind by an instance that ended is replaced.
    bool listen();
    bool listening() const;
    // This process holds the lock: it is the running instance, even without its socket.
    bool isFirst() const { return m_lock >= 0; }
    const QString& path() const { return m_path; }

    enum class HandOff {
        taken,
        // Refused before sending: the running instance could not read it.
        tooLong,
        lineBreak,
        // Nobody answered in time: the running instance is busy, or ended meanwhile.
        noAnswer,
    };
    // Sends a link, or a plain activation when the link is empty, to the instance listening on the path,
    // with the launch's desktop activation (left out when the instance could not read it).
    static QCoro::Task<HandOff> handOffLink(QString path, QString link, int timeoutMs = 2000,
                                            DesktopActivation activation = {});
    // True once that instance has taken it.
    static QCoro::Task<bool> handOff(QString path, QString link, int timeoutMs = 2000);
    // The sentence a later launch shows when its link was not taken.
    static QString refusalText(HandOff outcome);

    // The longest message an instance reads; a peer that sends more is dropped.
    static constexpr qsizetype maxMessage = 64 * 1024;

signals:
    // A later launch asked for the app without a link.
    void activated(const DesktopActivation& activation);
    // A later launch was given a link on the app's scheme (or any other text it was opened with).
    void linkReceived(const QString& link, const DesktopActivation& activation);

private:
    void serve(QLocalSocket* socket);
    static bool sameUser(QLocalSocket* socket);

    bool takeLock();

    QString m_path;
    QLocalServer* m_server = nullptr;
    int m_lock = -1; // the lock file, held while open
};

} // namespace nolvar
