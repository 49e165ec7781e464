#include "session/Updater.h"

#include "client/API.h"
#include "client/AppInfo.h"
#include "client/JSON.h"
#include "client/Settings.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVersionNumber>

namespace nolvar {

namespace {

bool isLoopback(const QString& host) {
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool acceptable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

} // namespace

Updater& Updater::shared() {
    static Updater* updater = new Updater;
    return *updater;
}

Updater::Updater() {
    reload();
}

void Updater::reload() {
    m_feed = configuredFeed();
    setCanCheck(m_feed.has_value());
}

std::optional<QUrl> Updater::configuredFeed() {
    const QString text = settings::updateFeed.read().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!acceptable(url))
        return std::nullopt;
    return url;
}

bool Updater::isNewer(const QString& offered, const QString& current) {
    const QVersionNumber a = QVersionNumber::fromString(offered);
    const QVersionNumber b = QVersionNumber::fromString(current);
    return !a.isNull() && QVersionNumber::compare(a, b) > 0;
}

void Updater::setCanCheck(bool canCheck) {
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckChanged(canCheck);
}

QCoro::Task<Updater::Outcome> Updater::checkForUpdates(PageOpener browser) {
    if (!m_feed || !m_canCheck)
        co_return Outcome::failed;
    setCanCheck(false);
    QPointer<Updater> self(this);
    QNetworkRequest request(*m_feed);
    request.setTransferTimeout(30000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = API::sharedSession().get(request);
    // A feed is a small document: a longer body is no feed, and its download stops as soon as it shows, by
    // its declared length or by what arrived. The check then fails like any other.
    reply->setReadBufferSize(feedLimit + 1);
    const auto stopWhenLong = [reply](qint64 length) {
        if (length > feedLimit && reply->isRunning())
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stopWhenLong] {
        stopWhenLong(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // Every piece that arrives is counted (Qt holds back progress signals), and nothing is read before the
    // end, so what waits is what came.
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply, stopWhenLong] { stopWhenLong(reply->bytesAvailable()); });
    co_await reply;
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!self)
        co_return Outcome::failed;
    setCanCheck(true);
    if (!ok)
        co_return Outcome::failed;
    // A feed that names no version it can be compared by says nothing about being up to date.
    const JSON feed = JSON::parse(body);
    const QString version = feed.isObject() ? feed["version"].text() : QString();
    if (QVersionNumber::fromString(version).isNull())
        co_return Outcome::failed;
    if (!isNewer(version, appShortVersion()))
        co_return Outcome::upToDate;
    const QUrl page(feed["page"].text(), QUrl::StrictMode);
    // Only a web page is opened; nothing is downloaded here.
    if (!acceptable(page) || !browser)
        co_return Outcome::failed;
    auto opening = openThroughBrowser(browser, page);
    const bool opened = co_await std::move(opening);
    co_return opened ? Outcome::pageOpened : Outcome::noBrowser;
}

} // namespace nolvar

#include "moc_Updater.cpp"
