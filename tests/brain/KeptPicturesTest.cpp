#include "brain/KeptPictures.h"
#include "client/Notices.h"
#include "support/ServiceFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

std::string pngBytes(QColor color = Qt::red) {
    QImage image(8, 5, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

standin::Reply png() {
    standin::Reply reply;
    reply.body = pngBytes();
    reply.contentType = "image/png";
    return reply;
}

} // namespace

TEST(PictureRequest, SplitsPathAndQuery) {
    using Q = API::Query;
    struct Case {
        const char* picture;
        // Empty when no path segment is left. Dot segments are dropped rather than resolved:
        // "/api/../admin/./x" keeps "api", and "/../" has nothing left.
        std::optional<PictureRequest> expected;
    } const cases[] = {
        {"/api/brain/m1/picture?w=200&h=120",
         PictureRequest{"/api/brain/m1/picture", Q{{"w", "200"}, {"h", "120"}}}},
        {"/p?a&a=2&=b&&c=1=2", PictureRequest{"/p", Q{{"a", ""}, {"b", ""}, {"c", "1=2"}}}},
        {"??x=1", PictureRequest{"/x%3D1", Q{}}},
        {"/p?", PictureRequest{"/p", Q{}}},
        {"/p?q?r=1", PictureRequest{"/p", Q{{"q?r", "1"}}}},
        // Never another host or scheme, never out of the path: every segment stays one segment.
        {"//evil.example/x", PictureRequest{"/evil.example/x", Q{}}},
        {"https://evil.example/x", PictureRequest{"/https%3A/evil.example/x", Q{}}},
        {"/api/../admin/./x", PictureRequest{"/api/admin/x", Q{}}},
        {"/api/a%2Fb/c d", PictureRequest{"/api/a%2Fb/c%20d", Q{}}},
        {"", std::nullopt},
        {"???", std::nullopt},
        {"/../", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(PictureRequest::from(QString::fromUtf8(c.picture)), c.expected);
    }
}

TEST(KeptPicturesCache, EvictsTheLeastRecentlyUsedWithinItsBounds) {
    // The limits are a number of pictures, then a number of bytes.
    KeptPictures cache(2, 1 << 20);
    QImage a(4, 4, QImage::Format_ARGB32), b = a, c = a;
    cache.insert("a", a);
    cache.insert("b", b);
    // A find counts as a use, so this call changes which picture the next insert evicts: b instead
    // of a.
    ASSERT_TRUE(cache.find("a")); // a is now the most recent
    cache.insert("c", c);
    EXPECT_TRUE(cache.find("a"));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.size(), 2);

    KeptPictures small(10, 100); // bytes: a 4×4 picture takes 64
    small.insert("a", a);
    // 64 + 64 = 128 bytes exceeds 100, so a goes and 64 remain.
    small.insert("b", b);
    EXPECT_FALSE(small.find("a"));
    EXPECT_EQ(small.bytes(), 64);
    QImage big(100, 100, QImage::Format_ARGB32);
    // 100 × 100 × 4 = 40000 bytes is far over the limit, yet just the older b is evicted.
    small.insert("big", big); // the newest always stays
    EXPECT_TRUE(small.find("big"));
    EXPECT_EQ(small.size(), 1);
}

class KeptPicturesFetch : public ServiceFixture {};

TEST_F(KeptPicturesFetch, FetchesOnceUnderTheOriginWithItsQuery) {
    service.on("GET", "/api/brain/m1/picture", png());
    KeptPictures cache;
    QObject owner;
    const auto first = await(cache.load(&owner, "/api/brain/m1/picture?w=200&h=120"));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->size(), QSize(8, 5));
    const auto request = service.last("GET", "/api/brain/m1/picture");
    ASSERT_TRUE(request);
    // The keys arrive sorted, although the address has w first.
    EXPECT_EQ(request->query, "h=120&w=200");
    const auto again = await(cache.load(&owner, "/api/brain/m1/picture?w=200&h=120"));
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(service.count("GET", "/api/brain/m1/picture"), 1); // the cache answered
    // Another query is another picture.
    ASSERT_TRUE(await(cache.load(&owner, "/api/brain/m1/picture?w=50")).value_or(std::nullopt));
    EXPECT_EQ(service.count("GET", "/api/brain/m1/picture"), 2);
}

// "/bad" answers 200 with a body that is no image, so success of the request alone does not make a
// picture. Asking for it twice must cause two requests.
TEST_F(KeptPicturesFetch, FailuresAreNotKept) {
    standin::Reply notPicture = standin::Reply::json(200, R"({"ok":true})");
    service.on("GET", "/bad", notPicture);
    service.on("GET", "/gone", standin::Reply::json(404, R"({"error":"Not found"})"));
    KeptPictures cache;
    QObject owner;
    for (const char* path : {"/bad", "/gone", "/bad"}) {
        const auto result = await(cache.load(&owner, path));
        ASSERT_TRUE(result);
        EXPECT_FALSE(*result) << path;
    }
    EXPECT_EQ(service.count("GET", "/bad"), 2);
    EXPECT_EQ(cache.size(), 0);
}

TEST_F(KeptPicturesFetch, SignOutEmptiesTheCacheAndDropsAFetchUnderWay) {
    standin::Reply slow = png();
    slow.delayMs = 400;
    service.on("GET", "/slow", slow);
    service.on("GET", "/fast", png());
    KeptPictures& cache = KeptPictures::shared();
    // A refused token, and any sign-out at all.
    for (const QString& notice : {Notices::signedOut, Notices::sessionEnded}) {
        SCOPED_TRACE(notice.toStdString());
        // Without this, the requests of the first round would satisfy the wait for two below
        // before "/slow" had arrived.
        service.clearLog();
        QObject owner;
        ASSERT_TRUE(await(cache.load(&owner, "/fast")).value_or(std::nullopt));
        EXPECT_EQ(cache.size(), 1);
        // The outer optional is set once load returns; the inner one holds the picture, if there
        // is one.
        std::optional<std::optional<QImage>> late;
        // The pointers are parameters, not captures: the lambda object dies at the end of this
        // statement, while parameters live on in the suspended coroutine's frame.
        auto waiting = [](KeptPictures* c, QObject* o,
                          std::optional<std::optional<QImage>>* out) -> QCoro::Task<> {
            const QString path = QStringLiteral("/slow");
            out->emplace(co_await c->load(o, path));
        }(&cache, &owner, &late);
        // The two requests are "/fast" and "/slow". The second has now arrived but is answered 400
        // ms late, so the notice falls in the middle of the fetch.
        ASSERT_TRUE(service.waitForRequests(2, 5000));
        Notices::shared().post(notice);
        EXPECT_EQ(cache.size(), 0);
        ASSERT_TRUE(spinUntil([&] { return late.has_value(); }, 10000));
        EXPECT_TRUE(*late);         // the view that asked still gets its picture
        EXPECT_EQ(cache.size(), 0); // but the cache does not keep it
    }
}
