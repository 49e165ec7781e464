#include "design/Avatar.h"
#include "design/Badge.h"
#include "design/IconButton.h"
#include "design/OwnMark.h"
#include "design/OwnToggle.h"
#include "design/Picture.h"
#include "design/PictureCache.h"
#include "design/SpaceMark.h"

#include "client/API.h"
#include "client/Notices.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(Badge, tonesTakeTheirTokens) {
    EXPECT_EQ(Badge::foreground(Badge::Tone::neutral), Palette::textMuted);
    EXPECT_EQ(Badge::background(Badge::Tone::neutral), Palette::fill);
    EXPECT_EQ(Badge::foreground(Badge::Tone::brand), Palette::brandText);
    EXPECT_EQ(Badge::background(Badge::Tone::brand), Palette::brandSoft);
    EXPECT_EQ(Badge::foreground(Badge::Tone::success), Palette::success);
    EXPECT_EQ(Badge::background(Badge::Tone::warning), Palette::warningSoft);
    EXPECT_EQ(Badge::foreground(Badge::Tone::danger), Palette::danger);
    Badge badge(Badge::Tone::brand, QStringLiteral("A rather long label that stays on one line"));
    EXPECT_EQ(badge.sizeHint().height(), 20);
}

TEST(Avatar, initials) {
    struct Case {
        QString name;
        QString initials;
    };
    const Case cases[] = {
        {"Ada Lovelace", "AL"},
        {"  ada  ", "A"},
        {"ada.lovelace@example.com", "AL"},
        {"", ""},
        {"jean-paul sartre", "JS"},
        {"one two three", "OT"},
        {"élise\tmartin", "É"},
        {"🙂 smile", "🙂S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Avatar::initials(c.name), c.initials) << c.name.toStdString();
    EXPECT_EQ(Avatar::initialsSize(28), 11);
    EXPECT_EQ(Avatar::initialsSize(40), 13);
}

Me profile(const QString& kind, const QString& personal, const QString& name = QStringLiteral("Ada"),
           const QString& email = QStringLiteral("ada.l@example.com")) {
    Me me;
    me.account.name = name;
    me.account.email = email;
    me.workspace.kind = kind;
    me.workspace.name = QStringLiteral("Acme");
    me.personal = personal;
    return me;
}

TEST(SpaceMark, letterAndPersonalAvatar) {
    EXPECT_EQ(SpaceMark::letter(QStringLiteral(" \tacme team")), QStringLiteral("A"));
    EXPECT_EQ(SpaceMark::letter(QStringLiteral("  ")), QString());
    EXPECT_EQ(SpaceMark::personalAvatar(std::nullopt), (std::pair<QString, QString>{}));
    const Me nameless = profile(QStringLiteral("personal"), QStringLiteral("p1"), QString());
    EXPECT_EQ(SpaceMark::personalAvatar(nameless).second, QStringLiteral("ada.l@example.com"));
    EXPECT_EQ(Avatar::initials(SpaceMark::personalAvatar(nameless).second), QStringLiteral("AL"));
}

TEST(OwnMark, drawnOnlyForPersonalItemsInATeamWorkspace) {
    struct Case {
        std::optional<Me> me;
        QString spaceId;
        bool drawn;
    };
    const Case cases[] = {
        {profile(QStringLiteral("team"), QStringLiteral("p1")), QStringLiteral("p1"), true},
        {profile(QStringLiteral("team"), QStringLiteral("p1")), QStringLiteral("t9"), false},
        {profile(QStringLiteral("personal"), QStringLiteral("p1")), QStringLiteral("p1"), false},
        {std::nullopt, QStringLiteral("p1"), false},
        {profile(QStringLiteral("team"), QString()), QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OwnMark::applies(c.me, c.spaceId), c.drawn);
        QWidget host;
        auto* mark = new OwnMark(c.me, c.spaceId, &host);
        EXPECT_EQ(mark->isHidden(), !c.drawn);
    }
}

TEST(OwnToggle, flipsAndNamesTheWorkspace) {
    QWidget host;
    auto* toggle = new OwnToggle(profile(QStringLiteral("team"), QStringLiteral("p1")), false, &host);
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->label(), QStringLiteral("In Acme"));
    bool reported = false;
    QObject::connect(toggle, &OwnToggle::onChanged, [&](bool on) { reported = on; });
    toggle->button()->click();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(toggle->button()->isActive());
    EXPECT_EQ(toggle->button()->label(), QStringLiteral("In your personal space"));
    toggle->setMe(profile(QStringLiteral("personal"), QStringLiteral("p1")));
    EXPECT_TRUE(toggle->isHidden());
    auto* absent = new OwnToggle(std::nullopt, false, &host);
    EXPECT_TRUE(absent->isHidden());
}

TEST(PictureCache, dropsTheLeastRecentlyUsedAndEmptiesAtSignOut) {
    PictureCache cache(2);
    QImage a(1, 1, QImage::Format_RGB32), b(2, 2, QImage::Format_RGB32), c(3, 3, QImage::Format_RGB32);
    cache.insert(QStringLiteral("a"), a);
    cache.insert(QStringLiteral("b"), b);
    ASSERT_TRUE(cache.find(QStringLiteral("a"))); // a is now the most recent
    cache.insert(QStringLiteral("c"), c);
    EXPECT_TRUE(cache.find(QStringLiteral("a")));
    EXPECT_FALSE(cache.find(QStringLiteral("b")));
    EXPECT_TRUE(cache.find(QStringLiteral("c")));

    PictureCache::shared().insert(QStringLiteral("x"), a);
    Notices::shared().post(Notices::signedOut);
    EXPECT_EQ(PictureCache::shared().size(), 0);
}

// Serves one PNG for /ok.png and 404 for anything else; keeps each request's head.
class PictureServer {
public:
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

TEST(Picture, emptyPathShowsThePlaceholderWithoutARequest) {
    auto* placeholder = new QWidget;
    Picture picture(QString(), placeholder);
    EXPECT_FALSE(picture.address());
    EXPECT_FALSE(picture.hasImage());
    EXPECT_EQ(picture.placeholder(), placeholder);
    Picture file(QStringLiteral("file:///etc/passwd"), nullptr);
    EXPECT_FALSE(file.address());
}

TEST(Picture, loadsAnotherHostWithoutTheTokenAndCachesIt) {
    auto store = std::make_shared<test::MemoryTokenStore>();
    API::setTokenStore(store);
    store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("secret-token"));
    PictureServer server;
    PictureCache cache;
    Picture picture(QString(), new QWidget);
    picture.setCache(&cache);
    picture.setPath(server.url("/ok.png"));
    ASSERT_TRUE(test::spinUntil([&] { return picture.hasImage(); }));
    EXPECT_EQ(picture.image().size(), QSize(4, 2));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(server.requests[0].toLower().contains("authorization"));

    // Shown again from the cache, without a request.
    Picture again(QString(), nullptr);
    again.setCache(&cache);
    again.setPath(server.url("/ok.png"));
    EXPECT_TRUE(again.hasImage());
    EXPECT_EQ(server.requests.size(), 1);

    // A missing picture keeps the placeholder.
    Picture missing(QString(), new QWidget);
    missing.setCache(&cache);
    missing.setPath(server.url("/gone.png"));
    ASSERT_TRUE(test::spinUntil([&] { return server.requests.size() >= 2; }));
    EXPECT_TRUE(server.requests.last().startsWith("GET /gone.png"));
    test::spinUntil([] { return false; }, 100);
    EXPECT_FALSE(missing.hasImage());
}

TEST(Picture, coverCutsTheLongSide) {
    EXPECT_EQ(Picture::coverSource(QSizeF(200, 100), QSizeF(40, 40)), QRectF(50, 0, 100, 100));
    EXPECT_EQ(Picture::coverSource(QSizeF(100, 300), QSizeF(50, 50)), QRectF(0, 100, 100, 100));
}

} // namespace
