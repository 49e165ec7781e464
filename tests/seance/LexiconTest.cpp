/*
 * Checks how a lexicon rewrites text, how it takes in the server's reply, and how it sends queued
 * changes. The first tests feed replies in directly; the sync tests run against a local service
 * that records requests. The lexicon keeps its state in QSettings, so the tests clear that first,
 * and anything a lexicon should find there must be written before it is constructed.
 */
#include "seance/Lexicon.h"
#include "client/API.h"
#include "support/ServiceFixture.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

std::unique_ptr<Lexicon> made(const QStringList& words,
                              const QList<std::pair<QString, QString>>& corrections) {
    QSettings().clear();
    auto lexicon = std::make_unique<Lexicon>();
    JSON::Array list;
    for (const auto& [heard, meant] : corrections)
        list.push_back(JSON::object({{"heard", heard}, {"meant", meant}}));
    lexicon->applyReply(JSON::object({{"words", JSON::fromStrings(words)}, {"corrections", JSON(list)}}));
    return lexicon;
}

} // namespace

TEST(Lexicon, ApplyRules) {
    struct Case {
        QStringList words;
        QList<std::pair<QString, QString>> corrections;
        QString in;
        QString out;
    };
    // Matches ignore case but need whole words, with digits counting as part of a word: art3
    // stays. Heard and meant texts are literal, so neither the dot nor $1 has a pattern's meaning.
    // Corrections run before words: colour becomes color, then Color.
    const std::vector<Case> cases = {
        {{}, {{"gonna", "going to"}}, "Gonna go", "going to go"},
        {{}, {{"gonna", "going to"}}, "gonnas", "gonnas"},
        {{}, {{"gonna", "going to"}}, "gonna.", "going to."},
        {{}, {{"art", "ART"}}, "party art3 (art)", "party art3 (ART)"},
        {{"résumé"}, {}, "RESUME, Resume, résumé", "résumé, résumé, résumé"},
        {{"iPhone"}, {}, "IPHONE", "iPhone"},
        {{}, {{"cash", "$1 dollar"}}, "cash now", "$1 dollar now"},
        {{}, {{"x.y", "z"}}, "xay x.y", "xay z"},
        {{"Color"}, {{"colour", "color"}}, "colour", "Color"},
        {{"Color"}, {}, "", ""},
        // A correction with an empty heard text would insert its meant text everywhere.
        {{}, {{"", "!"}}, "a b", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(made(c.words, c.corrections)->apply(c.in), c.out) << c.in.toStdString();
}

TEST(Lexicon, ReplyWordsAndCorrectionIdentity) {
    QSettings().clear();
    Lexicon lexicon;
    lexicon.applyReply(
        JSON::parse(QByteArray(R"({"words":["A","",3,true],"corrections":[{"heard":"a","meant":"b"}]})")));
    // The empty word is dropped, and the number and the boolean become text.
    EXPECT_EQ(lexicon.words(), QStringList({"A", "3", "true"}));
    const QUuid kept = lexicon.corrections().constFirst().id;
    // Here the words arrive as a string holding a JSON array, which must read the same as a plain
    // array.
    lexicon.applyReply(JSON::parse(QByteArray(
        R"({"words":"[\"A\"]","corrections":[{"heard":"a","meant":"b"},{"heard":"c","meant":"d"}]})")));
    EXPECT_EQ(lexicon.words(), QStringList({"A"}));
    EXPECT_EQ(lexicon.corrections().constFirst().id, kept);
    lexicon.applyReply(JSON::parse(QByteArray(R"({"corrections":[{"heard":"a","meant":"B"}]})")));
    // An id lasts only while heard and meant both stay the same; b to B is a new correction.
    EXPECT_NE(lexicon.corrections().constFirst().id, kept);
    EXPECT_TRUE(lexicon.words().isEmpty());

    Lexicon reread;
    EXPECT_EQ(reread.corrections(), lexicon.corrections());
}

class LexiconSync : public test::ServiceFixture {};

TEST_F(LexiconSync, RefusedChangeIsDroppedAndServerFailureStopsTheSync) {
    QSettings settings;
    settings.clear();
    const Lexicon::Op op{{"a"}, {}, {{"h", "m"}}, {}};
    // Two equal changes are queued so that each can meet a different answer in one sync.
    settings.setValue("lexicon.pending", JSON(JSON::Array{op.toJSON(), op.toJSON()}).encoded());
    store->items.insert(TokenStore::deviceTokenKey, "token");
    Lexicon lexicon;
    ASSERT_EQ(lexicon.pending().size(), 2);

    int posts = 0;
    service.on("POST", "/api/lexicon", [&posts](const standin::Recorded&) {
        return standin::Reply::json(++posts == 1 ? 422 : 503, R"({"error":"no"})");
    });
    ASSERT_TRUE(test::awaitVoid(lexicon.sync()));
    // The 422 dropped the first change; the 503 kept the second and ended the sync before the
    // words were fetched.
    EXPECT_EQ(lexicon.pending().size(), 1);
    EXPECT_FALSE(lexicon.syncing());
    EXPECT_EQ(service.count("GET", "/api/lexicon"), 0);
    const JSON sent = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/lexicon")->body));
    EXPECT_EQ(sent, op.toJSON());

    service.on("POST", "/api/lexicon", standin::Reply::json(200, "{}"));
    service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":["Nolvar"]})"));
    ASSERT_TRUE(test::awaitVoid(lexicon.sync()));
    EXPECT_TRUE(lexicon.pending().isEmpty());
    EXPECT_EQ(lexicon.words(), QStringList({"Nolvar"}));
}

TEST_F(LexiconSync, SignedOutDoesNothing) {
    QSettings().clear();
    Lexicon lexicon;
    ASSERT_TRUE(test::awaitVoid(lexicon.sync()));
    // No device token was stored, unlike in the test above, so no request may go out.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(lexicon.syncing());
}
