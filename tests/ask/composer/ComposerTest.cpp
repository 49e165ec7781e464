#include "ask/composer/Composer.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/MenuPanel.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "client/TokenStore.h"
#include "design/Appearance.h"
#include "platform/sound/WavFileBackend.h"
#include "session/AppModel.h"
#include "support/ServiceFixture.h"

#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Handles count up from zero: 2 gives "s0" and "s1", and 0 gives a profile with an empty workspace
// list.
std::optional<Me> composerProfile(int spaces) {
    JSON list = JSON::array({});
    for (int i = 0; i < spaces; ++i)
        list.append(
            JSON::object({{"id", QString::number(i)}, {"handle", QString("s%1").arg(i)}, {"name", "S"}}));
    return Me::from(JSON::object({{"account", JSON::object({{"id", "u1"}})}, {"workspaces", list}}));
}

class ComposerTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        service.on("GET", "/api/limits", standin::Reply::json(200, R"({"rows":[]})"));
        service.on("POST", "/api/ask",
                   standin::Reply::events({R"({"d":"Hello"})", R"({"done":true,"text":"Hello"})"}, 50));
    }
    // Without `onSend` the composer asks through the conversation; with it, the owner gets the
    // question instead. Without `onRecord` the add menu has no "Record a séance". Call this once
    // in a test: a widget holds one layout, and the window keeps its first.
    Composer* make(std::function<void(const QString&)> onSend = {}, std::function<void()> onRecord = {}) {
        window.resize(700, 500);
        auto* layout = new QVBoxLayout(&window);
        // Dictation runs on a file backend with default options and a chime that does nothing, so
        // a test needs neither a microphone nor a speaker.
        Dictation::Dependencies deaf;
        deaf.audio = std::make_shared<WavFileBackend>(WavFileBackend::Options{});
        deaf.chime = [] {};
        auto* composer = new Composer(app, conversation, false, "Reply to Nolvar", true, onRecord, onSend,
                                      nullptr, std::move(deaf));
        // The stretch pushes the composer to the bottom of the window, which leaves space above it
        // for the menu panel.
        layout->addStretch(1);
        layout->addWidget(composer);
        window.show();
        // A fatal assertion returns without a value and so cannot be used in a function that
        // returns a pointer; a miss is recorded here and the test goes on.
        EXPECT_TRUE(spinUntil([&] { return composer->isFocused(); }));
        return composer;
    }
    // Counts requests the service has received, so it lags behind a key press; wait for a rise
    // rather than reading it at once.
    int asks() const { return service.count("POST", "/api/ask"); }
    // A composer with a profile, whose "@" finds one séance.
    Composer* withOneSubject() {
        service.on(
            "GET", "/api/brain",
            standin::Reply::json(200, R"({"memories":[{"id":"m1","title":"Weekly sync","kind":"seance"}]})"));
        Composer* composer = make();
        // The profile goes straight to the menu, which spares these tests a device token and a
        // boot.
        composer->menu().setMe(composerProfile(2));
        return composer;
    }

    // Members are destroyed in reverse order, so the window goes first and takes the composer with
    // it while the conversation and the model still exist. Keep `window` last.
    AppModel app{clock};
    Conversation conversation;
    QWidget window;
};

TEST_F(ComposerTest, sendingAndStopping) {
    Composer* composer = make();
    MessageField* field = composer->messageField();

    // Enter in an empty field is taken and sends nothing; a blank field keeps Send disabled.
    QTest::keyClicks(field, "  ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->state().text, "  ");
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_EQ(composer->sendButton()->fillColor(), Palette::fill);
    // Two spaces leave the hints up, so hints go by whether the text is blank, not by its length.
    EXPECT_TRUE(composer->showsHints());

    composer->control().setText("What did Ann say?");
    EXPECT_FALSE(composer->showsHints());
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    // This has to end the test on failure, because the body of the last request is dereferenced
    // below.
    ASSERT_TRUE(spinUntil([&] { return asks() == 1; }));
    EXPECT_TRUE(field->state().text.isEmpty());
    auto body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body));
    EXPECT_EQ(body["question"], JSON("What did Ann say?"));
    // With no subject the key is still sent, as an empty string.
    EXPECT_EQ(body["about"], JSON(""));
    // The first answer has to finish before the second question: while the conversation is busy,
    // Return leaves the text in the field.
    ASSERT_TRUE(spinUntil([&] { return !conversation.busy(); }));

    // While an answer streams: Stop shows, Enter keeps the text, Ctrl+. stops.
    auto slow = standin::Reply::events({R"({"d":"a"})", R"({"d":"b"})", R"({"done":true})"}, 1500);
    // Takes the place of the setup's reply, so that the second answer is still running when the
    // test looks at Stop and presses the shortcut.
    service.on("POST", "/api/ask", slow);
    composer->control().setText("Second");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return conversation.busy(); }));
    EXPECT_EQ(composer->sendButton()->accessibleName(), "Stop");
    composer->control().setText("Third");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->state().text, "Third");
    // The conversation can be busy before its request arrives. Waiting for the second one means
    // that the final count of 2 shows "Third" was never sent, not that "Second" was lost.
    ASSERT_TRUE(spinUntil([&] { return asks() == 2; }));
    // The keys go to the window and not to the field, so this checks the shortcut at window level.
    QTest::keySequence(&window, QKeySequence("Ctrl+."));
    ASSERT_TRUE(spinUntil([&] { return !conversation.busy(); }, 5000));
    EXPECT_EQ(asks(), 2);
    EXPECT_EQ(composer->sendButton()->accessibleName(), "Send");
}

TEST_F(ComposerTest, subjectTravelsWithItsTitle) {
    Composer* composer = make();
    // The title becomes the field's text while the id is kept beside it, so one insertion fills
    // both "question" and "about".
    composer->control().insertAbout("m1", "Weekly sync", 0, true);
    QTest::keyClick(composer->messageField(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return asks() == 1; }));
    auto body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body));
    EXPECT_EQ(body["question"], JSON("Weekly sync"));
    EXPECT_EQ(body["about"], JSON("m1"));
}

TEST_F(ComposerTest, ownerTakesTheQuestion) {
    QStringList taken;
    Composer* composer = make([&](const QString& q) { taken << q; });
    EXPECT_EQ(composer->addMenuItems(),
              (QStringList{"Add a séance", "Add a note", "Ask about a séance or note"}));
    composer->control().insertAbout("m1", "Plan", 0, true);
    composer->send();
    EXPECT_EQ(taken, QStringList{"Plan"});
    // A request would arrive only after `send` has returned, so its absence means something only
    // once the event loop has had time to deliver it.
    QTest::qWait(100);
    EXPECT_EQ(asks(), 0);
    EXPECT_TRUE(conversation.messages().isEmpty());
}

TEST_F(ComposerTest, seedAskingHintsAndEntries) {
    int recorded = 0;
    Composer* composer = make({}, [&] { ++recorded; });
    EXPECT_EQ(composer->addMenuItems().first(), "Record a séance");
    composer->runAddItem("Record a séance");
    EXPECT_EQ(recorded, 1);

    // The seed is used up as it is set: its text is in the field and the conversation no longer
    // holds it, so it cannot be applied twice.
    conversation.setSeed(QStringLiteral("Summarise my week"));
    EXPECT_EQ(composer->field().text, "Summarise my week");
    EXPECT_FALSE(conversation.seed().has_value());

    // Hints: "/" only with two workspaces.
    EXPECT_EQ(composer->hintList(), (QStringList{"Reply to Nolvar", "Type @ to ask about a séance or note"}));

    // An ask is not taken while an entry composer is open.
    composer->runAddItem("Add a note");
    ASSERT_TRUE(composer->entryComposer());
    EXPECT_FALSE(composer->ask("type"));

    // Keeping a note puts its receipt at the message count and returns to the field.
    QTextEdit* text = composer->entryComposer()->textField();
    text->setFocus();
    QTest::keyClicks(text, "Buy milk");
    // Return below starts the save, so the reply has to be in place before that key.
    service.on("POST", "/api/brain",
               standin::Reply::json(200, R"({"memory":{"id":"n1","title":"Buy milk"}})"));
    QTest::keyClick(text, Qt::Key_Return);
    // The entry closes and the receipt appears without waiting for the service to answer.
    EXPECT_TRUE(composer->entry().isEmpty());
    ASSERT_EQ(conversation.keeping().receipts().size(), 1);
    // The conversation has no messages yet, so the receipt's place is 0.
    EXPECT_EQ(conversation.keeping().receipts()[0].at, 0);
    EXPECT_EQ(conversation.keeping().receipts()[0].kind, "note");
    ASSERT_TRUE(spinUntil([&] { return composer->isFocused(); }));
    EXPECT_TRUE(composer->ask("type"));
}

TEST_F(ComposerTest, menuPanelFollowsFocusAndRows) {
    Composer* composer = withOneSubject();
    QTest::keyClicks(composer->messageField(), "ask @");
    // The panel may not exist before the menu first opens, hence the null check ahead of the
    // visibility check.
    ASSERT_TRUE(spinUntil([&] { return composer->menuPanel() && composer->menuPanel()->isVisible(); }));
    EXPECT_EQ(composer->menuPanel()->rowCount(), 1);
    // The panel's surface (inside its 12-point shadow margin) ends 8 points above the box.
    EXPECT_EQ(composer->menuPanel()->geometry().bottom() + 1 - 12 + 8,
              composer->mapTo(&window, QPoint(0, 8)).y());
    QTest::keyClick(composer->messageField(), Qt::Key_Escape);
    EXPECT_FALSE(composer->menuPanel()->isVisible());
    EXPECT_EQ(composer->field().text, "ask @");
    // Escape closed the panel but left the "@" in the text; deleting it and typing it again opens
    // the menu anew.
    QTest::keyClick(composer->messageField(), Qt::Key_Backspace);
    QTest::keyClicks(composer->messageField(), "@");
    ASSERT_TRUE(spinUntil([&] { return composer->menuPanel()->isVisible(); }));
    // A click on the row picks it.
    QTest::mouseClick(composer->menuPanel(), Qt::LeftButton, {}, composer->menuPanel()->rowRect(0).center());
    // The title replaces the "@" and a space follows it, ready for the next word.
    EXPECT_EQ(composer->field().text, "ask Weekly sync ");
    EXPECT_FALSE(composer->menuPanel()->isVisible());
}

// The panel fades out as it faded in: its last picture, rows and all, stays over the window while it fades,
// then goes; with reduced motion it goes at once.
TEST_F(ComposerTest, menuPanelFadesOut) {
    Composer* composer = withOneSubject();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // The setting says whether animations are on, so it is the opposite of `reduced`.
        Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", !reduced);
        QTest::keyClicks(composer->messageField(), " @");
        ASSERT_TRUE(spinUntil([&] { return composer->menuPanel() && composer->menuPanel()->isVisible(); }));
        EXPECT_EQ(composer->menuPanel()->graphicsEffect() != nullptr, !reduced) << "fading in";
        // The effect is gone once the fade in ends. Grabbing the picture earlier would catch it
        // half faded, and the comparison after Escape would fail.
        ASSERT_TRUE(spinUntil([&] { return !composer->menuPanel()->graphicsEffect(); }));
        const QImage whole = composer->menuPanel()->grab().toImage();
        QTest::keyClick(composer->messageField(), Qt::Key_Escape);
        EXPECT_FALSE(composer->menuPanel()->isVisible());
        EXPECT_EQ(composer->menuPanel()->grab().toImage(), whole) << "the last picture keeps its rows";
        QWidget* fading = window.findChild<QWidget*>("fadingOut");
        EXPECT_EQ(fading && fading->isVisible(), !reduced);
        EXPECT_TRUE(spinUntil([&] { return !window.findChild<QWidget*>("fadingOut"); }));
    }
    // The appearance is shared by the whole process, so the setting is put back for the tests that
    // follow.
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
}

TEST_F(ComposerTest, slashHintAndScopesFollowTheProfile) {
    store->items.insert(TokenStore::deviceTokenKey, "tok-1");
    service.on("GET", "/api/me",
               standin::Reply::json(200,
                                    R"({"account":{"id":"u1"},"workspaces":[{"id":"w1","name":"Studio",)"
                                    R"("handle":"studio"},{"id":"w2","name":"Home","handle":"home"}]})"));
    service.on("GET", "/api/chats", standin::Reply::json(200, R"({"chats":[]})"));
    // The composer is built before the boot, so the hints and scopes must follow a profile that
    // arrives later.
    Composer* composer = make();
    ASSERT_TRUE(awaitVoid(app.boot()));
    ASSERT_TRUE(app.me().has_value());
    EXPECT_EQ(composer->hintList(), (QStringList{"Reply to Nolvar", "Type @ to ask about a séance or note",
                                                 "Type / to pick where to look"}));
    // Of the handles "studio" and "home" just the second begins with "h", so one row is left, and
    // Tab writes that handle, not the name "Home".
    QTest::keyClicks(composer->messageField(), "/h");
    ASSERT_EQ(composer->menu().rows().size(), 1);
    QTest::keyClick(composer->messageField(), Qt::Key_Tab);
    EXPECT_EQ(composer->field().text, "/home ");
}

TEST_F(ComposerTest, refusedDictationShowsUntilTapped) {
    Composer* composer = make();
    composer->control().setText("Hi");
    composer->toggleDictation();
    ASSERT_TRUE(spinUntil([&] { return composer->showsRefusal(); }, 8000));
    EXPECT_FALSE(composer->refusalText().isEmpty());
    // Clearing has to reset the dictation's own state along with the message, and must leave the
    // typed "Hi" alone.
    composer->clearRefusal();
    EXPECT_FALSE(composer->showsRefusal());
    EXPECT_EQ(composer->dictation().state(), DictationState::idle()) << "the tap clears the refused state";
    EXPECT_EQ(composer->field().text, "Hi");
}

} // namespace
