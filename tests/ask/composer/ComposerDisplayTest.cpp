// The composer as a person uses it in the app's real main window on a real X server, against the stand-in
// service: a question with an "@" subject picked from the menu, sent with Return and stopped with Ctrl+.
// while it streams; dictation from a spoken file; a note kept through the entry composer, with its receipt.
// The chat place holds a small host of the composer here (the chat screen comes with its own subsystem).
// Screenshots land in the build folder, light and dark.

#include "app/AppScreens.h"
#include "ask/composer/AboutPicker.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/LimitsRing.h"
#include "ask/composer/MenuPanel.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/views/ReceiptView.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "design/TokenLabel.h"
#include "platform/PocketSphinxTranscriber.h"
#include "platform/WavFileBackend.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/MainWindowFixture.h"
#include "support/SpokenAudio.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The chat place while the chat screen is not built yet: the last answer, the keep receipts and the
// composer at the foot.
class AskHost : public QWidget {
public:
    // Wires one conversation to the composer, the answer label and the receipts. The composer
    // changes the conversation, and the signals connected below bring the changes back to the
    // screen.
    AskHost(AppModel& app, Dictation::Dependencies dictation, QWidget* parent) : QWidget(parent) {
        // Keeps run under the session's writes, as in the chat screen.
        conversation.useWrites(app.writes());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(80, 40, 80, 8);
        answer = new TokenLabel(QString(), systemFont(15), Palette::text);
        column->addWidget(answer);
        receipts = new QVBoxLayout;
        column->addLayout(receipts);
        column->addStretch(1);
        composer = new Composer(app, conversation, false, "Ask anything", true, {}, {}, nullptr,
                                std::move(dictation));
        // The composer was made without a parent. Adding it to the column makes it a child of this
        // widget, which then owns it.
        column->addWidget(composer);
        // While an answer streams its live text is shown. Otherwise it is the last message, or
        // empty text before the first one, since back() must not be called on an empty list.
        const auto show = [this] {
            answer->setText(conversation.live().value_or(
                conversation.messages().isEmpty() ? QString() : conversation.messages().back().text));
        };
        connect(&conversation, &Conversation::liveChanged, this, show);
        connect(&conversation, &Conversation::messagesChanged, this, show);
        connect(&conversation.keeping(), &Keeping::receiptsChanged, this, [this] {
            // The whole list is rebuilt at each change. A layout item taken out belongs to the
            // caller and does not own its widget, so both are deleted, the widget first because it
            // is reached through the item.
            while (QLayoutItem* item = receipts->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const auto& receipt : conversation.keeping().receipts())
                receipts->addWidget(new ReceiptView(receipt));
        });
    }
    Conversation conversation;
    Composer* composer = nullptr;
    TokenLabel* answer = nullptr;
    QVBoxLayout* receipts = nullptr;
};

// Replaces only the chat place and passes every other request on to the app's real screens.
class ComposerScreens : public PlaceScreens {
public:
    ComposerScreens(Dictation::Dependencies dictation, AppEngines& engines)
        : m_dictation(std::move(dictation)), m_screens(engines) {}
    QWidget* make(const Place& place, AppModel& app, const ChatActions& chat, QWidget* parent) override {
        // Each host receives its own copy of the dependencies, but the audio backend inside is a
        // shared pointer, so all copies use the same one.
        if (place.kind == Place::Kind::chat)
            return new AskHost(app, m_dictation, parent);
        return m_screens.make(place, app, chat, parent);
    }
    QWidget* makeSeanceRow(AppModel& app) override { return m_screens.makeSeanceRow(app); }

private:
    Dictation::Dependencies m_dictation;
    AppScreens m_screens;
};

} // namespace

// Prepares the service's replies and the microphone, then starts the app with the host in the chat
// place. The test can count on a visible host once SetUp has passed.
class ComposerDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        // The replies are set before the app starts, because the composer asks for its limits on
        // its own. The test later waits for the ring to take up width as the sign that they
        // arrived.
        service.on("GET", "/api/limits",
                   standin::Reply::json(200, R"({"label":"Pro","rows":[{"label":"Questions","part":0.42},)"
                                             R"({"label":"Deep thinking","part":0.86}]})"));
        // The order counts: row 0 is m1 and row 1 is m2, and the test picks by position.
        service.on("GET", "/api/brain",
                   standin::Reply::json(
                       200,
                       R"({"memories":[)"
                       R"({"id":"m1","title":"Weekly sync","kind":"seance","meeting_date":"2026-03-05"},)"
                       R"({"id":"m2","title":"Roadmap review","kind":"seance","meeting_date":"2026-02-26"},)"
                       R"({"id":"m3","title":"Reading list","kind":"note","meeting_date":"2026-02-20"}]})"));
        service.on("GET", "/api/brain/projects",
                   standin::Reply::json(200, R"({"projects":[{"name":"Launch"}]})"));
        service.on("POST", "/api/brain",
                   standin::Reply::json(200, R"({"memory":{"id":"n1","title":"Buy oat milk"}})"));

        Dictation::Dependencies dictation;
        // An empty function keeps dictation silent during the run.
        dictation.chime = [] {};
        dictation.preferredLanguages = [] { return QStringList{"en-GB"}; };
        // Speech is made for one sentence. If speak returns nothing, the backend gets no
        // microphone file, spoken stays false and the test leaves out its dictation part, while
        // the rest still runs.
        if (!speak(audio, "me", meVoice, {meSentences[0]}).empty()) {
            WavFileBackend::Options files;
            files.microphone = audio.filePath("me.wav");
            files.pace = 1;
            dictation.audio = std::make_shared<WavFileBackend>(files);
            spoken = true;
        } else {
            dictation.audio = std::make_shared<WavFileBackend>(WavFileBackend::Options{});
        }

        Start start;
        start.size = QSize(1100, 720);
        // This function refers to the local dictation variable, so it may be called only while
        // SetUp is running. The host's later copies are taken from the screens object and not from
        // this variable.
        start.ownScreens = [&](AppEngines& made) {
            return std::make_unique<ComposerScreens>(dictation, made);
        };
        startApp(start);
        // The host appears only after the app has reached its main view. The test uses host()
        // without testing it for null, so this wait has to succeed first.
        ASSERT_TRUE(spinUntil([&] { return host() != nullptr && host()->isVisible(); }));
    }
    // Gives null before the main view exists and also while another kind of screen is shown, which
    // lets it serve as a condition to poll.
    AskHost* host() const { return mainView() ? dynamic_cast<AskHost*>(shownScreen()) : nullptr; }
    void both(const QString& name) { shootBoth("composer", name, 350); }
    // This one-argument function hides the base class's function of the same name, so the call has
    // to name the base class.
    void shoot(const QString& file) { MainWindowFixture::shoot("composer", file, 350); }

    // A member and not a local of SetUp, because the folder is deleted with this object and the
    // app reads me.wav long after SetUp has returned.
    QTemporaryDir audio;
    bool spoken = false;
};

// One long walk through a single composer. Each part relies on the field the previous one left:
// sending empties it, dictation is cleared by hand, and the final comparison expects nothing in
// front of "notes ".
TEST_F(ComposerDisplay, AsksAboutASubjectStopsDictatesAndKeepsANote) {
    AskHost* shown = host();
    Composer* composer = shown->composer;
    MessageField* field = composer->messageField();
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(spinUntil([&] { return composer->ring()->width() > 0; }));
    both("empty");

    // "@" lists subjects at once; Down and Return pick the second.
    QTest::keyClicks(field, "Summarise @");
    ASSERT_TRUE(spinUntil([&] { return composer->menuPanel() && composer->menuPanel()->isVisible(); }));
    // The highlight starts on the first of the three rows, so one Down moves it to the second, m2,
    // and Return takes that row instead of sending.
    EXPECT_EQ(composer->menuPanel()->rowCount(), 3);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(composer->field().about, (About{"m2", "Roadmap review"}));
    // The pick has left a space after the chip, so typing can go on at once. The second "@" is
    // there only to open the menu again for the picture.
    QTest::keyClicks(field, "for me @");
    ASSERT_TRUE(spinUntil([&] { return composer->menuPanel()->isVisible(); }));
    both("chip-and-menu");
    // Removing the "@" closes the menu. Were it still open, the Return below would pick a row and
    // not send the question.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(composer->menuPanel()->isVisible());

    // Return sends with the subject; Ctrl+. stops the streaming answer.
    std::vector<std::string> events;
    // Forty pieces come before the closing event, so the answer is still streaming when the stop
    // key is pressed after the screenshot.
    for (int i = 0; i < 40; ++i)
        events.push_back(R"({"d":"word )" + std::to_string(i) + R"( "})");
    events.push_back(R"({"done":true})");
    service.on("POST", "/api/ask", standin::Reply::events(events, 150));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/ask") == 1; }));
    const auto body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask")->body));
    // The chip counts as its title in the question: "Summarise ", "Roadmap review ", "for me "
    // join up, and the space at the end is trimmed. The id travels separately in "about".
    EXPECT_EQ(body["question"], JSON("Summarise Roadmap review for me"));
    EXPECT_EQ(body["about"], JSON("m2"));
    ASSERT_TRUE(spinUntil([&] { return shown->conversation.live().has_value(); }));
    // One button serves both purposes, and its accessible name tells which of them is current.
    EXPECT_EQ(composer->sendButton()->accessibleName(), "Stop");
    shoot("streaming-light.png");
    QTest::keySequence(window, QKeySequence("Ctrl+."));
    ASSERT_TRUE(spinUntil([&] { return !shown->conversation.busy(); }));
    EXPECT_EQ(composer->sendButton()->accessibleName(), "Send");
    // Stopping ends the stream but leaves the exchange in the conversation.
    EXPECT_FALSE(shown->conversation.messages().isEmpty());

    // Dictation from a spoken file: the words land in the field while it listens.
    if (spoken && PocketSphinxTranscriber(QStringList{"/usr/share/pocketsphinx/model"}).isAvailable()) {
        QTest::mouseClick(composer->dictateButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return composer->dictation().isActive(); }));
        // EXPECT and not ASSERT, so that dictation is still stopped and the field cleared below
        // when no words arrive.
        EXPECT_TRUE(spinUntil([&] { return !composer->field().text.trimmed().isEmpty(); }, 20000));
        both("dictating");
        QTest::mouseClick(composer->dictateButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !composer->dictation().isActive(); }));
        // Words left by dictation would end up in front of "notes " and upset the last comparison.
        composer->control().clear();
    }

    // A note through the entry composer, kept with its receipt.
    QTest::mouseClick(composer->addButton(), Qt::LeftButton);
    pick("Add a note");
    ASSERT_TRUE(spinUntil([&] { return composer->entryComposer() != nullptr; }));
    QTextEdit* text = composer->entryComposer()->textField();
    ASSERT_TRUE(spinUntil([&] { return text->hasFocus(); }));
    QTest::keyClicks(text, "Buy oat milk");
    // Shift with Return adds a line, whereas the plain Return further down keeps the note.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(text, "and coffee for the office");
    both("entry-composer");
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return composer->entry().isEmpty(); }));
    // The entry empties separately from the receipt, so its state is awaited too. The receipts are
    // fetched anew at each poll, as the list changes while the note is being kept.
    ASSERT_TRUE(spinUntil([&] {
        const auto& r = shown->conversation.keeping().receipts();
        return !r.isEmpty() && r[0].state == "done";
    }));
    const auto kept = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/brain")->body));
    // The first line alone becomes the title, while the summary carries both lines with the break
    // between them.
    EXPECT_EQ(kept["title"], JSON("Buy oat milk"));
    EXPECT_EQ(kept["summary"], JSON("Buy oat milk\nand coffee for the office"));
    EXPECT_TRUE(spinUntil([&] { return field->hasFocus(); }));
    both("receipt");

    // "Ask about": the picker lists entries and a pick puts the chip at the end of the text.
    QTest::keyClicks(field, "notes ");
    QTest::mouseClick(composer->addButton(), Qt::LeftButton);
    pick("Ask about a séance or note");
    ASSERT_TRUE(spinUntil([&] { return composer->aboutPicker() && composer->aboutPicker()->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return composer->aboutPicker()->rowTitles().size() == 3; }));
    both("about-picker");
    composer->aboutPicker()->pick(0);
    EXPECT_FALSE(composer->isPicking());
    // The chip's title and one space follow the typed text: "notes " and "Weekly sync " make
    // "notes Weekly sync ".
    EXPECT_EQ(composer->field().text, "notes Weekly sync ");
    EXPECT_EQ(composer->field().about, (About{"m1", "Weekly sync"}));
}
