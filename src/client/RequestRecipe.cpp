#include "client/RequestRecipe.h"

#include "client/ChangeKeys.h"
#include "client/Latch.h"
#include "client/TokenStore.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

namespace nolvar::recipe {

namespace {

const char* const kOursProperty = "nolvar.abortedByUs";

QByteArray timeZoneId() {
    QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QByteArrayLiteral("UTC") : id;
}

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

bool ownerGone(const QPointer<QObject>& owner, bool hasOwner) {
    return hasOwner && owner.isNull();
}

// The body as it arrives, taken out of the reply's buffer at each read so that only one copy grows; a
// reply that announces or sends more than the bound is aborted there.
struct Intake {
    QByteArray body;
    bool tooLarge = false;
};

void readBounded(QNetworkReply* reply, const std::shared_ptr<Intake>& intake, qint64 bound) {
    auto stop = [reply, intake] {
        intake->tooLarge = true;
        intake->body = QByteArray();
        abortByUs(reply);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, intake, bound, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!intake->tooLarge && length.isValid() && length.toLongLong() > bound)
            stop();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, intake, bound, stop] {
        if (intake->tooLarge)
            return;
        if (intake->body.size() + reply->bytesAvailable() > bound) {
            stop();
            return;
        }
        intake->body.append(reply->readAll());
    });
}

} // namespace

QString tooLargeSentence() {
    return QStringLiteral("The reply from Nolvar was too large to read.");
}

QCoro::Task<Result<JSON>> getPage(const API& api, QString path) {
    QObject* owner = api.owner();
    Request request{"GET", std::move(path), {}, {}, {}, {}, API::defaultTimeout};
    request.maxBytes = pageBytes;
    return call(QPointer<QObject>(owner), owner != nullptr, std::move(request));
}

void abortByUs(QNetworkReply* reply) {
    if (reply->isFinished())
        return;
    reply->setProperty(kOursProperty, true);
    reply->abort();
}

bool abortedByUs(const QNetworkReply* reply) {
    return reply->property(kOursProperty).toBool();
}

void bindToOwner(QNetworkReply* reply, QObject* owner) {
    if (!owner)
        return;
    QObject::connect(owner, &QObject::destroyed, reply, [reply] { abortByUs(reply); });
    if (auto* scope = qobject_cast<CallScope*>(owner))
        QObject::connect(scope, &CallScope::cancelled, reply, [reply] { abortByUs(reply); });
}

QCoro::Task<std::optional<QNetworkRequest>> prepare(Request request) {
    const QUrl url = API::makeURL(request.path, request.query);
    if (!API::isLoadable(url))
        co_return std::nullopt;
    // A space id comes from the service; one that could end the header line is never sent.
    const bool controlInSpace = std::any_of(request.space.begin(), request.space.end(),
                                            [](QChar c) { return c.category() == QChar::Other_Control; });
    if (controlInSpace)
        co_return std::nullopt;
    QNetworkRequest req(url);
    req.setTransferTimeout(request.timeoutSeconds * 1000);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setRawHeader("Accept", request.accept);
    req.setRawHeader("X-Time-Zone", timeZoneId());
    if (!request.space.isEmpty())
        req.setRawHeader("X-Nolvar-Space", request.space.toUtf8());
    const bool toService = API::isServiceURL(url);
    if (toService) {
        if (auto token = co_await API::tokenStore().read(TokenStore::deviceTokenKey))
            req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        if (!request.changeKey.isEmpty())
            req.setRawHeader("Idempotency-Key", request.changeKey);
    }
    // The token never follows a redirect to another host; tokenless loads may follow safe redirects.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     toService ? QNetworkRequest::SameOriginRedirectPolicy
                               : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    co_return req;
}

std::optional<QString> sentToken(const QNetworkRequest& request) {
    static const QByteArray scheme = QByteArrayLiteral("Bearer ");
    const QByteArray header = request.rawHeader("Authorization");
    if (!header.startsWith(scheme))
        return std::nullopt;
    return QString::fromUtf8(header.mid(scheme.size()));
}

namespace {

// Counts a change on its scope for as long as it is under way.
class ChangeUnderWay {
public:
    ChangeUnderWay(QObject* owner, const QByteArray& method)
        : m_scope(method == "GET" ? nullptr : qobject_cast<CallScope*>(owner)) {
        if (!m_scope)
            return;
        m_scope->changeBegan();
        m_press = CallScope::holdPress();
    }
    ~ChangeUnderWay() {
        if (m_press.end)
            m_press.end();
        if (m_scope)
            m_scope->changeFinished();
    }
    ChangeUnderWay(const ChangeUnderWay&) = delete;
    ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;

    // Whether the press that made it waits for an earlier press of its control.
    bool waits() const { return m_press.waits && m_press.waits(); }

private:
    QPointer<CallScope> m_scope;
    CallScope::PressHold m_press;
};

// Changes that set one thing (a PATCH or a PUT of one path) go out one after another, in the order they
// were made: a slow earlier one answered after a later one would leave the earlier value stored.
class InTurn {
public:
    explicit InTurn(const Request& request)
        : m_path(request.method == "PATCH" || request.method == "PUT" ? request.path : QString()),
          m_ticket(++s_tickets) {
        if (!m_path.isEmpty())
            s_lines[m_path].push_back(m_ticket);
    }
    ~InTurn() {
        if (m_path.isEmpty())
            return;
        std::deque<quint64>& line = s_lines[m_path];
        line.erase(std::remove(line.begin(), line.end(), m_ticket), line.end());
        if (line.empty())
            s_lines.remove(m_path);
    }
    InTurn(const InTurn&) = delete;
    InTurn& operator=(const InTurn&) = delete;

    // Whether an earlier change of the same thing has not ended yet.
    bool waits() const {
        if (m_path.isEmpty())
            return false;
        const auto line = s_lines.constFind(m_path);
        return line != s_lines.constEnd() && line->front() != m_ticket;
    }

private:
    QString m_path;
    quint64 m_ticket;
    static inline quint64 s_tickets = 0;
    static inline QHash<QString, std::deque<quint64>> s_lines;
};

QCoro::Task<Result<RawReply>> transmit(QPointer<QObject> owner, bool hasOwner, Request request) {
    const ChangeUnderWay underWay(owner.data(), request.method);
    const InTurn turn(request);
    const auto waits = [&] { return turn.waits() || underWay.waits(); };
    // A change waiting its turn ends with its scope (a sign-out) like one under way.
    const auto cancelled = std::make_shared<bool>(false);
    QMetaObject::Connection onCancel;
    if (auto* scope = qobject_cast<CallScope*>(owner.data()); scope && waits())
        onCancel = QObject::connect(scope, &CallScope::cancelled, scope, [cancelled] { *cancelled = true; });
    while (waits() && !ownerGone(owner, hasOwner) && !*cancelled) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
    }
    QObject::disconnect(onCancel);
    if (ownerGone(owner, hasOwner) || *cancelled)
        co_return Cancelled{};
    std::optional<QNetworkRequest> req = co_await prepare(request);
    if (ownerGone(owner, hasOwner))
        co_return Cancelled{};
    if (!req)
        co_return APIError::message(APIError::genericSentence(), 0);

    QNetworkAccessManager& session = API::sharedSession();
    const bool hasBody = request.method != "GET" && request.method != "DELETE";
    // When one of Qt's connections to the service drops, Qt fails with it every request still waiting for a
    // connection, though none of those was sent. A reply closed before its head may be one of them: a read,
    // or a change that goes with its key (the service stores it once however often it comes), goes once more.
    const bool mayGoAgain = request.method == "GET" || !request.changeKey.isEmpty();
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    std::shared_ptr<Intake> intake;
    for (int sent = 1;; ++sent) {
        reply.reset(hasBody ? session.sendCustomRequest(*req, request.method, request.body)
                            : session.sendCustomRequest(*req, request.method));
        bindToOwner(reply.get(), owner.data());
        intake = std::make_shared<Intake>();
        readBounded(reply.get(), intake, request.maxBytes);
        co_await qCoro(reply.get()).waitForFinished();
        const bool closedBeforeHead = reply->error() == QNetworkReply::RemoteHostClosedError &&
                                      !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (sent > 1 || !mayGoAgain || !closedBeforeHead || abortedByUs(reply.get()) ||
            ownerGone(owner, hasOwner))
            break;
    }

    if (intake->tooLarge)
        co_return APIError::message(tooLargeSentence(), 0);
    if (abortedByUs(reply.get()))
        co_return Cancelled{};
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid())
        co_return APIError::offline();
    RawReply raw;
    raw.status = statusAttr.toInt();
    if (reply->bytesAvailable() > 0 && intake->body.size() + reply->bytesAvailable() > request.maxBytes)
        co_return APIError::message(tooLargeSentence(), 0);
    raw.body = std::move(intake->body);
    raw.body.append(reply->readAll());
    raw.disposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    raw.url = reply->url();
    raw.token = sentToken(*req);
    // A reply cut short after its head is a transport failure, not a reply.
    const auto error = reply->error();
    if (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError ||
        error == QNetworkReply::OperationCanceledError || error == QNetworkReply::NetworkSessionFailedError ||
        error == QNetworkReply::TemporaryNetworkFailureError || error == QNetworkReply::UnknownNetworkError ||
        error == QNetworkReply::ProxyConnectionClosedError || endedShort(*reply, raw.body.size()))
        co_return APIError::offline();
    co_return raw;
}

} // namespace

bool endedShort(const QNetworkReply& reply, qint64 received) {
    if (reply.hasRawHeader("Content-Encoding"))
        return false;
    bool declared = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&declared);
    return declared && received < length;
}

QCoro::Task<Result<RawReply>> send(QPointer<QObject> owner, bool hasOwner, Request request) {
    const QString path = request.path;
    Result<RawReply> raw = co_await transmit(std::move(owner), hasOwner, std::move(request));
    if (!raw && !raw.cancelled())
        API::reportFailure(raw.error(), path);
    co_return raw;
}

namespace {

// A change the same as one of the user's still under way (the same method, path, workspace and body, and
// nothing else sent to that path since) is that change asked for again, by a second press meant as the
// first: it takes the first one's reply instead of making a second record.
class SameChange {
public:
    SameChange(QObject* owner, const Request& request) {
        if (request.method == "GET" || !qobject_cast<CallScope*>(owner))
            return;
        m_path = request.path;
        m_key = request.method + '\n' + request.path.toUtf8() + '\n' + request.space.toUtf8() + '\n' +
                request.body;
        const auto running = s_twins.find(m_key);
        if (running != s_twins.end() && s_latest.value(m_path) == m_key) {
            m_twin = Latch<Result<JSON>>::make();
            running->push_back(m_twin);
            return;
        }
        s_twins.insert(m_key, {});
        s_latest.insert(m_path, m_key);
        m_first = true;
    }
    // One that ends with no reply (its caller gone) hands its twins a cancellation.
    ~SameChange() { done(Cancelled{}); }
    SameChange(const SameChange&) = delete;
    SameChange& operator=(const SameChange&) = delete;

    // The reply to wait for in place of sending; none when this change goes out itself.
    std::shared_ptr<Latch<Result<JSON>>> twin() const { return m_twin; }
    // Hands `reply` to the twins that waited for it, and gives it back.
    Result<JSON> done(Result<JSON> reply) {
        if (!std::exchange(m_first, false))
            return reply;
        for (const auto& twin : s_twins.take(m_key))
            twin->set(reply);
        if (s_latest.value(m_path) == m_key)
            s_latest.remove(m_path);
        return reply;
    }

private:
    QString m_path;
    QByteArray m_key;
    bool m_first = false;
    std::shared_ptr<Latch<Result<JSON>>> m_twin;
    static inline QHash<QByteArray, std::vector<std::shared_ptr<Latch<Result<JSON>>>>> s_twins;
    // The change sent to each path last: an earlier one's twin sent after another change must go out.
    static inline QHash<QString, QByteArray> s_latest;
};

} // namespace

namespace {

// The failure of a change, knowing which change it ended (its method and the title or name it carried), so
// that whatever tells the user of it can say which thing was not done.
Result<JSON> withChange(Result<JSON> reply, const QByteArray& method, const QByteArray& body) {
    if (reply || reply.cancelled() || method == "GET")
        return reply;
    QString named;
    if (!body.isEmpty()) {
        const JSON sent = JSON::parse(body);
        if (sent.isObject())
            for (const char* field : {"title", "name", "email"}) {
                named = sent.member(QLatin1String(field)).text().trimmed();
                if (!named.isEmpty())
                    break;
            }
    }
    APIError error = reply.error();
    error.setChange(QString::fromLatin1(method), named);
    return error;
}

} // namespace

QCoro::Task<Result<JSON>> call(QPointer<QObject> owner, bool hasOwner, Request request) {
    const QString path = request.path;
    SameChange same(owner.data(), request);
    if (const auto twin = same.twin()) {
        auto waiting = twin->wait();
        Result<JSON> reply = co_await waiting;
        co_return reply;
    }
    ChangeKey key(owner.data(), request);
    const QByteArray method = request.method;
    // An upload's bytes name nothing.
    const QByteArray body =
        request.contentType == QLatin1String("application/json") ? request.body : QByteArray();
    Result<RawReply> raw = co_await send(owner, hasOwner, std::move(request));
    if (!raw)
        co_return same.done(withChange(raw.failure(), method, body));
    Result<JSON> decoded =
        co_await API::decodeResponse(std::move(raw->body), raw->status, raw->url, std::move(raw->token));
    if (!decoded)
        API::reportFailure(decoded.error(), path);
    else
        key.done();
    co_return same.done(withChange(std::move(decoded), method, body));
}

QCoro::Task<Result<Download>> download(QPointer<QObject> owner, bool hasOwner, Request request) {
    const QString path = request.path;
    Result<RawReply> raw = co_await send(owner, hasOwner, std::move(request));
    if (!raw)
        co_return raw.failure();
    if (raw->status >= 200 && raw->status <= 299)
        co_return Download{std::move(raw->body),
                           API::safeFileName(API::dispositionFileName(raw->disposition))};
    Result<JSON> decoded =
        co_await API::decodeResponse(std::move(raw->body), raw->status, raw->url, std::move(raw->token));
    const APIError error =
        decoded ? APIError::message(APIError::genericSentence(), raw->status) : decoded.error();
    API::reportFailure(error, path);
    co_return error;
}

} // namespace nolvar::recipe
