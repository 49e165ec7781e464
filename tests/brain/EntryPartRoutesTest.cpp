/*
 * Runs the real service on a loopback port with a temporary database and checks its picture and
 * voice routes by status, stored rows and what the client receives. SetUp starts the service, then
 * points the client at it through an environment variable and a token store. Requests go out
 * either raw, with the token from bearer, or through KeptPictures, which covers the client's own
 * path to the same route.
 */
#include "brain/KeptPictures.h"
#include "client/TokenStore.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"
#include "tests/service/Http.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using nolvar::service::Database;
using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

std::string picturePng() {
    QImage image(12, 7, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// nolvar-service on loopback with the local account signed in, as the client's origin.
class EntryPartRoutes : public ::testing::Test {
protected:
    // The order matters: port 0 lets the system choose a free port, so the origin can be read
    // after start, and the client needs both origin and token before its first request.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string error;
        app = ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->start(0, error)) << error;
        token = app->issueToken(ServiceApp::localAccount, "tests");
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
        store->items.insert(TokenStore::deviceTokenKey, QString::fromStdString(token));
        API::setTokenStore(store);
    }
    void TearDown() override { qunsetenv("NOLVAR_ORIGIN"); }

    httplib::Headers bearer(const char* type = nullptr) const {
        httplib::Headers headers{{"Authorization", "Bearer " + token}};
        if (type)
            headers.emplace("Content-Type", type);
        return headers;
    }
    test::Received put(const std::string& path, const std::string& body, const char* type) {
        httplib::Client client("127.0.0.1", app->port());
        const auto result = client.Put(path, bearer(), body, type);
        test::Received received;
        // An error status such as 415 is still a result; this is empty when no response came.
        if (result) {
            received.ok = true;
            received.status = result->status;
        }
        return received;
    }

    // Declared before app, so it is destroyed after it: the service is gone before its database
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<ServiceApp> app;
    std::string token;
    std::shared_ptr<test::MemoryTokenStore> store = std::make_shared<test::MemoryTokenStore>();
};

} // namespace

// The 404 for "welcome" before the upload means an entry without a picture, as the later upload to
// it succeeds; "missing" is no entry at all.
TEST_F(EntryPartRoutes, KeepsAPictureAndServesItToTheClient) {
    EXPECT_EQ(put("/api/brain/welcome/picture", "not a picture", "text/plain").status, 415);
    EXPECT_EQ(put("/api/brain/missing/picture", picturePng(), "image/png").status, 404);
    EXPECT_EQ(receive(app->port(), "GET", "/api/brain/welcome/picture", {}, bearer()).status, 404);
    ASSERT_EQ(put("/api/brain/welcome/picture", picturePng(), "image/png").status, 200);
    EXPECT_EQ(receive(app->port(), "GET", "/api/brain/welcome/picture", {}, {}).status, 401);

    KeptPictures cache;
    QObject owner;
    const auto image = test::await(cache.load(&owner, "/api/brain/welcome/picture?w=200&h=120"));
    // The outer optional tells whether await got a result, the inner one whether load got a
    // picture.
    ASSERT_TRUE(image && *image);
    EXPECT_EQ((*image)->size(), QSize(12, 7));
}

// The rows share one database and run in order: Voice 2 is named by the second and cleared by the
// third. A body with two voices, another field beside the voices, or a name that is not a string
// gets 400.
TEST_F(EntryPartRoutes, NamesOneVoiceAtATime) {
    struct Case {
        std::string path, body;
        int status;
    } const cases[] = {
        {"/api/brain/welcome", R"({"voices":{"Voice 1":"Ana"}})", 200},
        {"/api/brain/welcome", R"({"voices":{"Voice 2":"  Ben  "}})", 200},
        {"/api/brain/welcome", R"({"voices":{"Voice 2":""}})", 200},
        {"/api/brain/welcome", R"({"voices":{"a":"x","b":"y"}})", 400},
        {"/api/brain/welcome", R"({"voices":{"a":"x"},"title":"t"})", 400},
        {"/api/brain/welcome", R"({"voices":{"a":3}})", 400},
        {"/api/brain/missing", R"({"voices":{"a":"x"}})", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(receive(app->port(), "PATCH", c.path, c.body, bearer()).status, c.status);
    }
    const auto rows =
        app->database().query("SELECT label, name FROM brain_voices WHERE memory_id = 'welcome'");
    ASSERT_TRUE(rows);
    // One row is left because the empty name removed Voice 2 and the refused bodies stored
    // nothing.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(Database::text(rows->front()[0]), "Voice 1");
    EXPECT_EQ(Database::text(rows->front()[1]), "Ana");
}
