// The conversation against the stand-in service: the stream read and the answer fold, thread surgery, the
// bodies it posts, and the ends of requests that a reset or an open left behind.
#include "ask/model/Conversation.h"
#include "ask/model/AskedQuestions.h"
#include "ask/model/StoredPosition.h"
#include "client/RequestRecipe.h"

#include "support/ServiceFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Recorded;
using standin::Reply;

namespace {

// Chunk borders need not fall on line borders: the first streaming case below splits "data:" and
// even one UTF-8 letter across two chunks. The delay is in milliseconds, and several tests rely on
// it to act between two chunks, so changing a delay can change what a test proves.
Reply chunked(std::vector<std::string> chunks, int delay = 20, bool cut = false) {
    Reply r;
    r.contentType = "text/event-stream";
    r.chunks = std::move(chunks);
    r.chunkDelayMs = delay;
    r.cut = cut;
    return r;
}

// The recorded body is raw bytes; going through QByteArray rather than QString leaves the UTF-8
// for the JSON parser to read.
JSON bodyOf(const Recorded& request) {
    return JSON::parse(QByteArray::fromStdString(request.body));
}

// The title is built as "T " plus the id, so a test that checks the title cannot pass by reading
// the id by mistake. The messages go in as given, which lets a caller pass an array or, as
// OpenReadsTheStoredChat does, a string that holds an encoded array.
std::string chatReply(const QString& id, const JSON& msgs) {
    return JSON::object({{"chat", JSON::object({{"id", id}, {"title", "T " + id}, {"msgs", msgs}})}})
        .encoded()
        .toStdString();
}

JSON msg(const char* role, const char* text) {
    return JSON::object({{"role", role}, {"text", text}});
}

class ConversationTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The token has to be in the store before a request goes out: TheRequestBody expects it
        // back as "Bearer tok" in the authorization header.
        store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("tok"));
        conversation.storeOnChanged([this] { ++changes; });
        // The signal also fires for a change to no live text. Recording just the set values keeps
        // the last entry of lives equal to the last text shown, even after the answer is done.
        QObject::connect(&conversation, &Conversation::liveChanged, [this] {
            if (conversation.live())
                lives << *conversation.live();
        });
    }

    // Runs the event loop, so replies and signals are handled while it waits. It gives false when
    // the limit passes first, which is why callers wrap it in ASSERT_TRUE: the checks after it
    // would read a half-finished thread.
    bool finished(int limitMs = 10000) {
        return spinUntil([&] { return !conversation.busy(); }, limitMs);
    }

    // Loads a stored chat of these messages.
    void load(const QString& id, const JSON& msgs) {
        // The route matches whatever id is asked for and stays until it is set again, so a later
        // open of another chat would get this same reply. ASSERT_EQ needs a function that returns
        // void, hence no result here.
        service.on("GET", "/api/chats/:id", Reply::json(200, chatReply(id, msgs)));
        ASSERT_EQ(await(conversation.open(id)), std::optional(Conversation::Opened::loaded));
    }

    Conversation conversation;
    QStringList lives;
    int changes = 0;
};

// One row of the streaming table. The rows are filled by position, so a new field belongs at the
// end with a default value; put in the middle, it would shift the values of the rows below.
struct StreamCase {
    const char* name;
    std::vector<std::string> chunks;
    bool cut = false;            // the connection breaks after the chunks
    bool stopAtLive = false;     // the asker stops once some text streamed
    QStringList allLives;        // every text live may show, in order; it ends at the last
    std::optional<QString> text; // the answer's text; none: no answer
    bool error = false;
    std::optional<QString> id; // the chat the service names; none: the id the question was sent with
    QString title;
    // How often the on-changed callback must run during the row, counted from after the reset.
    int changes = 0;
    QStringList choices = {};
    bool card = false;
};

// Each row streams one answer into a new chat and checks three things: the live texts on the way,
// the message left in the thread at the end, and the id and title the chat has by then.
TEST_F(ConversationTest, StreamsAndFoldsTheLastEvent) {
    // An answer lost to a broken connection must read exactly as the client's own offline error
    // does, so the expected text is taken from there and not spelled out.
    const QString offline = APIError::offline().description();
    // The first row traced: "da" and "ta: ..." join into one line and show "Hel". The next line is
    // cut between the bytes C3 and A9, which together are "é", and shows "Hellé". The last line
    // has no line feed, so it must be read when the stream ends; its text "Hello!" then replaces
    // the streamed "Hellé", and its chat gives id "c1" and title "Plans".
    const std::vector<StreamCase> cases = {
        {"cut mid data:, mid UTF-8, CRLF, last line without a line feed",
         {"da", "ta: {\"d\":\"Hel\"}\r\n", "data: {\"d\":\"l\xC3", "\xA9\"}\r\n\r\n",
          "data: {\"done\":true,\"text\":\"Hello!\",\"chat\":{\"id\":\"c1\",\"title\":\"Plans\"}}"},
         false,
         false,
         {"Hel", QString::fromUtf8("Hellé")},
         "Hello!",
         false,
         "c1",
         "Plans",
         1},
        {"done 1 without text takes the streamed text",
         {"data: {\"d\":\"Hi\"}\n", "data: {\"done\":1}\n"},
         false,
         false,
         {"Hi"},
         "Hi",
         false,
         {},
         "",
         1},
        {"done TRUE with only an error",
         {"data: {\"done\":\"TRUE\",\"error\":\"Quota reached\"}\n"},
         false,
         false,
         {},
         "Quota reached",
         true,
         {},
         "",
         1},
        {"a card wins over done",
         {"data: {\"d\":\"x\"}\n", "data: {\"done\":true,\"card\":{\"id\":\"k\"}}\n"},
         false,
         false,
         {"x"},
         "",
         false,
         {},
         "",
         1,
         {},
         true},
        {"an empty card is read by its done flag",
         {"data: "
          "{\"done\":true,\"card\":{},\"text\":\"T\",\"choices\":\"[\\\"A\\\",\\\"\\\",\\\"B\\\"]\"}\n"},
         false,
         false,
         {},
         "T",
         false,
         {},
         "",
         1,
         {"A", "B"}},
        {"not done keeps the deltas",
         {"data: {\"d\":\"A\"}\n", "data: {\"d\":\"B\"}\n", "data: {\"done\":false}\n"},
         false,
         false,
         {"A", "AB"},
         "AB",
         false,
         {},
         "",
         1},
        {"not done without deltas adds nothing",
         {"data: {\"done\":false}\n", "data: [DONE]\n"},
         false,
         false,
         {},
         {},
         false,
         {},
         "",
         1},
        {"a broken connection drops the streamed text",
         {"data: {\"d\":\"Par\"}\n"},
         true,
         false,
         {"Par"},
         offline,
         true,
         {},
         "",
         1},
        {"stop keeps the streamed text; a new chat is told once, named from its send on",
         {"data: {\"d\":\"Par\"}\n", "data: {\"d\":\"tial\"}\n", "data: {\"done\":true,\"text\":\"late\"}\n"},
         false,
         true,
         {"Par"},
         "Par",
         false,
         {},
         "",
         1},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the two records are cleared, so whatever the reset itself reports
        // is not counted against the row. It also makes the next question open a new chat, which
        // the check of "new" below depends on.
        conversation.reset();
        lives.clear();
        changes = 0;
        if (c.cut) {
            // A body one byte short of its declared length: a chunked body cut after its data may pass for
            // a whole one in Qt's client.
            Reply broken;
            broken.contentType = "text/event-stream";
            // The pieces are joined into one plain body, so the chunk delay plays no part in this
            // row. "Par" must still have been shown live before the failure replaces it.
            for (const std::string& chunk : c.chunks)
                broken.body += chunk;
            broken.cut = true;
            service.on("POST", "/api/ask", broken);
        } else {
            // With 1500 ms between chunks there is time to stop after "Par" and before "tial"
            // arrives. At 20 ms the second piece could slip in first and the row would fail now
            // and then.
            service.on("POST", "/api/ask", chunked(c.chunks, c.stopAtLive ? 1500 : 20));
        }
        conversation.send(QStringLiteral("Question"));
        // Checked before the event loop runs again: send has to mark the conversation busy by
        // itself, not once the service replies. Otherwise finished() below would return at once.
        ASSERT_TRUE(conversation.busy());
        if (c.stopAtLive) {
            ASSERT_TRUE(spinUntil([&] { return conversation.live().has_value(); }));
            conversation.stop();
        }
        ASSERT_TRUE(finished());
        EXPECT_FALSE(conversation.live());
        EXPECT_FALSE(conversation.hasTask());

        // Each live text is one of the texts the deltas build, in order, and the last one is shown.
        qsizetype at = 0;
        // The search starts just after the last match, so texts may be skipped but not repeated or
        // reversed. With {"A", "AB"}: seeing "A" gives found 0 and at 1, then "AB" gives found 1.
        // Seeing "AB" alone also passes, as two deltas may arrive together. A second "A" would be
        // sought from 1 and give -1.
        for (const QString& seen : lives) {
            const qsizetype found = c.allLives.indexOf(seen, at);
            EXPECT_GE(found, 0) << seen.toStdString();
            at = found + 1;
        }
        if (!c.allLives.isEmpty()) {
            EXPECT_FALSE(lives.isEmpty());
            // EXPECT_FALSE does not end the test, and last() on an empty list is not allowed, so
            // the check is guarded again.
            if (!lives.isEmpty()) {
                EXPECT_EQ(lives.last(), c.allLives.last());
            }
        }

        const QList<Message>& messages = conversation.messages();
        // The size counts the question plus the answer if there is one. It is an ASSERT because
        // the lines below index into the list.
        ASSERT_EQ(messages.size(), c.text ? 2 : 1);
        EXPECT_EQ(messages[0].role, "u");
        if (c.text) {
            EXPECT_EQ(messages[1].index, 1);
            EXPECT_EQ(messages[1].role, "m");
            EXPECT_EQ(messages[1].text, *c.text);
            EXPECT_EQ(messages[1].error, c.error);
            EXPECT_EQ(messages[1].choices, c.choices);
            EXPECT_EQ(messages[1].card.has_value(), c.card);
        }
        // A new chat is named as its question is sent: the service takes that name.
        const JSON sent = bodyOf(*service.last("POST", "/api/ask"));
        EXPECT_EQ(sent["new"], JSON(true));
        // When the service named no chat, the id must be the one that went out with the question.
        // In the first row the service's "c1" takes its place.
        EXPECT_EQ(conversation.id(), c.id.value_or(sent["chat"].text()));
        EXPECT_EQ(conversation.title(), c.title);
        // One report in each row, also when the answer is an error, is stopped or never comes: the
        // new chat itself is the change.
        EXPECT_EQ(changes, c.changes);
    }
}

// A refusal comes as a plain JSON reply with status 500 and not as an event stream. The service's
// own wording must reach the thread as an answer marked as an error, next to the question that
// caused it.
TEST_F(ConversationTest, AServerRefusalBecomesTheErrorAnswer) {
    service.on("POST", "/api/ask", Reply::json(500, R"({"error":"The model is asleep."})"));
    conversation.send(QStringLiteral("Hi"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(conversation.messages().size(), 2);
    EXPECT_EQ(conversation.messages()[1].text, "The model is asleep.");
    EXPECT_TRUE(conversation.messages()[1].error);
}

TEST_F(ConversationTest, OversizedAnswersEndPlainlyAndTheNextQuestionIsAnswered) {
    // One event line past what a line may take: the stream ends as a failure, the chat leaves "thinking".
    // The limits only catch a hang: under the sanitizers on a busy machine these megabytes take a while.
    const std::string overLine(std::size_t(recipe::eventLineBytes) * 3 / 2, 'a');
    // The chat is named first, as the service does: the next questions go on in it.
    service.on("POST", "/api/ask",
               chunked({"data: {\"chat\":{\"id\":\"c1\"}}\n", "data: {\"d\":\"Hel\"}\n",
                        "data: {\"d\":\"" + overLine, "\"}\n"},
                       50));
    // The "Hel" already streamed must not survive as the answer: the thread ends with the question
    // and one error message, and the live text is gone.
    conversation.send(QStringLiteral("Hi"));
    ASSERT_TRUE(finished(60000));
    ASSERT_EQ(conversation.messages().size(), 2);
    EXPECT_TRUE(conversation.messages()[1].error);
    EXPECT_FALSE(conversation.live());

    // Tiny pieces past what an answer shows are dropped as they come.
    std::vector<std::string> pieces(3000, "data: {\"d\":\"" + std::string(100, 'x') + "\"}\n");
    // 3000 pieces of 100 letters make 300000, and an answer holds 200000, so the first 2000 pieces
    // fill it. The closing event brings no text of its own, so the streamed text becomes the
    // answer and its size shows the limit.
    pieces.push_back("data: {\"done\":true}\n");
    service.on("POST", "/api/ask", chunked(pieces, 0));
    conversation.send(QStringLiteral("More"));
    ASSERT_TRUE(finished(60000));
    // Two messages from the failed question and two from this one: the failure stays in the thread
    // and does not block the next question.
    ASSERT_EQ(conversation.messages().size(), 4);
    EXPECT_EQ(conversation.messages()[3].text.size(), 200000);

    // A short answer after both oversized ones shows that neither a half-read line nor a full text
    // is carried over into the next request.
    service.on("POST", "/api/ask", Reply::events({R"({"d":"Fine."})", R"({"done":true})"}));
    conversation.send(QStringLiteral("And now?"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(conversation.messages().size(), 6);
    EXPECT_EQ(conversation.messages()[5].text, "Fine.");
    EXPECT_FALSE(conversation.messages()[5].error);
}

TEST_F(ConversationTest, TheRequestBody) {
    service.on("POST", "/api/ask", Reply::events({R"({"done":true,"text":"ok","chat":{"id":"c 1/x"}})"}));
    conversation.setRoomTail([] { return std::optional<QString>(QStringLiteral("they said hello")); });
    // The blanks and line feeds around "hello" must be gone from the sent question, while the
    // level and the subject travel beside it.
    conversation.send(QStringLiteral("  \n hello\n"), std::nullopt, QStringLiteral("deep"),
                      About{QStringLiteral("e1"), QStringLiteral("Weekly sync")});
    ASSERT_TRUE(finished());
    const auto request = service.last("POST", "/api/ask");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("accept"), "text/event-stream");
    EXPECT_EQ(request->header("authorization"), "Bearer tok");
    EXPECT_FALSE(request->header("x-nolvar-space"));
    const JSON body = bodyOf(*request);
    EXPECT_EQ(body["question"], JSON("hello"));
    // A new chat's id, made here and held from the send on; "new" lets the service make the chat under it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                    .match(body["chat"].text())
                    .hasMatch())
        << body["chat"].text().toStdString();
    EXPECT_EQ(body["new"], JSON(true));
    EXPECT_EQ(body["surface"], JSON("web"));
    EXPECT_EQ(body["stream"], JSON(true));
    EXPECT_EQ(body["level"], JSON("deep"));
    EXPECT_EQ(body["about"], JSON("e1"));
    EXPECT_EQ(body["room"], JSON("they said hello"));
    // A question that replaces nothing leaves the key out altogether. ThreadSurgery checks the
    // value it has when a message is edited or an answer is asked for again.
    EXPECT_FALSE(body.objectValue().contains("retry"));
    // UTC to the second: the final Z is required, and a fraction of a second or an offset such as
    // +02:00 would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(body["spoken_at"].text())
                    .hasMatch())
        << body["spoken_at"].text().toStdString();
    // The request carries just the subject's id, but the message keeps the title too. A later edit
    // compares its new text with that title to decide whether the subject still applies.
    EXPECT_EQ(conversation.messages()[0].about, (About{QStringLiteral("e1"), QStringLiteral("Weekly sync")}));

    // The next question names the chat; without a room it sends none. The answer carries no chat: no
    // refresh of the chat list.
    conversation.setRoomTail({});
    const int before = changes;
    service.on("POST", "/api/ask", Reply::events({R"({"done":true,"text":"ok"})"}));
    conversation.send(QString(2500, QLatin1Char('a')) + QStringLiteral("\xF0\x9F\x98\x80"));
    ASSERT_TRUE(finished());
    const JSON next = bodyOf(*service.last("POST", "/api/ask"));
    EXPECT_EQ(next["chat"], JSON("c 1/x"));
    // The service answered in it: it holds the chat.
    EXPECT_FALSE(next.objectValue().contains("new"));
    // The 2500 letters are cut to the first 2000, and what followed them is cut off with the rest.
    EXPECT_EQ(next["question"].text(), QString(2000, QLatin1Char('a')));
    EXPECT_FALSE(next.objectValue().contains("room"));
    EXPECT_EQ(changes, before);
}

TEST_F(ConversationTest, BlankOrBusyQuestionsSendNothing) {
    // The 300 ms pause keeps the first question running while the second is tried.
    service.on("POST", "/api/ask", chunked({"data: {\"d\":\"a\"}\n", "data: {\"done\":1}\n"}, 300));
    conversation.send(QStringLiteral(" \n\t "));
    EXPECT_TRUE(conversation.messages().isEmpty());
    EXPECT_FALSE(conversation.busy());
    conversation.send(QStringLiteral("one"));
    // A question sent while busy is dropped, not queued: one request is logged and the thread
    // holds "one" with its answer.
    conversation.send(QStringLiteral("two"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(service.count("POST", "/api/ask"), 1);
    EXPECT_EQ(conversation.messages().size(), 2);
}

// Editing a question or asking for an answer again cuts the thread back and sends the question
// anew. Each case checks the thread right after the cut, the request that went out, and the thread
// once the new answer is in.
TEST_F(ConversationTest, ThreadSurgery) {
    service.on("POST", "/api/ask", chunked({"data: {\"d\":\"new\"}\n", "data: {\"done\":1}\n"}, 200));
    load(QStringLiteral("c1"),
         JSON::array({msg("u", "q0"), msg("m", "a1"), msg("u", "q2"), msg("m", "a3"), msg("u", "q4")}));

    struct Case {
        const char* name;
        std::function<void()> act;
        // The value expected under "retry", one more than the index of the question being asked.
        // Editing at 2 keeps q0 and a1, adds the edited question and sends 3; regenerating at 1
        // keeps q0 and sends 1. It also equals the length of whileRunning.
        double retry;
        QString question;
        QString level;
        QStringList whileRunning; // texts of the thread while the request runs
    };
    const std::vector<Case> cases = {
        {"edit at 2 of 5",
         [&] { conversation.editAndResend(2, QStringLiteral("edited")); },
         3,
         "edited",
         "",
         {"q0", "a1", "edited"}},
        {"regenerate at 3 asks the question at 2 again",
         [&] { conversation.regenerate(3, QStringLiteral("deep")); },
         3,
         "q2",
         "deep",
         {"q0", "a1", "q2"}},
        {"regenerate at 1", [&] { conversation.regenerate(1, QString()); }, 1, "q0", "", {"q0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("c1"),
             JSON::array({msg("u", "q0"), msg("m", "a1"), msg("u", "q2"), msg("m", "a3"), msg("u", "q4")}));
        service.clearLog();
        c.act();
        ASSERT_TRUE(conversation.busy());
        // Read before the event loop runs again, so it shows the cut made by the call itself: for
        // the first case a3 and q4 are already gone and "edited" stands in place of q2.
        QStringList texts;
        for (const Message& m : conversation.messages())
            texts << m.text;
        EXPECT_EQ(texts, c.whileRunning);
        ASSERT_TRUE(finished());
        const JSON body = bodyOf(*service.last("POST", "/api/ask"));
        EXPECT_EQ(body["retry"], JSON(c.retry));
        EXPECT_EQ(body["question"].text(), c.question);
        EXPECT_EQ(body["level"].text(), c.level);
        EXPECT_EQ(body["chat"], JSON("c1"));
        EXPECT_EQ(conversation.messages().last().text, "new");
        // Indexes must match positions again after the cut, since edit and regenerate find their
        // message by index.
        for (qsizetype i = 0; i < conversation.messages().size(); ++i)
            EXPECT_EQ(conversation.messages()[i].index, i);
        // Needed before the next case: opening the chat already shown sends no request, so without
        // a reset the next load of "c1" would keep this shortened thread.
        conversation.reset();
    }

    // Nothing before the answer to regenerate: no request.
    load(QStringLiteral("c2"), JSON::array({msg("m", "hello")}));
    service.clearLog();
    // Index 0 is an answer with no question before it, and 7 lies past the end of a thread of one
    // message. Both calls must leave the conversation idle.
    conversation.regenerate(0, QString());
    conversation.regenerate(7, QString());
    EXPECT_FALSE(conversation.busy());
    EXPECT_EQ(service.count("POST", "/api/ask"), 0);
}

// Where a retry's kept messages end in the stored thread, when the screen and the service differ.
TEST(StoredPosition, MatchesTheThreadOnScreenToTheStoredOne) {
    const auto thread = [](std::initializer_list<const char*> items) {
        // "q:text" a question, "a" an answer, "!" an error shown.
        QList<Message> messages;
        for (const char* item : items) {
            Message m;
            const QString text = QString::fromUtf8(item);
            // "q:1" becomes a question with text "1", and "a" an answer with text "a". The message
            // index stays at its default here, so the cases give storedPosition nothing but roles,
            // texts and error marks to go by.
            m.role = text.startsWith(QLatin1String("q:")) ? QStringLiteral("u") : QStringLiteral("m");
            m.text = m.role == QLatin1String("u") ? text.mid(2) : text;
            m.error = text == QLatin1String("!");
            messages << m;
        }
        return messages;
    };
    struct Case {
        const char* name;
        QList<Message> kept;
        QList<Message> stored;
        qint64 position;
    };
    // Two rows traced. For the refused question, q:2 and its error are not in the stored thread,
    // so q:3 matches at index 2, its answer at 3, and the position is 4, not the 6 messages on
    // screen. For the two stopped questions the stored thread holds answers the screen never
    // showed: q:3 is at 4, its answer at 5, and the position is 6 although 4 messages are kept.
    const std::vector<Case> cases = {
        {"in step", thread({"q:1", "a", "q:2", "a"}), thread({"q:1", "a", "q:2", "a", "q:3", "a"}), 4},
        {"nothing kept", thread({}), thread({"q:1", "a"}), 0},
        {"a refused question and its error", thread({"q:1", "a", "q:2", "!", "q:3", "a"}),
         thread({"q:1", "a", "q:3", "a", "q:4", "a"}), 4},
        {"a refused first question", thread({"q:1", "!"}), thread({"q:2", "a"}), 0},
        {"two questions stopped before their first word", thread({"q:1", "q:2", "q:3", "a"}),
         thread({"q:1", "a", "q:2", "a", "q:3", "a", "q:4", "a"}), 6},
        {"a stopped question kept last keeps its unseen answer", thread({"q:1", "q:2"}),
         thread({"q:1", "a", "q:2", "a", "q:3", "a"}), 4},
        {"an answer broken on its way, stored whole", thread({"q:1", "!"}), thread({"q:1", "a", "q:2", "a"}),
         2},
        {"a question stopped before the service took it", thread({"q:1", "a", "q:2", "q:3", "a"}),
         thread({"q:1", "a", "q:3", "a", "q:4", "a"}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedPosition(c.kept, c.stored), c.position);
    }
}

TEST_F(ConversationTest, AnEditKeepsTheSubjectOnlyWhileItsTitleStays) {
    service.on("POST", "/api/ask", Reply::events({R"({"done":1,"text":"ok"})"}));
    JSON asked = msg("u", "About Weekly sync");
    asked.set("about", JSON::object({{"id", "e1"}, {"title", "Weekly sync"}}));
    // The match is case-sensitive: "Weekly sync" in the new text keeps subject "e1", while "weekly
    // sync" drops it.
    for (const auto& [text, about] :
         {std::pair("What of Weekly sync?", "e1"), std::pair("What of weekly sync?", "")}) {
        load(QStringLiteral("c1"), JSON::array({asked, msg("m", "a")}));
        conversation.editAndResend(0, QString::fromUtf8(text));
        ASSERT_TRUE(finished());
        EXPECT_EQ(bodyOf(*service.last("POST", "/api/ask"))["about"], JSON(about)) << text;
        // Both rounds load "c1". Left open, the chat would not be fetched again and the second
        // round would edit the already edited question.
        conversation.reset();
    }
}

TEST_F(ConversationTest, TheEndOfARequestFromAnEarlierThreadTouchesNothing) {
    // A slow answer, then a reset and a new question that is still running when the first one ends.
    service.on("POST", "/api/ask",
               chunked({"data: {\"d\":\"old\"}\n", "data: {\"done\":1,\"chat\":{\"id\":\"old\"}}\n"}, 400));
    conversation.send(QStringLiteral("first"));
    // Waiting for the first live text makes sure the request is well under way when the reset
    // comes. Its closing event, which names the chat "old", is still 400 ms off.
    ASSERT_TRUE(spinUntil([&] { return conversation.live().has_value(); }));
    conversation.reset();
    // The reset frees the conversation at once, without waiting for the old request to end;
    // otherwise the second question would be dropped as sent while busy.
    EXPECT_FALSE(conversation.busy());
    service.on(
        "POST", "/api/ask",
        chunked({"data: {\"d\":\"new\"}\n", "data: {\"d\":\" one\"}\n", "data: {\"done\":1}\n"}, 1200));
    conversation.send(QStringLiteral("second"));
    // The first request has ended well before the second.
    spinUntil([] { return false; }, 900);
    // The wait above never meets its condition, so it just runs the event loop for 900 ms. That is
    // past the first stream's 400 ms gap and short of the second's 1200 ms. If the old ending were
    // applied here, it would clear busy and the task, rename the chat to "old" or add its answer
    // below "second".
    EXPECT_TRUE(conversation.busy());
    EXPECT_TRUE(conversation.hasTask());
    EXPECT_NE(conversation.id(), std::optional<QString>(QStringLiteral("old")));
    ASSERT_EQ(conversation.messages().size(), 1);
    EXPECT_EQ(conversation.messages()[0].text, "second");
    ASSERT_TRUE(finished());
    ASSERT_EQ(conversation.messages().size(), 2);
    EXPECT_EQ(conversation.messages()[1].text, "new one");
}

TEST_F(ConversationTest, OpeningWhileARequestRunsLetsGoOfBusyWhenItEnds) {
    // 400 ms between the pieces leaves room to open another chat while this answer is still
    // coming.
    service.on("POST", "/api/ask", chunked({"data: {\"d\":\"x\"}\n", "data: {\"d\":\"y\"}\n"}, 400));
    conversation.send(QStringLiteral("first"));
    service.on(
        "GET", "/api/chats/:id",
        Reply::json(200, chatReply(QStringLiteral("c9"), JSON::array({msg("u", "q"), msg("m", "a")}))));
    ASSERT_EQ(await(conversation.open(QStringLiteral("c9"))), std::optional(Conversation::Opened::loaded));
    // The old question's end has to release busy although its thread is no longer shown. Its text
    // must not land in the opened chat, which keeps the two messages it was loaded with.
    ASSERT_TRUE(finished());
    EXPECT_EQ(conversation.id(), QStringLiteral("c9"));
    ASSERT_EQ(conversation.messages().size(), 2);
    EXPECT_EQ(conversation.messages()[1].text, "a");
    EXPECT_FALSE(conversation.live());
}

TEST_F(ConversationTest, OpenReadsTheStoredChat) {
    // Set up before the first open, as a spy counts just the signals sent after it is made. The
    // count of 2 below is opening going on and then off.
    QSignalSpy opening(&conversation, &Conversation::openingChanged);
    Keeping::Receipt receipt;
    receipt.id = QStringLiteral("R");
    // Receipts belong to the thread on screen, so this one, set before the open, must be gone once
    // another chat is loaded.
    conversation.keeping().setReceipts({receipt});
    // The id goes into the path as one segment; "msgs" may be a string holding the array.
    service.on("GET", "/api/chats/:id",
               Reply::json(200, chatReply(QStringLiteral("a/b?c"),
                                          JSON(QString::fromUtf8(JSON::array({msg("u", "q")}).encoded())))));
    ASSERT_EQ(await(conversation.open(QStringLiteral("a/b?c"))), std::optional(Conversation::Opened::loaded));
    // Slash and question mark must be escaped as %2F and %3F. Sent as they are, "a/b?c" would read
    // as two path segments and a query.
    EXPECT_EQ(service.last("GET", "/api/chats/:id")->path, "/api/chats/a%2Fb%3Fc");
    EXPECT_EQ(conversation.id(), QStringLiteral("a/b?c"));
    EXPECT_EQ(conversation.title(), "T a/b?c");
    ASSERT_EQ(conversation.messages().size(), 1);
    EXPECT_EQ(opening.count(), 2);
    EXPECT_TRUE(conversation.keeping().receipts().isEmpty());

    // The chat already shown: no request.
    service.clearLog();
    EXPECT_EQ(await(conversation.open(QStringLiteral("a/b?c"))), std::optional(Conversation::Opened::loaded));
    // An empty id sends nothing.
    EXPECT_EQ(await(conversation.open(QString())), std::optional(Conversation::Opened::gone));
    // Covers both opens above: neither the chat already shown nor the empty id may reach the
    // service.
    EXPECT_EQ(service.requests().size(), 0u);

    // A failed load leaves an empty chat, none of the last one's; so does a reply without "chat".
    service.on("GET", "/api/chats/:id", Reply::json(404, R"({"error":"Not found"})"));
    // A 404 means the chat does not exist and gives gone; the 503 further down gives failed and
    // keeps the error for display. Callers can so tell a deleted chat from one worth trying again.
    EXPECT_EQ(await(conversation.open(QStringLiteral("gone"))), std::optional(Conversation::Opened::gone));
    EXPECT_FALSE(conversation.opening());
    EXPECT_FALSE(conversation.id());
    EXPECT_TRUE(conversation.messages().isEmpty());
    // A busy service is not a missing chat: the open fails with the service's reason.
    service.on("GET", "/api/chats/:id",
               Reply::json(503, R"({"error":"The service is busy. Try again soon."})"));
    EXPECT_EQ(await(conversation.open(QStringLiteral("busy"))), std::optional(Conversation::Opened::failed));
    ASSERT_TRUE(conversation.openError());
    EXPECT_EQ(conversation.openError()->status(), 503);
    EXPECT_FALSE(conversation.id());
    service.on("GET", "/api/chats/:id", Reply::json(200, "{}"));
    // A reply without "chat" still counts as loaded, but leaves no id, an empty title and no
    // messages, though the open asked for "bare".
    EXPECT_EQ(await(conversation.open(QStringLiteral("bare"))), std::optional(Conversation::Opened::loaded));
    EXPECT_FALSE(conversation.id());
    EXPECT_EQ(conversation.title(), "");
    EXPECT_TRUE(conversation.messages().isEmpty());
}

// A failed question is kept with its chat only when nobody saw it fail there, and a deleted chat keeps none:
// its question running ends unsaid.
TEST_F(ConversationTest, OnlyAFailureNobodySawIsKeptAndADeletedChatKeepsNone) {
    AskedQuestions asked;
    conversation.useQuestions(asked);
    load(QStringLiteral("c1"), JSON::array({msg("u", "q"), msg("m", "a")}));
    // The 200 ms between the pieces leaves time to leave the chat before the question fails.
    const auto failing = [] {
        return chunked({"data: {\"d\":\"x\"}\n", "data: {\"d\":\"y\"}\n"}, 200, true);
    };

    service.on("POST", "/api/ask", failing());
    conversation.send(QStringLiteral("Seen?"));
    ASSERT_TRUE(finished());
    // Two loaded messages, the question and its error. The conversation was on this chat when it
    // failed, so the thread already tells the asker.
    ASSERT_EQ(conversation.messages().size(), 4);
    EXPECT_TRUE(conversation.messages().last().error);
    EXPECT_FALSE(asked.find(QStringLiteral("c1"))) << "a failure seen on screen is kept for the session";

    // Left before it fails: kept, the way back to it.
    conversation.send(QStringLiteral("Away?"));
    conversation.reset();
    // The entry is there while the question still runs, so its presence alone proves nothing; the
    // wait is for the moment it is marked as no longer running. The pointer is looked up anew on
    // each turn and may be null.
    ASSERT_TRUE(spinUntil([&] {
        const AskedQuestions::Question* kept = asked.find(QStringLiteral("c1"));
        return kept && !kept->running;
    }));
    // This question has ended, so forgetting it removes the entry at once, as the next line checks
    // without running the event loop. For the running one below, the test allows time for the
    // entry to go.
    asked.forget(QStringLiteral("c1"));
    EXPECT_FALSE(asked.find(QStringLiteral("c1")));

    // Deleted while it runs: it ends, and nothing of it stays.
    load(QStringLiteral("c1"), JSON::array({msg("u", "q"), msg("m", "a")}));
    conversation.send(QStringLiteral("Deleted?"));
    conversation.reset();
    ASSERT_TRUE(asked.find(QStringLiteral("c1")));
    asked.forget(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return !asked.find(QStringLiteral("c1")); }));
    // Here the false result is the good one: for 600 ms, three times the gap between the pieces,
    // the late failure must not bring the entry back.
    EXPECT_FALSE(spinUntil([&] { return asked.find(QStringLiteral("c1")) != nullptr; }, 600));
}

TEST_F(ConversationTest, FollowUpAndSettledCards) {
    JSON withChoices = msg("m", "pick");
    withChoices.set("choices", JSON::array({"A", "B"}));
    JSON oneChoice = msg("m", "pick");
    oneChoice.set("choices", JSON::array({"A"}));
    // Copied from withChoices, so this message has both a card and choices. That lets the table
    // show which wins: the open card does, and once its state is "done" the choices count again.
    JSON openCard = withChoices;
    openCard.set("card", JSON::object({{"id", "k1"}, {"state", "open"}}));
    JSON doneCard = openCard;
    doneCard.set("card", JSON::object({{"id", "k1"}, {"state", "done"}}));
    // What may wait for the asker comes from the last message alone: the same choices followed by
    // a question give nothing. A single choice gives nothing either, while two do. The 1 in
    // openCard(1) is the index of the message that holds the card.
    const std::vector<std::pair<JSON, std::optional<FollowUp>>> cases = {
        {JSON::array({msg("u", "q"), withChoices}), FollowUp::withChoices({"A", "B"})},
        {JSON::array({msg("u", "q"), oneChoice}), std::nullopt},
        {JSON::array({msg("u", "q"), openCard}), FollowUp::openCard(1)},
        {JSON::array({msg("u", "q"), doneCard}), FollowUp::withChoices({"A", "B"})},
        {JSON::array({withChoices, msg("u", "q")}), std::nullopt},
        {JSON::array({}), std::nullopt},
    };
    int n = 0;
    for (const auto& [msgs, expected] : cases) {
        SCOPED_TRACE(n);
        conversation.reset();
        service.on("GET", "/api/chats/:id",
                   Reply::json(200, chatReply(QStringLiteral("c%1").arg(n++), msgs)));
        ASSERT_EQ(await(conversation.open(QStringLiteral("c%1").arg(n))),
                  std::optional(Conversation::Opened::loaded));
        EXPECT_EQ(conversation.followUp(), expected);
    }

    load(QStringLiteral("cards"), JSON::array({msg("u", "q"), openCard}));
    // While a question runs nothing waits on the last answer.
    service.on("POST", "/api/ask", chunked({"data: {\"done\":1}\n"}, 300));
    // The thread ends in an open card before this call, so the empty follow-up on the next line is
    // due to the question just sent. It is read at once, while the 300 ms reply is still to come.
    conversation.send(QStringLiteral("more"));
    EXPECT_EQ(conversation.followUp(), std::nullopt);
    ASSERT_TRUE(finished());
}

} // namespace
