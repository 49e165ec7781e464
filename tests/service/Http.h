#pragma once

#include "support/Await.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

namespace nolvar::test {

// What a Qt client saw of one request.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    int reads = 0; // how many times data arrived
};

// Sends one request through a QNetworkAccessManager and runs the event loop until it finishes.
inline Fetched fetch(QNetworkAccessManager& manager, const QByteArray& method, const QString& url,
                     const QByteArray& body = {}, int limitMs = 5000, const QByteArray& authorization = {}) {
    QNetworkRequest request{QUrl(url)};
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    Fetched fetched;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        fetched.body += reply->readAll();
        ++fetched.reads;
    });
    spinUntil([&] { return reply->isFinished(); }, limitMs);
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    fetched.body += reply->readAll();
    fetched.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.contentType = reply->rawHeader("Content-Type");
    reply->abort();
    reply->deleteLater();
    return fetched;
}

// What httplib's client saw of one request; `pieces` holds the body as it was read, one chunk at a time
// for a chunked reply.
struct Received {
    bool ok = false;
    int status = 0;
    httplib::Headers headers;
    std::vector<std::string> pieces;
    std::string body() const {
        std::string all;
        for (const auto& piece : pieces)
            all += piece;
        return all;
    }
};

inline Received receive(int port, const std::string& method, const std::string& path,
                        const std::string& body = {}, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);
    client.set_read_timeout(10);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = std::move(headers);
    if (!body.empty()) {
        request.body = body;
        request.headers.emplace("Content-Type", "application/json");
    }
    Received received;
    request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        received.pieces.emplace_back(data, size);
        return true;
    };
    const auto result = client.send(request);
    if (result) {
        received.ok = true;
        received.status = result->status;
        received.headers = result->headers;
    }
    return received;
}

// The verifier the door's sign-ins are made with, and its challenge.
inline const std::string doorVerifier(43, 'v');
inline std::string doorChallenge() {
    return QCryptographicHash::hash(QByteArray::fromStdString(doorVerifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Signs in through the stand-in's door page with the address (none: the field left out, the local
// account), as a user does, and redeems the code as the app does; the header of the device signed in, which
// has an empty token when the sign-in failed.
inline httplib::Headers signInThroughDoor(int port, const std::optional<std::string>& email) {
    httplib::Client web("127.0.0.1", port);
    httplib::Params form{{"app", "tesquaar"}, {"challenge", doorChallenge()}, {"device", "Tests"}};
    if (email)
        form.emplace("email", *email);
    const auto sent = web.Post("/app/auth/door", form);
    const std::string location = sent && sent->status == 303 ? sent->get_header_value("Location") : "";
    const auto at = location.find("code=");
    const std::string code = at == std::string::npos ? std::string() : location.substr(at + 5);
    const QJsonObject redeem{{"code", QString::fromStdString(code)},
                             {"verifier", QString::fromStdString(doorVerifier)},
                             {"device", "Tests"}};
    const auto token = QJsonDocument::fromJson(
                           QByteArray::fromStdString(receive(port, "POST", "/app/auth/redeem",
                                                             QJsonDocument(redeem).toJson().toStdString())
                                                         .body()))
                           .object()["token"]
                           .toString()
                           .toStdString();
    return {{"Authorization", "Bearer " + token}};
}

} // namespace nolvar::test
