/*
 * Checks how a picture gets from a web address into a view. A small loopback server hands out a
 * PNG, a Picture loads it through its source, and a second Picture with the same address finds it
 * in the PictureCache they share. The server's list of request heads shows what was sent and how
 * often. The other test covers which addresses the source accepts and how sign-out notices empty
 * the shared caches.
 */
#include "client/ServicePictures.h"
#include "shell/AppPictures.h"

#include "client/API.h"
#include "client/Notices.h"
#include "design/ChipImage.h"
#include "design/Picture.h"
#include "design/PictureCache.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// Serves one PNG for /ok.png and 404 for anything else; keeps each request's head.
class PictureServer {
public:
    // Encodes the 4 by 2 image once, so a test can recognise it by its size. No port is given to
    // listen, so the system picks a free one, which url reads back.
    PictureServer() {
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_pending += socket->readAll();
                // A request head may arrive in pieces, which gather here until the blank line that
                // ends it. Connections share this buffer, so requests must come one at a time.
                if (!m_pending.contains("\r\n\r\n"))
                    return;
                requests.append(m_pending);
                const bool ok = m_pending.startsWith("GET /ok.png");
                m_pending.clear();
                const QByteArray body = ok ? m_png : QByteArray("missing");
                socket->write((ok ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                  : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n") +
                              QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QByteArray m_png;
    QByteArray m_pending;
};

TEST(ServicePictures, loadAnotherHostWithoutTheTokenAndCache) {
    auto store = std::make_shared<test::MemoryTokenStore>();
    API::setTokenStore(store);
    // With a token stored, a request without the header shows that the token was held back, not
    // that there was none to send.
    store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("secret-token"));
    PictureServer server;
    auto source = std::make_shared<ServicePictures>();
    PictureCache cache;
    Picture picture(QString(), new QWidget);
    picture.setSource(source);
    picture.setCache(&cache);
    picture.setPath(server.url("/ok.png"));
    ASSERT_TRUE(test::spinUntil([&] { return picture.hasImage(); }));
    EXPECT_EQ(picture.image().size(), QSize(4, 2));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(server.requests[0].toLower().contains("authorization"));

    // Shown again from the cache, without a request.
    Picture again(QString(), nullptr);
    again.setCache(&cache);
    again.setSource(source);
    again.setPath(server.url("/ok.png"));
    // The test runs no event loop after setPath, so the image must be there at once.
    EXPECT_TRUE(again.hasImage());
    EXPECT_EQ(server.requests.size(), 1);

    // A missing picture keeps the placeholder.
    Picture missing(QString(), new QWidget);
    missing.setCache(&cache);
    missing.setSource(source);
    missing.setPath(server.url("/gone.png"));
    ASSERT_TRUE(test::spinUntil([&] { return server.requests.size() >= 2; }));
    EXPECT_TRUE(server.requests.last().startsWith("GET /gone.png"));
    // The request has been noted, but its 404 may still be on the way. The condition never holds,
    // so this waits the full 100 ms for it.
    test::spinUntil([] { return false; }, 100);
    EXPECT_FALSE(missing.hasImage());
}

TEST(ServicePictures, onlyWebAddressesAndTheSharedCacheEmptiesAtSignOut) {
    ServicePictures source;
    EXPECT_FALSE(source.address(QString()));
    EXPECT_FALSE(source.address(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(source.address(QStringLiteral("https://example.com/a.png")), QUrl("https://example.com/a.png"));

    installAppPictures();
    EXPECT_TRUE(PictureSource::shared());
    // A refused token, and any sign-out at all.
    for (const QString& notice : {Notices::signedOut, Notices::sessionEnded}) {
        PictureCache::shared().insert(QStringLiteral("x"), QImage(1, 1, QImage::Format_RGB32));
        // A subject chip's picture carries the title of one of the account's entries.
        QFont font;
        font.setPixelSize(13);
        chipImage(QStringLiteral("Board minutes"), false, false, font, 200, 18);
        // Makes the zero below mean something: the chip's picture was cached before the notice.
        ASSERT_GT(chipImageCount(), 0);
        // The sizes are read straight after post, so both caches must be emptied before it
        // returns.
        Notices::shared().post(notice);
        EXPECT_EQ(PictureCache::shared().size(), 0) << notice.toStdString();
        EXPECT_EQ(chipImageCount(), 0) << notice.toStdString();
    }
}

} // namespace
