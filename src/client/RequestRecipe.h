#pragma once

#include "client/API.h"

#include <QNetworkRequest>

namespace nolvar::recipe {

// The most of a reply that is read whole, by kind: lists and small records, a page (an entry, a chat with
// its messages), a downloaded file; one event of a streamed answer and the whole stream. A reply past its
// bound fails with tooLargeSentence().
inline constexpr qint64 listBytes = 16 * 1024 * 1024;
inline constexpr qint64 pageBytes = 64 * 1024 * 1024;
inline constexpr qint64 downloadBytes = 512 * 1024 * 1024;
inline constexpr qint64 eventLineBytes = 2 * 1024 * 1024;
inline constexpr qint64 streamBytes = 64 * 1024 * 1024;

QString tooLargeSentence();

// One request of the shared recipe, captured by value so that no caller state is touched after a wait.
struct Request {
    QByteArray method;
    QString path;
    API::Query query;
    QByteArray body;
    QString contentType;
    QString space;
    int timeoutSeconds = API::defaultTimeout;
    QByteArray accept = "application/json";
    // The most of the reply's body that is read; past it the load is aborted and the call fails.
    qint64 maxBytes = listBytes;
    // Sent as the Idempotency-Key of a change of the user's (ChangeKey); none when empty.
    QByteArray changeKey = {};
};

// The raw outcome of sending: status 0 when the reply was not HTTP.
struct RawReply {
    QByteArray body;
    int status = 0;
    QString disposition;
    QUrl url;
    // The token the request carried; none when it went without one.
    std::optional<QString> token;
};

// Builds the network request with the recipe's headers; the token is read afresh and sent only to the
// service origin. None when the URL is not one the client loads.
QCoro::Task<std::optional<QNetworkRequest>> prepare(Request request);
// The bearer token a prepared request carries; none when it carries none.
std::optional<QString> sentToken(const QNetworkRequest& request);

// Sends and waits; a cancellation when the owner goes away or cancels, `offline` for transport failures,
// which are reported.
QCoro::Task<Result<RawReply>> send(QPointer<QObject> owner, bool hasOwner, Request request);

QCoro::Task<Result<JSON>> call(QPointer<QObject> owner, bool hasOwner, Request request);
QCoro::Task<Result<Download>> download(QPointer<QObject> owner, bool hasOwner, Request request);

// API::get for a page: the same call, read up to pageBytes.
QCoro::Task<Result<JSON>> getPage(const API& api, QString path);

// Aborts the reply when the owner is destroyed or its CallScope cancels; marks the abort as ours.
void bindToOwner(QNetworkReply* reply, QObject* owner);
bool abortedByUs(const QNetworkReply* reply);
void abortByUs(QNetworkReply* reply);

// True when fewer bytes came than the head declared. Qt ends a reply as complete when the connection's
// close is read together with its head, whatever the length said; an inflated body is not judged (Qt drops
// the declared length of what it inflates).
bool endedShort(const QNetworkReply& reply, qint64 received);

} // namespace nolvar::recipe
