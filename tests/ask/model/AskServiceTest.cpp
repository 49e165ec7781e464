// The conversation and the keep queue against nolvar-service: what a run of the app from the README sees.
#include "ask/model/Conversation.h"

#include "client/API.h"
#include "client/TokenStore.h"
#include "client/UpLevel.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/Toasts.h"
#include "session/Writes.h"
#include "support/Await.h"
#include "support/MemoryTokenStore.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>
#include <httplib.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class AskService : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        app = service::ServiceApp::create(dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(app) << error;
        ASSERT_TRUE(app->start(0, error)) << error;
        qputenv("NOLVAR_ORIGIN", QByteArray::fromStdString(app->origin()));
        store->items.insert(TokenStore::deviceTokenKey, QString::fromStdString(app->issueToken(
                                                            service::ServiceApp::localAccount, "tests")));
        API::setTokenStore(store);
    }
    void TearDown() override {
        app->stop();
        qunsetenv("NOLVAR_ORIGIN");
    }

    bool ask(Conversation& c, const QString& question, std::optional<qint64> retry = std::nullopt) {
        c.send(question, retry);
        return spinUntil([&] { return !c.busy(); }, 20000);
    }

    QTemporaryDir dir;
    std::unique_ptr<service::ServiceApp> app;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    // The session's writes, under which marks and keeps run.
    Toasts toasts;
    Writes writes{toasts};
};

TEST_F(AskService, AChatIsAskedStoredReopenedAndJudged) {
    Conversation chat;
    chat.useWrites(writes);
    QStringList lives;
    QObject::connect(&chat, &Conversation::liveChanged, [&] {
        if (chat.live())
            lives << *chat.live();
    });
    int refreshes = 0;
    chat.storeOnChanged([&] { ++refreshes; });
    ASSERT_TRUE(ask(chat, QStringLiteral("What did we plan for Tuesday?")));
    ASSERT_TRUE(chat.id());
    EXPECT_EQ(chat.title(), "What did we plan for Tuesday?");
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(chat.messages().size(), 2);
    const Message answer = chat.messages()[1];
    EXPECT_TRUE(answer.text.contains("What did we plan for Tuesday?"));
    EXPECT_GT(lives.size(), 3); // streamed word by word
    EXPECT_EQ(lives.last(), answer.text);
    // At the service's first level, offering the two above it with their cost.
    EXPECT_EQ(answer.level, "standard");
    ASSERT_EQ(answer.up.size(), 2);
    for (const UpLevel& level : answer.up)
        EXPECT_TRUE(level.times) << level.level.toStdString();

    // The answers that ask for sources, choices and a card.
    ASSERT_TRUE(ask(chat, QStringLiteral("Which sources should I choose?")));
    ASSERT_EQ(chat.messages().size(), 4);
    EXPECT_FALSE(chat.messages()[3].sources.isEmpty());
    EXPECT_EQ(chat.followUp(), FollowUp::withChoices({"The first one", "The second one"}));
    ASSERT_TRUE(ask(chat, QStringLiteral("Remind me to call Ada")));
    ASSERT_EQ(chat.messages().size(), 6);
    ASSERT_TRUE(chat.messages()[5].card);
    EXPECT_EQ(chat.followUp(), FollowUp::openCard(5));

    // Feedback lands on the stored chat.
    chat.rate(1, 1);
    const auto shared = await(chat.shareRating(1));
    ASSERT_TRUE(shared && !*shared);
    const auto kept = await(chat.keep(3));
    ASSERT_TRUE(kept && !*kept) << (*kept)->description().toStdString();
    EXPECT_TRUE(chat.messages()[3].kept);

    // Asking again at position 3 rebuilds the thread from there.
    ASSERT_TRUE(ask(chat, QStringLiteral("Again, please"), 3));
    EXPECT_EQ(chat.messages().size(), 4);

    Conversation reopened;
    ASSERT_EQ(await(reopened.open(*chat.id())), std::optional(Conversation::Opened::loaded));
    EXPECT_EQ(reopened.title(), chat.title());
    ASSERT_EQ(reopened.messages().size(), 4);
    EXPECT_EQ(reopened.messages()[1].rating, 1);
    EXPECT_TRUE(reopened.messages()[1].shared);
    EXPECT_EQ(reopened.messages()[2].text, "Again, please");
    EXPECT_EQ(reopened.messages(), chat.messages());

    const auto rows = app->database().query("SELECT title FROM brain WHERE text LIKE '%sources%'");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);

    // The seeded welcome chat holds one exchange with quick replies.
    Conversation welcome;
    ASSERT_EQ(await(welcome.open(QStringLiteral("welcome-chat"))),
              std::optional(Conversation::Opened::loaded));
    ASSERT_EQ(welcome.messages().size(), 2);
    EXPECT_EQ(welcome.followUp(), FollowUp::withChoices({"Show my notes", "Plan my day"}));

    // Another account's chat, or none, is gone.
    EXPECT_EQ(await(reopened.open(QStringLiteral("no-such-chat"))),
              std::optional(Conversation::Opened::gone));
}

// An action card is decided once: confirmed, it makes what it proposed, which Tasks and the calendar then
// list; the chat reopens with the card settled; a second decision is refused; its undo takes the thing back.
// A new chat is made in the space the account is in when its question reaches the service: until then the
// question is under way among the session's changes, which a workspace switch, a sign-out and Quit wait for;
// so is a question in a chat the service holds. Once the service answers, it is not: an answer may stream
// for long.
TEST_F(AskService, AQuestionIsUnderWayUntilTheServiceHasIt) {
    Conversation chat;
    chat.useWrites(writes);
    app->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    chat.send(QStringLiteral("Where is the plan?"));
    ASSERT_TRUE(spinUntil([&] { return app->faults().held() == 1; }));
    EXPECT_TRUE(writes.busy());
    app->faults().release();
    ASSERT_TRUE(spinUntil([&] { return !writes.busy(); }));
    ASSERT_TRUE(spinUntil([&] { return !chat.busy(); }, 20000));
    ASSERT_TRUE(chat.id());

    app->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    chat.send(QStringLiteral("And the budget?"));
    ASSERT_TRUE(spinUntil([&] { return app->faults().held() == 1; }));
    EXPECT_TRUE(writes.busy());
    app->faults().release();
    ASSERT_TRUE(spinUntil([&] { return !writes.busy(); }));
    ASSERT_TRUE(spinUntil([&] { return !chat.busy(); }, 20000));
}

// A new chat's question stopped on its way: the next question, or the question edited in place, goes on in
// the one chat its id names, made by the service with whichever question reached it first. A stopped
// question stays in the thread shown, without an answer, whether or not the service had it.
TEST_F(AskService, AQuestionStoppedBeforeItsChatIsNamedLeavesOneChat) {
    const QString first = QStringLiteral("Where did we leave the budget?");
    enum class Stop {
        atItsWords,   // its first words shown, the chat made
        beforeEvents, // the service made the chat and stored it, but nothing of its reply came yet
        beforeTaken,  // held back before the service took it, let go unhandled as it stops
    };
    struct Case {
        const char* name;
        Stop stop;
        bool edit; // the stopped question edited in place and sent, else a second question asked
        QStringList stored;
        QStringList shown;
    };
    const QString second = QStringLiteral("And the plan?");
    const QString edited = QStringLiteral("Where did we leave the plan?");
    const Case cases[] = {
        {"stopped as its answer came, then a second question",
         Stop::atItsWords,
         false,
         {first, second},
         {first, second}},
        {"stopped as its answer came, then edited in place", Stop::atItsWords, true, {edited}, {edited}},
        {"stopped before any word of its reply, then a second question",
         Stop::beforeEvents,
         false,
         {first, second},
         {first, second}},
        {"stopped before any word of its reply, then edited in place",
         Stop::beforeEvents,
         true,
         {edited},
         {edited}},
        {"stopped before the service took it, then a second question",
         Stop::beforeTaken,
         false,
         {second},
         {first, second}},
    };
    const auto chats = [&] { return app->database().query("SELECT id FROM chats")->size(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversation chat;
        chat.useWrites(writes);
        const std::size_t before = chats();
        if (c.stop != Stop::atItsWords)
            app->faults().add(service::Fault{"POST",
                                             "/api/ask",
                                             c.stop == Stop::beforeTaken ? service::Fault::Kind::late
                                                                         : service::Fault::Kind::stall,
                                             500,
                                             {},
                                             -1,
                                             1});
        const int abandoned = app->faults().abandoned();
        chat.send(first);
        ASSERT_TRUE(spinUntil([&] {
            return c.stop == Stop::atItsWords ? chat.live().has_value() : app->faults().held() == 1;
        }));
        if (c.stop == Stop::beforeEvents) {
            EXPECT_EQ(chats(), before + 1) << "the service has not made the chat yet";
        }
        chat.stop();
        ASSERT_TRUE(spinUntil([&] { return !chat.busy(); }, 20000));
        ASSERT_TRUE(spinUntil(
            [&] { return c.stop == Stop::atItsWords || app->faults().abandoned() == abandoned + 1; }));
        ASSERT_TRUE(chat.id());
        EXPECT_EQ(chat.messages().size(), c.stop == Stop::atItsWords ? 2 : 1);
        if (c.edit)
            chat.editAndResend(0, edited);
        else
            chat.send(second);
        ASSERT_TRUE(spinUntil([&] { return !chat.busy(); }, 20000));

        EXPECT_EQ(chats(), before + 1);
        ASSERT_TRUE(chat.id());
        Conversation stored;
        ASSERT_EQ(await(stored.open(*chat.id())), std::optional(Conversation::Opened::loaded));
        const auto questions = [](const Conversation& conversation) {
            QStringList texts;
            for (const Message& message : conversation.messages())
                if (message.role == QLatin1String("u"))
                    texts << message.text;
            return texts.join(QStringLiteral(" | ")).toStdString();
        };
        EXPECT_EQ(questions(stored), c.stored.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(questions(chat), c.shown.join(QStringLiteral(" | ")).toStdString());
        // The answer the service stored for a question stopped before it came is not shown until the chat is
        // opened again.
        if (c.stop == Stop::atItsWords) {
            EXPECT_EQ(chat.messages().size(), stored.messages().size());
        }
    }
}

TEST_F(AskService, AConfirmedCardMakesItsTaskOrEventAndStaysDecided) {
    httplib::Client web("127.0.0.1", app->port());
    const httplib::Headers bearer{
        {"Authorization", "Bearer " + store->items.value(TokenStore::deviceTokenKey).toStdString()}};
    auto post = [&](const std::string& path, const QJsonObject& body) {
        return web.Post(path, bearer, QJsonDocument(body).toJson().toStdString(), "application/json");
    };
    auto listed = [&](const std::string& path, const char* list, const QString& title) {
        const auto reply = web.Get(path, bearer);
        if (!reply || reply->status != 200)
            return false;
        for (const QJsonValue& item :
             QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value(list).toArray())
            if (item.toObject().value("title").toString() == title)
                return true;
        return false;
    };

    Conversation chat;
    ASSERT_TRUE(ask(chat, QStringLiteral("Remind me to call Ada")));
    ASSERT_TRUE(chat.id());
    ASSERT_EQ(chat.messages().size(), 2);
    ASSERT_TRUE(chat.messages()[1].card);
    const Card card = *chat.messages()[1].card;
    EXPECT_EQ(card.verb, "create_task");
    const QString due = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    const QJsonObject decision{{"id", card.id},
                               {"action", "confirm"},
                               {"chat", *chat.id()},
                               {"payload", QJsonObject{{"title", "Call Ada back"}, {"due", due}}}};
    const auto confirmed = post("/api/ask/card", decision);
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(confirmed->status, 200) << confirmed->body;
    const QJsonObject receipt = QJsonDocument::fromJson(QByteArray::fromStdString(confirmed->body)).object();
    EXPECT_EQ(receipt.value("text").toString(), "Added “Call Ada back”");
    EXPECT_TRUE(listed("/api/tasks", "tasks", "Call Ada back"));

    Conversation reopened;
    ASSERT_EQ(await(reopened.open(*chat.id())), std::optional(Conversation::Opened::loaded));
    ASSERT_TRUE(reopened.messages()[1].card);
    EXPECT_EQ(reopened.messages()[1].card->state, "done");
    EXPECT_EQ(reopened.messages()[1].card->receipt, "Added “Call Ada back”");
    EXPECT_EQ(reopened.messages()[1].card->undoId, receipt.value("undo_id").toString());
    const auto again = post("/api/ask/card", decision);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(app->database().query("SELECT 1 FROM card_decisions")->size(), 1u);

    const auto undone = post("/api/undo/" + receipt.value("undo_id").toString().toStdString(),
                             QJsonObject{{"chat", *chat.id()}});
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->status, 200);
    EXPECT_FALSE(listed("/api/tasks", "tasks", "Call Ada back"));
    Conversation afterUndo;
    ASSERT_EQ(await(afterUndo.open(*chat.id())), std::optional(Conversation::Opened::loaded));
    EXPECT_EQ(afterUndo.messages()[1].card->state, "undone");

    // An event card puts the event in the calendar, on the day and at the time it proposed.
    ASSERT_TRUE(ask(chat, QStringLiteral("Schedule a meeting with Ben")));
    ASSERT_TRUE(chat.messages().last().card);
    const Card event = *chat.messages().last().card;
    EXPECT_EQ(event.verb, "create_event");
    const auto added =
        post("/api/ask/card", QJsonObject{{"id", event.id}, {"action", "confirm"}, {"chat", *chat.id()}});
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 200) << added->body;
    EXPECT_TRUE(listed("/api/events", "events", "Schedule a meeting with Ben"));

    // A cancelled card stays put aside.
    ASSERT_TRUE(ask(chat, QStringLiteral("Add a task to water the plants")));
    const Card plants = *chat.messages().last().card;
    const auto cancelled =
        post("/api/ask/card", QJsonObject{{"id", plants.id}, {"action", "cancel"}, {"chat", *chat.id()}});
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->status, 200);
    Conversation later;
    ASSERT_EQ(await(later.open(*chat.id())), std::optional(Conversation::Opened::loaded));
    EXPECT_EQ(later.messages().last().card->state, "off");
    EXPECT_FALSE(listed("/api/tasks", "tasks", "Add a task to water the plants"));
}

// A retry keeps what the screen keeps, and a mark lands on the answer shown, also once the thread on screen
// holds a question the service refused: counted on screen, a retry's place would repeat a question or
// overwrite the ones after it, and a mark would miss its answer.
TEST_F(AskService, ARetryOrAMarkAfterARefusedQuestionLandsWhereTheServiceHoldsIt) {
    const auto refuseOnce = [&] {
        app->faults().add(
            service::Fault{"POST", "/api/ask", service::Fault::Kind::refuse, 503, "Busy.", 0, 1});
    };
    const auto retried = [&](Conversation& chat, const std::function<void()>& act) {
        act();
        return spinUntil([&] { return !chat.busy(); }, 20000);
    };
    const auto storedQuestions = [&](const Conversation& chat) {
        Conversation reopened;
        QStringList questions;
        if (await(reopened.open(*chat.id())) != std::optional(Conversation::Opened::loaded))
            return QStringLiteral("not loaded");
        for (const Message& message : reopened.messages())
            questions << (message.role == QLatin1String("u") ? message.text : QStringLiteral("-"));
        return questions.join(QLatin1Char('|'));
    };

    Conversation chat;
    chat.useWrites(writes);
    ASSERT_TRUE(ask(chat, QStringLiteral("One")));
    refuseOnce();
    ASSERT_TRUE(ask(chat, QStringLiteral("Two")));
    ASSERT_TRUE(chat.messages().last().error);
    ASSERT_TRUE(ask(chat, QStringLiteral("Three")));
    ASSERT_EQ(chat.messages().size(), 6);
    ASSERT_TRUE(retried(chat, [&] { chat.regenerate(5, QString()); }));
    EXPECT_EQ(storedQuestions(chat), "One|-|Three|-");
    // A mark on the answer shown lands on that answer where the service holds it.
    chat.rate(5, 1);
    const auto kept = await(chat.keep(5));
    ASSERT_TRUE(kept && !*kept);
    ASSERT_TRUE(spinUntil([&] { return !writes.busy(); }));
    Conversation marked;
    ASSERT_EQ(await(marked.open(*chat.id())), std::optional(Conversation::Opened::loaded));
    ASSERT_EQ(marked.messages().size(), 4);
    EXPECT_EQ(marked.messages()[3].rating, 1);
    EXPECT_TRUE(marked.messages()[3].kept);
    ASSERT_TRUE(retried(chat, [&] { chat.editAndResend(4, QStringLiteral("Three again")); }));
    EXPECT_EQ(storedQuestions(chat), "One|-|Three again|-");
    EXPECT_EQ(chat.messages().size(), 6); // the refused one stays on screen, to be asked again
    ASSERT_TRUE(retried(chat, [&] { chat.editAndResend(0, QStringLiteral("One again")); }));
    EXPECT_EQ(storedQuestions(chat), "One again|-");

    // A new chat whose first question was refused: the service makes the chat with the second, under the
    // id the first was sent with; the refused one stays on screen with its error, to be asked again.
    Conversation fresh;
    refuseOnce();
    ASSERT_TRUE(ask(fresh, QStringLiteral("First")));
    const std::optional<QString> named = fresh.id();
    ASSERT_TRUE(named);
    ASSERT_TRUE(ask(fresh, QStringLiteral("Second")));
    EXPECT_EQ(fresh.id(), named);
    ASSERT_EQ(fresh.messages().size(), 4);
    EXPECT_TRUE(fresh.messages()[1].error);
    EXPECT_EQ(storedQuestions(fresh), "Second|-");
    ASSERT_TRUE(retried(fresh, [&] { fresh.regenerate(3, QString()); }));
    EXPECT_EQ(storedQuestions(fresh), "Second|-");
    ASSERT_TRUE(retried(fresh, [&] { fresh.editAndResend(0, QStringLiteral("First again")); }));
    EXPECT_EQ(storedQuestions(fresh), "First again|-");
}

TEST_F(AskService, NumbersBeyondRangeAreClampedNotCast) {
    Conversation chat;
    ASSERT_TRUE(ask(chat, QStringLiteral("First question")));
    const QString id = *chat.id();
    const auto post = [&](const char* path, JSON body) {
        return await(API().post(QString::fromUtf8(path), body));
    };
    auto asked = post("/api/ask", JSON::object({{"question", "Again"}, {"chat", id}, {"retry", 1e300}}));
    ASSERT_TRUE(asked && asked->ok());
    auto rated = post("/api/ask/rate", JSON::object({{"chat", id}, {"index", -1e300}, {"rating", 1e300}}));
    ASSERT_TRUE(rated && rated->ok());
    rated = post("/api/ask/rate", JSON::object({{"chat", id}, {"index", 1}, {"rating", -1e300}}));
    ASSERT_TRUE(rated && rated->ok());
    Conversation reopened;
    ASSERT_EQ(await(reopened.open(id)), std::optional(Conversation::Opened::loaded));
    ASSERT_EQ(reopened.messages().size(), 4); // a retry past the end keeps the whole thread
    EXPECT_EQ(reopened.messages()[1].rating, -1);
}

TEST_F(AskService, TheKeepQueueKeepsANote) {
    Conversation chat;
    chat.useWrites(writes);
    int keptCount = 0;
    chat.keeping().setOnKept([&] { ++keptCount; });
    chat.keeping().keep("note",
                        JSON::object({{"kind", "note"},
                                      {"summarize", false},
                                      {"title", "Groceries"},
                                      {"meeting_date", ""},
                                      {"summary", "Milk and eggs"},
                                      {"project", ""},
                                      {"space", ""}}),
                        0);
    ASSERT_TRUE(spinUntil([&] { return chat.keeping().receipts()[0].state != "busy"; }));
    const Keeping::Receipt receipt = chat.keeping().receipts()[0];
    EXPECT_EQ(receipt.state, "done") << receipt.error.toStdString();
    EXPECT_EQ(receipt.title, "Groceries");
    EXPECT_FALSE(receipt.memoryId.isEmpty());
    EXPECT_EQ(keptCount, 1);
    const auto rows =
        app->database().query("SELECT text FROM brain WHERE id = ?", {receipt.memoryId.toStdString()});
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(service::Database::text(rows->front()[0]), "Milk and eggs");
}

} // namespace
