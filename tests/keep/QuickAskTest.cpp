// The quick-ask controller with a stand-in panel and a hand-set clock: taps and holds, the 0.4 s boundary,
// the signed-out path, a hold that hears nothing, and a spoken question while an answer still streams.

#include "keep/QuickAsk.h"
#include "ask/model/Conversation.h"
#include "keep/PanelPlacement.h"
#include "keep/PanelPort.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFileBackend.h"
#include "shell/ShellFixture.h"
#include "support/SpokenAudio.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class FakePanel : public PanelPort {
public:
    bool isVisible() const override { return visible; }
    void show() override {
        visible = true;
        ++shows;
    }
    void hide() override {
        visible = false;
        ++hides;
    }
    bool visible = false;
    int shows = 0;
    int hides = 0;
};

// A microphone that refuses: every dictation hears nothing.
Dictation::Dependencies silent(const QTemporaryDir& dir) {
    Dictation::Dependencies d;
    WavFileBackend::Options options;
    options.microphone = dir.filePath("missing.wav");
    d.audio = std::make_shared<WavFileBackend>(options);
    d.chime = [] {};
    return d;
}

class QuickAskTest : public ShellFixture {
protected:
    void make(Dictation::Dependencies dictation) {
        quick = std::make_unique<QuickAsk>(std::move(dictation));
        quick->setPanel(&panel);
        quick->setClock([this] { return now; });
    }
    void startSignedIn() {
        signInAs();
        quick->start(*model, [this] { ++opened; });
    }

    QTemporaryDir dir;
    FakePanel panel;
    std::unique_ptr<QuickAsk> quick;
    qint64 now = 1000;
    int opened = 0;
};

} // namespace

TEST_F(QuickAskTest, TapsAndHoldsSplitAtFourHundredMilliseconds) {
    make(silent(dir));
    EXPECT_TRUE(quick->shortcutWorks()) << "reads true until started";
    startSignedIn();
    // No X server here: nothing can grab the key, and the status says so.
    EXPECT_FALSE(quick->shortcutWorks());
    EXPECT_EQ(quick->hotKey()->refusal(), HotKey::Refusal::noGrab);

    struct Case {
        qint64 heldMs;
        bool visibleBefore;
        bool visibleAfter;
        int shownBump;
    };
    const Case cases[] = {
        {399, false, true, 2}, // a tap opens the panel to type in: shown at the press and at the release
        {399, true, false, 1}, // a tap on a visible panel hides it
        {400, false, true, 2}, // exactly 0.4 s is a hold; hearing nothing gives a fresh ask box
        {1500, true, true, 2},
    };
    for (const Case& c : cases) {
        panel.visible = c.visibleBefore;
        const qint64 shownBefore = quick->shown();
        quick->press();
        EXPECT_TRUE(quick->holding());
        EXPECT_TRUE(panel.visible);
        now += c.heldMs;
        quick->release();
        EXPECT_FALSE(quick->holding());
        ASSERT_TRUE(spinUntil([&] { return quick->shown() == shownBefore + c.shownBump; }, 8000))
            << c.heldMs << " ms, visible " << c.visibleBefore;
        EXPECT_EQ(panel.visible, c.visibleAfter) << c.heldMs;
        spinUntil([&] { return !quick->dictation().isActive(); }, 3000);
    }
    EXPECT_EQ(service.count("POST", "/api/ask"), 0);

    // A release without a press changes nothing.
    const qint64 shown = quick->shown();
    quick->release();
    EXPECT_EQ(quick->shown(), shown);
}

TEST_F(QuickAskTest, StartsOnceAndOpensTheMainWindowWhenSignedOut) {
    make(silent(dir));
    AppModel other;
    quick->start(*model, [this] { ++opened; });
    quick->start(other, [] { FAIL() << "a second start is ignored"; });
    EXPECT_EQ(quick->app(), model.get());
    ASSERT_NE(model->phase(), AppModel::Phase::signedIn);
    quick->press();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(panel.shows, 0);
    now += 100;
    quick->release();
    EXPECT_FALSE(quick->dictation().isActive());
}

TEST_F(QuickAskTest, HiddenPanelComesBackEmptyUnlessAnAnswerStreams) {
    make(silent(dir));
    startSignedIn();
    service.on("POST", "/api/ask", Reply::events({R"({"done":true,"text":"Four.","chat":{"id":"c9"}})"}));
    quick->conversation().send("two and two?");
    ASSERT_TRUE(spinUntil([&] { return !quick->conversation().busy(); }));
    ASSERT_EQ(quick->conversation().messages().size(), 2);
    panel.visible = true;
    quick->show();
    EXPECT_EQ(quick->conversation().messages().size(), 2) << "a visible panel keeps its chat";
    panel.visible = false;
    quick->show();
    EXPECT_TRUE(quick->conversation().messages().isEmpty());

    // Open in window names the chat and hides the panel.
    quick->conversation().send("again?");
    ASSERT_TRUE(spinUntil([&] { return !quick->conversation().busy(); }));
    quick->openInWindow();
    EXPECT_FALSE(panel.visible);
    EXPECT_EQ(model->place(), Place::chat("c9"));
    EXPECT_EQ(opened, 1);

    // An answer's Brain entry opens in the main window the same way.
    panel.visible = true;
    quick->openEntry("m1");
    EXPECT_FALSE(panel.visible);
    EXPECT_EQ(model->place(), Place::entry("m1"));
    EXPECT_EQ(opened, 2);
}

// Sign-out, asked for or forced by a refused token, ends the answer that streams and leaves the panel hidden
// with an empty chat and a fresh ask box.
TEST_F(QuickAskTest, SignOutEndsTheAnswerAndClearsThePanel) {
    make(silent(dir));
    startSignedIn();
    Reply slow;
    slow.contentType = "text/event-stream";
    slow.chunks = {"data: {\"d\":\"Thinking\"}\n", "data: {\"d\":\" more\"}\n",
                   "data: {\"done\":true,\"text\":\"Done.\"}\n"};
    slow.chunkDelayMs = 2000;
    service.on("POST", "/api/ask", slow);
    quick->show();
    quick->conversation().send("first question");
    ASSERT_TRUE(spinUntil([&] { return quick->conversation().live().has_value(); }));
    quick->conversation().setSeed(QStringLiteral("typed next"));
    const qint64 shown = quick->shown();

    model->signOutLocally();
    EXPECT_FALSE(quick->conversation().busy());
    // Well before the stream's next piece, it has ended.
    EXPECT_TRUE(spinUntil([&] { return !quick->conversation().hasTask(); }, 1500));
    EXPECT_TRUE(quick->conversation().messages().isEmpty());
    EXPECT_FALSE(quick->conversation().live());
    EXPECT_FALSE(quick->conversation().seed());
    EXPECT_FALSE(panel.visible);
    EXPECT_GT(quick->shown(), shown) << "the ask box is made anew";
    // What the stream would still have brought lands nowhere.
    settle();
    EXPECT_TRUE(quick->conversation().messages().isEmpty());
    EXPECT_FALSE(quick->conversation().live());
}

// A hold dictates from a spoken recording; while an answer still streams, the heard question waits in a
// fresh ask box instead of being dropped.
TEST_F(QuickAskTest, HeldKeySendsWhatWasHeardOrKeepsItWhileBusy) {
    if (QStandardPaths::findExecutable("espeak-ng").isEmpty() ||
        QStandardPaths::findExecutable("sox").isEmpty())
        GTEST_SKIP() << "espeak-ng and sox make the spoken audio";
    auto transcriber = std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots());
    if (!transcriber->isAvailable())
        GTEST_SKIP() << "no PocketSphinx model";
    ASSERT_FALSE(speak(dir, "me", meVoice, {meSentences[0]}).empty());
    Dictation::Dependencies d;
    WavFileBackend::Options options;
    options.microphone = dir.filePath("me.wav");
    d.audio = std::make_shared<WavFileBackend>(options);
    d.transcriber = transcriber;
    d.preferredLanguages = [] { return QStringList{"en-GB"}; };
    d.chime = [] {};
    make(std::move(d));
    startSignedIn();

    // An answer that never ends while the test runs keeps the conversation busy through the hold, however
    // long recognition takes on a busy machine; stopping the stand-in cuts its wait short.
    Reply slow;
    slow.contentType = "text/event-stream";
    slow.chunks = {"data: {\"d\":\"Thinking\"}\n", "data: {\"done\":true,\"text\":\"Done.\"}\n"};
    slow.chunkDelayMs = 600000;
    service.on("POST", "/api/ask", slow);
    quick->conversation().send("first question");
    ASSERT_TRUE(quick->conversation().busy());

    panel.visible = true;
    quick->press();
    ASSERT_TRUE(spinUntil(
        [&] { return recall(words(meSentences[0]), words(quick->dictation().transcript())) > 0.3; }, 60000))
        << quick->dictation().transcript().toStdString();
    now += 2000;
    const qint64 shown = quick->shown();
    quick->release();
    // The last words are recognised after the release: the wait only catches a hang.
    ASSERT_TRUE(spinUntil([&] { return quick->shown() == shown + 1; }, 60000));
    ASSERT_TRUE(quick->conversation().seed().has_value()) << "the heard question waits in the ask box";
    EXPECT_GT(recall(words(meSentences[0]), words(*quick->conversation().seed())), 0.3);
    EXPECT_EQ(service.count("POST", "/api/ask"), 1);
}

TEST(PanelPlacementTest, ClampsIntoTheVisibleArea) {
    const QRectF v(0, 30, 1600, 970); // a top bar of 30
    const QSizeF size(664, 160);
    struct Case {
        QPointF anchor;
        QSizeF size;
        QPointF topLeft;
    };
    const Case cases[] = {
        {{468, 912}, size, {468, 752}},               // inside: unchanged
        {{-50, 500}, size, {0, 340}},                 // off the left edge
        {{1500, 500}, size, {936, 340}},              // off the right edge
        {{100, 1100}, size, {100, 1032 - 160}},       // at most 32 below the bottom
        {{100, 100}, size, {100, 30}},                // the top rule wins
        {{100, 500}, QSizeF(1700, 1200), {-100, 30}}, // wider and taller than the screen: right and top win
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPlacement::topLeft(c.anchor, c.size, v), c.topLeft)
            << c.anchor.x() << "," << c.anchor.y();
    EXPECT_EQ(PanelPlacement::topLeft({5, 200}, size, std::nullopt), QPointF(5, 40));

    // Centred, 9 % of the height above the bottom.
    const QPointF anchor = PanelPlacement::defaultAnchor(v);
    EXPECT_DOUBLE_EQ(anchor.x(), 800 - 332);
    EXPECT_DOUBLE_EQ(anchor.y(), 1000 - 0.09 * 970);
    EXPECT_EQ(PanelPlacement::defaultAnchor(std::nullopt), QPointF(0, 0));

    // A saved corner up to 40 outside a screen counts; further out it does not.
    EXPECT_EQ(PanelPlacement::validAnchor("{-40, 1040}", {v}), QPointF(-40, 1040));
    EXPECT_FALSE(PanelPlacement::validAnchor("{-41, 500}", {v}));
    EXPECT_FALSE(PanelPlacement::validAnchor("{10, 1041}", {v}));
    EXPECT_FALSE(PanelPlacement::validAnchor("10, 20", {v}));
    EXPECT_EQ(PanelPlacement::parse(PanelPlacement::text({12.5, -3})), QPointF(12.5, -3));
}
