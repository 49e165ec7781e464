#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace nolvar {

// Keeps the app to one running instance per user. The first launch listens on a socket in the user's
// private runtime folder; a later launch hands its link (or a plain activation) to it and exits. Only
// connections from the same user are served.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // "<runtime folder>/nolvar.socket".
    static QString defaultPath();

    explicit SingleInstance(QString path = defaultPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance. False when another instance already listens on the path (hand off to
    // it), or when the socket cannot be made. A socket left behind by an instance that ended is replaced.
    bool listen();
    bool listening() const;
    const QString& path() const { return m_path; }

    // Sends a link, or a plain activation when the link is empty, to the instance listening on the path;
    // true once that instance has taken it.
    static QCoro::Task<bool> handOff(QString path, QString link, int timeoutMs = 2000);

    // The longest message an instance reads; a peer that sends more is dropped.
    static constexpr qsizetype maxMessage = 64 * 1024;

signals:
    // A later launch asked for the app without a link.
    void activated();
    // A later launch was given a link on the app's scheme (or any other text it was opened with).
    void linkReceived(const QString& link);

private:
    void serve(QLocalSocket* socket);
    static bool sameUser(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace nolvar
