/*
 * Runs two round trips through the browser: one trades a callback's code for a device token, the
 * other has the service authorise a connector. Both suspend on the web sheet, turn an ending
 * without a callback into an error, and build their last request from the callback link's query.
 * Sign-in makes its own page address and keeps a secret back until that request, while the
 * connector flow must first ask the service for its page. Nothing is kept here between calls; a
 * completed sign-in leaves its token in the token store.
 */
#include "session/Door.h"

#include <QHostAddress>

#include "client/API.h"
#include "client/AppInfo.h"
#include "client/LinkComponents.h"
#include "client/TokenStore.h"
#include "session/PageOpener.h"
#include "session/UrlSafeBase64.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>

namespace nolvar {

namespace {

// The query items of a callback link by name, the first of each name counting; none when it cannot be split.
QString callbackValue(const std::optional<LinkComponents>& callback, const QString& name) {
    return callback ? queryValue(*callback, name) : QString();
}

// Cancellation is ruled out before the error is read. Being offline keeps its own error, so the
// caller can tell it from a refusal. A message with status 403 becomes inactive, while one with
// status 500 falls through to failed.
std::optional<Door::Error> redeemFailure(const Failure& failure) {
    if (failure.isCancelled())
        return Door::Error(Door::Refusal::failed);
    const APIError& error = failure.error();
    if (error.kind() == APIError::Case::offline)
        return Door::Error(error);
    if (error.kind() == APIError::Case::message && error.status() == 403)
        return Door::Error(Door::Refusal::inactive);
    return Door::Error(Door::Refusal::failed);
}

// An empty result means the flow may go on and read the ending's link.
std::optional<Door::Error> sheetFailure(const WebSheet::Ending& ending) {
    switch (ending.kind) {
    case WebSheet::Ending::Kind::callback:
        return std::nullopt;
    case WebSheet::Ending::Kind::cancelled:
        return Door::Error(Cancelled{});
    case WebSheet::Ending::Kind::failed:
        break;
    }
    return Door::Error(Door::Refusal::noBrowser);
}

} // namespace

QString describe(Door::Refusal refusal) {
    switch (refusal) {
    case Door::Refusal::inactive:
        return QStringLiteral("This account can't sign in. Write to %1.").arg(Door::supportAddress);
    case Door::Refusal::noBrowser:
        return noBrowserSentence();
    case Door::Refusal::failed:
        break;
    }
    return QStringLiteral("Signing in didn't go through. Try again.");
}

QString Door::makeVerifier() {
    // Eight 32-bit words make 256 bits. At six bits a character that fills 42 characters and
    // leaves four bits for a 43rd.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof words);
    return urlSafeBase64(bytes);
}

QString Door::challenge(const QString& verifier) {
    // The hash covers the verifier's text, the same string that is posted later, not the 32 random
    // bytes behind it.
    return urlSafeBase64(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString Door::deviceName() {
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Computer") : name;
}

QUrl Door::doorURL(const QString& challenge, const QString& device) {
    return API::makeURL(QStringLiteral("/app/auth/door"), {{QStringLiteral("app"), appScheme},
                                                           {QStringLiteral("challenge"), challenge},
                                                           {QStringLiteral("device"), device}});
}

QCoro::Task<std::optional<Door::Error>> Door::signIn(QPointer<WebSheet> sheet) {
    // The verifier lives in the coroutine across the wait for the browser: the redeem request must
    // carry the very one whose challenge went out.
    const QString verifier = makeVerifier();
    if (!sheet)
        co_return Error(Cancelled{});
    const QUrl door = doorURL(challenge(verifier), deviceName());
    const WebSheet::Ending ending = co_await sheet->open(door);
    if (auto failure = sheetFailure(ending))
        co_return failure;

    const QString code = callbackValue(LinkComponents::split(ending.link), QStringLiteral("code"));
    if (code.isEmpty())
        co_return Error(Refusal::failed);

    const JSON body = JSON::object({{QStringLiteral("code"), code},
                                    {QStringLiteral("verifier"), verifier},
                                    {QStringLiteral("device"), deviceName()},
                                    {QStringLiteral("os"), systemVersionLabel()},
                                    {QStringLiteral("app_version"), appVersionLabel()}});
    const API api;
    const QString path = QStringLiteral("/app/auth/redeem");
    const Result<JSON> reply = co_await api.post(path, body);
    if (!reply)
        co_return redeemFailure(reply.failure());

    const std::optional<QString> token = reply->member(QStringLiteral("token")).string();
    // An empty token is refused like a missing one, since AppModel::boot counts an empty stored
    // token as signed out.
    if (!token || token->isEmpty())
        co_return Error(Refusal::failed);
    // Awaited before success is reported, because AppModel::signIn goes on to load the profile as
    // soon as this returns.
    co_await API::tokenStore().save(*token, TokenStore::deviceTokenKey);
    co_return std::nullopt;
}

bool Door::isConnectPage(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http only on this computer, where nothing on the way can read or change the page.
    const QHostAddress host(url.host());
    return scheme == QLatin1String("http") &&
           (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback());
}

QCoro::Task<Outcome<QString, Door::Error>> Door::connect(QString id, std::optional<QString> space,
                                                         QPointer<WebSheet> sheet, API api,
                                                         std::function<bool()> current) {
    // Without an identifier the paths would name the collection itself.
    if (id.isEmpty())
        co_return Error(Refusal::failed);
    const QString base = QStringLiteral("/api/connectors/") + API::segment(id);

    const JSON start = JSON::object({{QStringLiteral("app"), true}});
    const QString startPath = base + QStringLiteral("/start");
    const QString startSpace = space.value_or(QString());
    const Result<JSON> started = co_await api.post(startPath, start, startSpace);
    if (!started)
        co_return Error(started.failure());

    // Only a web page is opened: any other scheme would go to whatever program claims it.
    const std::optional<QString> page = started->member(QStringLiteral("url")).string();
    // Strict parsing leaves a malformed address invalid instead of repairing it, and isConnectPage
    // then turns it down.
    const QUrl url(page.value_or(QString()), QUrl::StrictMode);
    if (!page || page->isEmpty() || !isConnectPage(url))
        co_return Error(Refusal::failed);

    // Checked after the start request, during which the session may have ended or the sheet gone.
    // An empty function sets no condition.
    if (!sheet || (current && !current()))
        co_return Error(Cancelled{});
    const WebSheet::Ending ending = co_await sheet->open(url);
    if (auto failure = sheetFailure(ending))
        co_return *failure;

    const auto callback = LinkComponents::split(ending.link);
    // A callback that reports an error is still posted, with an empty string for each item it
    // lacks, so the service learns how the attempt ended.
    const JSON body =
        JSON::object({{QStringLiteral("state"), callbackValue(callback, QStringLiteral("state"))},
                      {QStringLiteral("code"), callbackValue(callback, QStringLiteral("code"))},
                      {QStringLiteral("error"), callbackValue(callback, QStringLiteral("error"))}});
    const QString finishPath = base + QStringLiteral("/finish");
    const Result<JSON> finished = co_await api.post(finishPath, body);
    // Request failures are handed on as they came, without the mapping that sign-in applies.
    if (!finished)
        co_return Error(finished.failure());
    co_return finished->member(QStringLiteral("label")).text();
}

} // namespace nolvar
