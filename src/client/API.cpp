/*
 * Builds the service's URLs, hands each call to the recipe functions as a Request, and turns reply
 * bodies into JSON or an APIError. An API value holds only its owner; the network sessions and the
 * token store are shared by the whole process. Relative paths pass through makeURL, which puts
 * them on the origin, and isServiceURL compares a URL with that same origin before decodeResponse
 * lets a 401 sign the device out. The last functions prepare failure reports and file names.
 */
#include "client/API.h"

#include "client/AppInfo.h"
#include "client/EventStream.h"
#include "client/Keychain.h"
#include "client/Notices.h"
#include "client/OffThread.h"
#include "client/RequestRecipe.h"
#include "client/Settings.h"
#include "client/Track.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>

namespace nolvar {

namespace {

// Stores no cookie and sends none.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Hands out the slot itself, so that setTokenStore can replace what it holds. The Keychain store
// is made on first use.
std::shared_ptr<TokenStore>& storeSlot() {
    static std::shared_ptr<TokenStore> store = std::make_shared<Keychain>();
    return store;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses only literal addresses and looks up no names, so a host name other than
    // localhost leaves it null and is refused.
    QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QUrl> acceptedOrigin(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    // Both parts are needed: "localhost:8080" parses with "localhost" as its scheme and no host,
    // and is refused.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    // A plain-http origin would carry the token in the clear; it is only for the stand-in on this machine.
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

// Escapes what a path may not hold; keeps existing %XX escapes so that identifiers encoded as one segment
// stay one segment.
QString escapePath(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    // The slash is allowed, so separators survive; a question mark is not on the list and would
    // come out as %3F.
    static const QByteArray allowed = QByteArrayLiteral("/-._~!$&'()*+,;=:@");
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // The character tests and the shift below need a value from 0 to 255, while a plain char
        // may be negative for bytes above 0x7F.
        const auto u = static_cast<unsigned char>(c);
        // The 0x80 limit keeps the result independent of the locale, in which isalnum might accept
        // higher bytes.
        if ((u < 0x80 && std::isalnum(u)) || allowed.contains(c)) {
            out.append(c);
        } else if (c == '%' && i + 2 < utf8.size() + 0 && isHex(utf8[i + 1]) && isHex(utf8[i + 2])) {
            // Only a percent sign followed by two hex digits passes: "a%2Fb" stays as it is, while
            // "100%" becomes "100%25".
            out.append(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out.append('%');
            // High half first, then the low half: a space, 0x20, gives "%20", and an "é", two
            // bytes in UTF-8, gives "%C3%A9".
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        }
    }
    return QString::fromLatin1(out);
}

// Leaves out the query, and for an absolute URL the host as well, so that neither ends up in the
// usage report.
QString pathForReport(const QString& path) {
    QUrl url(path);
    if (url.isValid() && !url.scheme().isEmpty())
        return url.path();
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    return q < 0 ? path : path.left(q);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

QUrl API::origin() {
    // A value that acceptedOrigin refuses counts as absent, and the next source is tried. Nothing
    // but the default is cached, so a changed setting applies to the next URL built.
    if (auto env = acceptedOrigin(qEnvironmentVariable("NOLVAR_ORIGIN")))
        return *env;
    if (QCoreApplication::instance()) {
        if (auto configured = acceptedOrigin(settings::origin.read()))
            return *configured;
    }
    static const QUrl fallback(defaultOrigin());
    return fallback;
}

QUrl API::makeURL(const QString& path, const Query& query) {
    QUrl url;
    const QUrl absolute(path, QUrl::TolerantMode);
    QString existingQuery;
    // A text with a scheme is taken as a full URL and keeps its own host; only other texts are
    // placed on the origin.
    if (absolute.isValid() && !absolute.scheme().isEmpty()) {
        url = absolute;
        existingQuery = absolute.query(QUrl::FullyEncoded);
    } else {
        const QUrl base = origin();
        // Only scheme, host and port are taken over, so a path in the configured origin has no
        // effect. A port of -1 means none was given.
        url.setScheme(base.scheme());
        url.setHost(base.host());
        url.setPort(base.port());
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        // The path is already escaped here; tolerant mode keeps its %XX sequences instead of
        // escaping their percent signs again.
        url.setPath(escapePath(q < 0 ? path : path.left(q)), QUrl::TolerantMode);
        if (q >= 0)
            existingQuery = path.mid(q + 1);
    }
    std::vector<std::pair<QString, QString>> items;
    // An entry without a value is left out, while an empty text is sent as "name=".
    for (const auto& [name, value] : query)
        if (value)
            items.emplace_back(name, *value);
    // Sorting by name makes the URL independent of the caller's order; being stable, it keeps
    // repeated names in the order given.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text = existingQuery;
    // Items follow the query already in the path: "/x?z=0" with b=2 and a=1 ends in "z=0&a=1&b=2".
    // Names and values are encoded, so an "&" inside a value can't start a new item.
    for (const auto& [name, value] : items) {
        if (!text.isEmpty())
            text.append(QLatin1Char('&'));
        text.append(QString::fromLatin1(QUrl::toPercentEncoding(name)));
        text.append(QLatin1Char('='));
        text.append(QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    if (!text.isEmpty() || url.hasQuery())
        url.setQuery(text, QUrl::TolerantMode);
    return url;
}

std::optional<QUrl> API::resolveURL(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl absolute(*text, QUrl::TolerantMode);
    if (absolute.isValid() && !absolute.scheme().isEmpty())
        return absolute;
    // A text starting with two slashes names a host of its own rather than a path on the origin,
    // so it is refused, as is a path without a leading slash.
    if (!text->startsWith(QLatin1Char('/')) || text->startsWith(QLatin1String("//")))
        return std::nullopt;
    QUrl url = makeURL(*text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString API::segment(const QString& identifier) {
    // Encodes the slash too: "a/b" becomes "a%2Fb", which escapePath later leaves alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

bool API::isServiceURL(const QUrl& url) {
    const QUrl base = origin();
    // Fills in the port that the scheme implies, so that an https URL with port 443 written out
    // equals one without a port.
    auto defaultPort = [](const QUrl& u) {
        return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(base);
}

bool API::isLoadable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

namespace {

QNetworkAccessManager* makeSession(int transferTimeout) {
    auto* nam = new QNetworkAccessManager(QCoreApplication::instance());
    // The manager takes ownership of the jar.
    nam->setCookieJar(new NoCookies(nam));
    // A redirect to another scheme, host or port fails instead of being followed.
    nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    nam->setTransferTimeout(transferTimeout);
    return nam;
}

} // namespace

QNetworkAccessManager& API::sharedSession() {
    // Created once, on first use, with the application object as parent, so that object must exist
    // before the first call. The limit is in milliseconds: 30 seconds without any data moving ends
    // a transfer.
    static QNetworkAccessManager* session = makeSession(30000);
    return *session;
}

QNetworkAccessManager& API::streamSession() {
    static QNetworkAccessManager* session = makeSession(0);
    return *session;
}

TokenStore& API::tokenStore() {
    return *storeSlot();
}

void API::setTokenStore(std::shared_ptr<TokenStore> store) {
    storeSlot() = std::move(store);
}

// ---------------------------------------------------------------------------------------------------------

QCoro::Task<Result<JSON>> API::get(QString path, Query query, QString space) const {
    // The owner pointer turns null when the owner is destroyed. The flag passed beside it tells
    // that case from an API that never had an owner.
    return recipe::call(
        m_owner, m_hasOwner,
        recipe::Request{"GET", std::move(path), std::move(query), {}, {}, std::move(space), defaultTimeout});
}

QCoro::Task<Result<JSON>> API::post(QString path, JSON body, QString space, int timeoutSeconds) const {
    // The body is encoded before the call is handed over, so the request carries finished bytes.
    return recipe::call(m_owner, m_hasOwner,
                        recipe::Request{"POST",
                                        std::move(path),
                                        {},
                                        body.encoded(),
                                        QStringLiteral("application/json"),
                                        std::move(space),
                                        timeoutSeconds});
}

QCoro::Task<Result<JSON>> API::put(QString path, JSON body, QString space) const {
    return recipe::call(m_owner, m_hasOwner,
                        recipe::Request{"PUT",
                                        std::move(path),
                                        {},
                                        body.encoded(),
                                        QStringLiteral("application/json"),
                                        std::move(space),
                                        defaultTimeout});
}

QCoro::Task<Result<JSON>> API::patch(QString path, JSON body, QString space) const {
    return recipe::call(m_owner, m_hasOwner,
                        recipe::Request{"PATCH",
                                        std::move(path),
                                        {},
                                        body.encoded(),
                                        QStringLiteral("application/json"),
                                        std::move(space),
                                        defaultTimeout});
}

QCoro::Task<Result<JSON>> API::del(QString path, QString space) const {
    return recipe::call(
        m_owner, m_hasOwner,
        recipe::Request{"DELETE", std::move(path), {}, {}, {}, std::move(space), defaultTimeout});
}

QCoro::Task<Result<JSON>> API::upload(QString path, QByteArray bytes, QString contentType,
                                      QString space) const {
    // Sends the bytes as they are, with the caller's content type, where put encodes JSON.
    return recipe::call(m_owner, m_hasOwner,
                        recipe::Request{"PUT",
                                        std::move(path),
                                        {},
                                        std::move(bytes),
                                        std::move(contentType),
                                        std::move(space),
                                        defaultTimeout});
}

QCoro::Task<Result<Download>> API::download(QString path, Query query) const {
    // Goes through its own recipe function, because the result is a Download rather than parsed
    // JSON.
    return recipe::download(m_owner, m_hasOwner,
                            recipe::Request{"GET",
                                            std::move(path),
                                            std::move(query),
                                            {},
                                            {},
                                            {},
                                            defaultTimeout,
                                            "application/json",
                                            recipe::downloadBytes});
}

std::unique_ptr<EventStream> API::stream(QString path, JSON body) const {
    auto stream = std::unique_ptr<EventStream>(new EventStream(m_owner, m_hasOwner));
    // Started before it is returned, so the caller gets a stream already under way and must keep
    // the pointer for as long as it reads. Its timeout is 120 instead of the default 60.
    stream->start(recipe::Request{"POST",
                                  std::move(path),
                                  {},
                                  body.encoded(),
                                  QStringLiteral("application/json"),
                                  {},
                                  120,
                                  "text/event-stream",
                                  recipe::streamBytes});
    return stream;
}

// ---------------------------------------------------------------------------------------------------------

QCoro::Task<Result<JSON>> API::decodeResponse(QByteArray body, int status, QUrl url,
                                              std::optional<QString> token) {
    // A long body is parsed on a worker thread, so that the window stays responsive meanwhile. (An if, not
    // a conditional expression: GCC 12 miscompiles co_await inside one.)
    JSON json;
    // The limit is 262144 bytes; a body of exactly that size already goes to the worker.
    if (body.size() < parseAsideBytes) {
        json = JSON::parse(body);
    } else {
        // A named awaiter: GCC 12 destroys a temporary one holding a lambda twice.
        auto parsing = offThread([body] { return JSON::parse(body); });
        json = co_await parsing;
    }
    if (status == 401) {
        // Only the service can sign this device out; a 401 from elsewhere is an ordinary failure.
        if (!isServiceURL(url))
            co_return APIError::message(APIError::genericSentence(), status);
        TokenStore& store = tokenStore();
        const std::optional<QString> stored = co_await store.read(TokenStore::deviceTokenKey);
        // Compared with the token this request carried, since another sign-in may have replaced
        // the stored one while the request ran.
        if (stored && stored == token) {
            co_await tokenStore().remove(TokenStore::deviceTokenKey);
            Notices::postLater(Notices::signedOut);
        } else if (stored) {
            // A refusal of an earlier account's token (a long upload that a sign-in overtook) says nothing
            // of the account signed in now.
            co_return APIError::message(APIError::genericSentence(), status);
        }
        // Also reached when no token is stored any more: a later 401 then reports signed out
        // without posting the notice a second time.
        co_return APIError::signedOut();
    }
    if (status >= 200 && status <= 299) {
        if (json.isObject() && !json.objectValue().empty()) {
            const JSON ok = json.member(QStringLiteral("ok"));
            // Only a real false counts. A missing "ok", or one of another type, leaves the reply a
            // success.
            if (ok.isBool() && !ok.boolValue()) {
                if (auto text = json.member(QStringLiteral("error")).string())
                    co_return APIError::message(*text, status);
            }
        }
        co_return json;
    }
    // Everything outside 200 to 299 except 401 ends here; the generic sentence stands unless the
    // body brings an "error" text.
    QString text = APIError::genericSentence();
    if (json.isObject())
        if (auto error = json.member(QStringLiteral("error")).string())
            text = *error;
    co_return APIError::message(text, status);
}

void API::reportFailure(const APIError& error, const QString& path) {
    // Cancellations, sign-outs and refusals such as 404 are not reported, only a lost connection
    // and a status of 500 or more.
    const bool reported = error.kind() == APIError::Case::offline ||
                          (error.kind() == APIError::Case::message && error.status() >= 500);
    // Leaving out the analytics path keeps a failed report from causing another report.
    if (!reported || path.startsWith(QLatin1String("/api/analytics")))
        return;
    const QString message = firstCharacters(error.description(), 120);
    const QString reportedPath = pathForReport(path);
    // Queued to the thread of the Notices object, so this function returns before the event is
    // recorded; the lambda therefore holds copies of both texts.
    QMetaObject::invokeMethod(
        &Notices::shared(),
        [message, reportedPath] {
            Track::event(QStringLiteral("client_error"), JSONObject{{QStringLiteral("message"), message},
                                                                    {QStringLiteral("path"), reportedPath}});
        },
        Qt::QueuedConnection);
}

QString API::firstCharacters(const QString& text, int count) {
    // Counts graphemes, so a letter with its combining accent, or an emoji made of several code
    // units, counts as one and is not cut in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        // No further boundary means the text is shorter than the limit, and it is returned whole.
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

QString API::dispositionFileName(const QString& header) {
    // What follows the first filename=" up to the next quote is the name: attachment;
    // filename="a.pdf" gives a.pdf. An unquoted name does not match and gives an empty result.
    const QStringList pieces = header.split(QStringLiteral("filename=\""));
    if (pieces.size() < 2)
        return {};
    return pieces[1].split(QLatin1Char('"')).first();
}

QString API::safeFileName(const QString& proposed) {
    QString name = proposed;
    // Whichever separator comes last counts, so "a\b/c.txt" and "a/b\c.txt" both give "c.txt".
    // With neither, the result is -1 and the name stays whole.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // Control characters, line breaks among them, are dropped rather than replaced.
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            clean.append(c);
    // No hidden files and no "." or ".." of our own making.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // The result may be empty, as for ".." or a name ending in a slash, so a caller needs a name
    // of its own to fall back on.
    return clean.trimmed();
}

} // namespace nolvar

#include "moc_API.cpp"
