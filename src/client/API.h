#pragma once

#include "client/APIError.h"
#include "client/JSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace nolvar {

class EventStream;
class TokenStore;

// Cancels the calls made through an API value that names it as owner, without destroying it.
class CallScope : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel() { emit cancelled(); }
    // The changes (every request but a GET) made through an API of this scope that have not ended yet: each
    // counts from its call until it ends, however it ends. The client's requests count themselves.
    int changesUnderWay() const { return m_changes; }
    void changeBegan() { ++m_changes; }
    void changeFinished() {
        --m_changes;
        emit changeEnded();
    }

    // The user's press a change belongs to: a change begun while a press is being handled holds that press
    // (its control busy, a second press of it doing nothing) until the change ends. The widget layer watches
    // the presses; the watch gives the hold, empty when no press is being handled.
    struct PressHold {
        // Ends the hold.
        std::function<void()> end;
        // Whether a change of an earlier press of the same control is still under way: a press the user
        // made on a control busy with the last one (the next task typed into an add row, and Return) goes
        // out once that one has ended, in the order pressed, whatever became of the control meanwhile.
        std::function<bool()> waits;
    };
    using PressWatch = std::function<PressHold()>;
    static void setPressWatch(PressWatch watch) { pressWatch() = std::move(watch); }
    // Holds the press being handled, if any, until the hold's end is called.
    static PressHold holdPress() { return pressWatch() ? pressWatch()() : PressHold{}; }

signals:
    void cancelled();
    void changeEnded();

private:
    static PressWatch& pressWatch() {
        static PressWatch watch;
        return watch;
    }
    int m_changes = 0;
};

// A downloaded file: its bytes and the file name the service proposes, reduced to a safe base name.
struct Download {
    QByteArray bytes;
    QString fileName;
    friend bool operator==(const Download&, const Download&) = default;
};

// The app's one client of the service. API values are cheap and interchangeable: they share one network
// session. An API made with an owner aborts its calls when the owner is destroyed (or, for a CallScope,
// cancelled); those calls end with a cancellation.
class API {
public:
    using Query = std::vector<std::pair<QString, std::optional<QString>>>;
    static constexpr int defaultTimeout = 60;

    explicit API(QObject* owner = nullptr) : m_owner(owner), m_hasOwner(owner != nullptr) {}

    QCoro::Task<Result<JSON>> get(QString path, Query query = {}, QString space = {}) const;
    QCoro::Task<Result<JSON>> post(QString path, JSON body, QString space = {},
                                   int timeoutSeconds = defaultTimeout) const;
    QCoro::Task<Result<JSON>> put(QString path, JSON body, QString space = {}) const;
    QCoro::Task<Result<JSON>> patch(QString path, JSON body, QString space = {}) const;
    QCoro::Task<Result<JSON>> del(QString path, QString space = {}) const;
    QCoro::Task<Result<JSON>> upload(QString path, QByteArray bytes, QString contentType,
                                     QString space = {}) const;
    QCoro::Task<Result<Download>> download(QString path, Query query = {}) const;
    // Starts the request at once; read the answer with EventStream::next().
    std::unique_ptr<EventStream> stream(QString path, JSON body) const;

    // The service origin: NOLVAR_ORIGIN from the environment, else from the app's settings file, else the
    // built-in default. Only http and https count, and http only on a loopback host.
    static QUrl origin();
    static QUrl makeURL(const QString& path, const Query& query = {});
    static std::optional<QUrl> resolveURL(const std::optional<QString>& text);
    // One identifier as one path segment: "/api/chats/" + API::segment(id).
    static QString segment(const QString& identifier);

    // Whether the bearer token may travel to this URL: same scheme, host and port as the origin.
    static bool isServiceURL(const QUrl& url);
    // Only http and https are ever loaded.
    static bool isLoadable(const QUrl& url);

    // Reading a reply: a 401 from the service origin to the token stored now drops it and signs out; one to
    // another token (an earlier account's, or none) is an ordinary failure. 2xx with "ok" false and "error"
    // text fails with that text; any other status fails with the body's "error" or the generic sentence.
    // `token` is the one the request carried.
    static QCoro::Task<Result<JSON>> decodeResponse(QByteArray body, int status, QUrl url,
                                                    std::optional<QString> token);
    // Bodies at least this long are parsed off the main thread.
    static constexpr qsizetype parseAsideBytes = 256 * 1024;
    // Hands offline and server failures to the usage analytics, never for the analytics path itself.
    static void reportFailure(const APIError& error, const QString& path);
    // The first 120 user-perceived characters of a text.
    static QString firstCharacters(const QString& text, int count);
    // A file name from a Content-Disposition value (empty when none), and the safe base name of one.
    static QString dispositionFileName(const QString& header);
    static QString safeFileName(const QString& proposed);

    static QNetworkAccessManager& sharedSession();
    // The session of event streams: it keeps no transfer timeout, which Qt restarts through a queued call
    // for every piece that arrives (an answer in tiny pieces then costs the window more than reading it);
    // a stream keeps a quiet timer of its own.
    static QNetworkAccessManager& streamSession();
    static TokenStore& tokenStore();
    // The Secret Service store by default; tests put another in its place.
    static void setTokenStore(std::shared_ptr<TokenStore> store);

    QObject* owner() const { return m_owner; }

private:
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    friend class EventStream;
};

} // namespace nolvar
