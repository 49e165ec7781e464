/*
 * Runs the client's lexicon sync and séance upload against a service app created in the same
 * process on a temporary database, then reads the stored row back. The app's origin goes into the
 * environment and a token it issued into the token store before either call is made. The lexicon
 * is synced first, because the séance is built with it and its replacement must show in the
 * uploaded transcript.
 */
#include "FakeNotificationSink.h"
#include "FakeSeanceAudio.h"
#include "platform/NotificationCenter.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "seance/SeanceTitle.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"

#include "client/API.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;

// The séance's calls against the standalone service: the upload, the summary request and the lexicon.
TEST(SeanceService, SendAndLexiconAgainstTheService) {
    QTemporaryDir dir;
    std::string error;
    auto app = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
    ASSERT_TRUE(app) << error;
    ASSERT_TRUE(app->start(0, error)) << error;
    qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
    auto store = std::make_shared<test::MemoryTokenStore>();
    store->items.insert(TokenStore::deviceTokenKey,
                        QString::fromStdString(app->issueToken(service::ServiceApp::localAccount, "tests")));
    API::setTokenStore(store);
    QSettings().clear();

    // The operation is planted before the lexicon is built. With the settings just cleared and a
    // new database, the word and the replacement asserted after the sync can come from nowhere
    // else.
    QSettings().setValue(
        "lexicon.pending",
        JSON(JSON::Array{Lexicon::Op{{"Nolvar"}, {}, {{"gonna", "going to"}}, {}}.toJSON()}).encoded());
    Lexicon lexicon;
    ASSERT_TRUE(test::awaitVoid(lexicon.sync()));
    EXPECT_EQ(lexicon.words(), QStringList({"Nolvar"}));
    EXPECT_EQ(lexicon.apply("gonna try nolvar"), "going to try Nolvar");

    auto clock = std::make_shared<test::ManualScheduler>();
    test::FakeNotificationSink sink;
    NotificationCenter centre(clock, &sink);
    CalendarPort calendar;
    auto audio = std::make_shared<test::FakeSeanceAudio>();
    Seance seance({audio, clock, &centre, &calendar, &lexicon, nullptr, dir.filePath("snapshot.json")});
    ASSERT_TRUE(test::awaitVoid(seance.start(false)));
    audio->channel("Me")->handler("we are gonna ship", true, 2, 4);
    audio->channel("Them")->handler("agreed", true, 5, 6);
    const auto sent = test::await(seance.send());
    ASSERT_TRUE(sent && sent->ok()) << (sent ? sent->failure().description().toStdString() : "");
    EXPECT_FALSE((**sent).isEmpty());
    const auto rows =
        app->database().query("SELECT title, text FROM brain WHERE id = ?", {(**sent).toStdString()});
    ASSERT_TRUE(rows && rows->size() == 1);
    // No title was typed or planned, and the manual clock has not moved since the upload, so the
    // fallback computed here is the one that was sent.
    EXPECT_EQ(QString::fromStdString(service::Database::text(rows->front()[0])),
              SeanceTitle::fallback(clock->now()));
    // A call both sides spoke in is sent with each line's speaker, as "00:07 Me: ...".
    EXPECT_EQ(service::Database::text(rows->front()[1]),
              "00:02 Me: we are going to ship\n00:05 Them: agreed");
    qunsetenv("NOLVAR_ORIGIN");
}
