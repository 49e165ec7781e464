// Quick ask in the running app under Xvfb: Ctrl+Alt+Space sent by xdotool opens the floating panel, a
// question typed in it is answered by the local service, a held key dictates a spoken recording, and the
// key's grab is refused when another client holds the combination. Screenshots, light and dark, land in
// <build>/screenshots/quick-ask.

#include "app/AppScreens.h"
#include "ask/composer/Composer.h"
#include "ask/model/Conversation.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/Choices.h"
#include "ask/views/FollowUpDock.h"
#include "ask/views/QuestionView.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/MarkdownView.h"
#include "design/RowSurface.h"
#include "design/WindowShape.h"
#include "keep/ListeningRow.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "platform/NotificationCenter.h"
#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/WavFileBackend.h"
#include "platform/x11/HotKey.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSessionPort.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"
#include "support/SpokenAudio.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <xcb/xcb.h>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

void shootPanel(QWidget* panel, const QString& name, bool dark) {
    saveShotOnDesktop(panel, "quick-ask", name, dark);
}

// The names of a window's _NET_WM_STATE atoms and its _NET_WM_DESKTOP, read over a connection of its own.
struct WindowHints {
    QStringList states;
    std::optional<quint32> desktop;
};

WindowHints hintsOf(quint32 window) {
    WindowHints hints;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return hints;
    }
    auto property = [&](const char* name, xcb_atom_t type) -> QList<quint32> {
        QList<quint32> values;
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
        if (!atom)
            return values;
        auto* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, type, 0, 64), nullptr);
        free(atom);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        free(reply);
        return values;
    };
    for (const quint32 state : property("_NET_WM_STATE", XCB_ATOM_ATOM)) {
        auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, state), nullptr);
        if (name)
            hints.states << QString::fromLatin1(xcb_get_atom_name_name(name),
                                                xcb_get_atom_name_name_length(name));
        free(name);
    }
    const QList<quint32> desktop = property("_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (!desktop.isEmpty())
        hints.desktop = desktop.first();
    xcb_disconnect(c);
    return hints;
}

} // namespace

class QuickAskDisplay : public ServiceWindowFixture {
protected:
    static void SetUpTestSuite() {
        static NoMeeting calendar;
        seanceParts = quietSeance(std::make_shared<FakeSeanceAudio>(), calendar,
                                  QDir::temp().filePath("nolvar-quick-ask-display-seance.json"));
    }
    static void TearDownTestSuite() { seanceParts = {}; }

    void SetUp() override {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool sends the hot key";
        ServiceWindowFixture::SetUp();
        // A spoken question for the hold, played by the quick-ask dictation's file microphone.
        const bool canSpeak = !QStandardPaths::findExecutable("espeak-ng").isEmpty() &&
                              !QStandardPaths::findExecutable("sox").isEmpty();
        auto transcriber = std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots());
        if (canSpeak && transcriber->isAvailable() && !speak(dir, "me", meVoice, {meSentences[0]}).empty()) {
            WavFileBackend::Options options;
            options.microphone = dir.filePath("me.wav");
            spoken.audio = std::make_shared<WavFileBackend>(options);
            spoken.transcriber = transcriber;
            spoken.preferredLanguages = [] { return QStringList{"en-GB"}; };
            spoken.chime = [] {};
        }
        static NoMeeting noMeeting;
        engineParts.seance = seanceParts;
        engineParts.calendarPort = &noMeeting;
        engineParts.dictation = spoken;
        Start start;
        start.activate = false;
        start.ports = true;
        startApp(start);
    }

    static inline Seance::Dependencies seanceParts;
    Dictation::Dependencies spoken;
};

TEST_F(QuickAskDisplay, HotKeyOpensThePanelToAskAndHoldToSpeak) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ASSERT_TRUE(quick.shortcutWorks());

    // Another client holds Ctrl+Alt+S: that key is refused, and Ctrl+Alt+Space still works.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        // The keycode of "s" in the server's table.
        int sCode = 0;
        auto cookie = xcb_get_keyboard_mapping(other, xcb_get_setup(other)->min_keycode,
                                               xcb_get_setup(other)->max_keycode -
                                                   xcb_get_setup(other)->min_keycode + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(other, cookie, nullptr);
        ASSERT_TRUE(reply);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int k = 0; !sCode && k <= xcb_get_setup(other)->max_keycode - xcb_get_setup(other)->min_keycode;
             ++k)
            if (syms[k * reply->keysyms_per_keycode] == 0x73)
                sCode = xcb_get_setup(other)->min_keycode + k;
        free(reply);
        ASSERT_NE(sCode, 0);
        xcb_grab_key(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, xcb_keycode_t(sCode),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    }
    int keeps = 0;
    HotKey keep(0x73, 2, [&] { ++keeps; }, {});
    keep.registerKey();
    EXPECT_FALSE(keep.registered());
    EXPECT_EQ(keep.refusal(), HotKey::Refusal::taken);
    xcb_disconnect(other);

    // A tap opens the panel, ready to type in.
    ASSERT_TRUE(runXTool("xdotool", {"key", "ctrl+alt+space"}));
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && !quick.holding(); }));
    PanelView* view = panel->view();
    ASSERT_TRUE(spinUntil([&] { return view->composer() && view->composer()->isVisible(); }));
    EXPECT_EQ(view->placeholder(), "Ask Nolvar");
    EXPECT_EQ(keeps, 0);
    // Placed centred near the bottom of the screen, the card inside the visible area, once laid out.
    ASSERT_TRUE(settled([&] { return panel->panel()->geometry(); }));
    const QRect screen = panel->panel()->screen()->availableGeometry();
    EXPECT_EQ(panel->panel()->width(), 664);
    EXPECT_NEAR(panel->panel()->x(), screen.center().x() - 332, 2);
    EXPECT_LE(panel->panel()->geometry().bottom(), screen.bottom() + 32);
    // On every desktop, off the task bar and the pager, and still above other windows.
    const WindowHints hints = hintsOf(quint32(panel->panel()->winId()));
    for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(hints.states.contains(QLatin1String(state)))
            << state << " in " << hints.states.join(' ').toStdString();
    EXPECT_EQ(hints.desktop, 0xFFFFFFFFu);
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        shootPanel(panel->panel(), QStringLiteral("asking-%1.png").arg(dark ? "dark" : "light"), dark);
    }
    storeTheme("light");
    // No compositing manager runs on this X server: the window is cut to its card, drawn whole, so no
    // black margin stands around it. The picture is the screen itself, as a person sees it.
    EXPECT_FALSE(WindowShape::compositing());
    EXPECT_TRUE(view->isCut());
    const QRegion cut = panel->panel()->mask();
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.contains(QPoint(2, 2))) << "the clear margin";
    EXPECT_TRUE(cut.contains(view->composer()->mapTo(panel->panel(), view->composer()->rect().center())));
    // Before a chat there is no card: the window is the ask box's own rounded card, with no frame around it.
    const QRect askCard = view->composer()->cardRect().toRect();
    const auto onPanel = [&](const QPoint& at) { return view->composer()->mapTo(panel->panel(), at); };
    EXPECT_FALSE(cut.contains(onPanel(askCard.topLeft() + QPoint(askCard.width() / 2, -3))))
        << "above the ask box";
    EXPECT_FALSE(cut.contains(onPanel(askCard.topLeft() + QPoint(-3, askCard.height() / 2)))) << "beside it";
    EXPECT_FALSE(cut.contains(onPanel(askCard.topLeft() + QPoint(1, 1)))) << "its rounded corner";
    EXPECT_TRUE(cut.contains(onPanel(askCard.topLeft() + QPoint(2, askCard.height() / 2))));
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        QTest::qWait(600);
        const QRect frame = panel->panel()->frameGeometry().adjusted(-16, -16, 16, 16);
        EXPECT_TRUE(
            panel->panel()
                ->screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(QDir(shotFolder("quick-ask"))
                          .filePath(
                              QStringLiteral("no-compositor-asking-%1.png").arg(dark ? "dark" : "light"))));
    }
    storeTheme("light");

    // A typed question is answered in the panel, which grows upwards from a fixed bottom edge.
    const int bottom = panel->panel()->geometry().bottom();
    const int shortHeight = panel->panel()->height();
    view->composer()->control().setText(QStringLiteral("What is on my plate today?"));
    view->composer()->send();
    ASSERT_TRUE(spinUntil(
        [&] { return quick.conversation().messages().size() == 2 && !quick.conversation().busy(); }, 15000));
    EXPECT_TRUE(quick.conversation().messages().at(1).text.contains("What is on my plate today?"));
    ASSERT_TRUE(spinUntil([&] { return panel->panel()->height() > shortHeight + 40; }));
    ASSERT_TRUE(settled([&] { return panel->panel()->geometry(); }));
    EXPECT_NEAR(panel->panel()->geometry().bottom(), bottom, 2);
    EXPECT_EQ(view->placeholder(), "Reply to Nolvar");
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        shootPanel(panel->panel(), QStringLiteral("answering-%1.png").arg(dark ? "dark" : "light"), dark);
    }
    storeTheme("light");

    // An answer that offers quick replies shows them under the transcript; a pick is the next question.
    view->composer()->control().setText(QStringLiteral("Which one should I choose?"));
    view->composer()->send();
    ASSERT_TRUE(spinUntil([&] { return view->followUp()->choices() != nullptr; }, 15000));
    Choices* choices = view->followUp()->choices();
    EXPECT_EQ(choices->choices(), (QStringList{"The first one", "The second one"}));
    ASSERT_TRUE(spinUntil([&] { return choices->isVisible(); }));
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        shootPanel(panel->panel(), QStringLiteral("choices-%1.png").arg(dark ? "dark" : "light"), dark);
    }
    storeTheme("light");
    QTest::mouseClick(choices->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return quick.conversation().messages().size() == 6 && !quick.conversation().busy(); }, 15000));
    EXPECT_EQ(quick.conversation().messages().at(4).text, "The second one");
    EXPECT_FALSE(view->followUp()->choices());

    // An answer that proposes an action waits for the card's decision in the panel; confirmed, the card
    // keeps both buttons disabled until the reply, then settles on the conversation and leaves.
    view->composer()->control().setText(QStringLiteral("Add a task to email Ana"));
    view->composer()->send();
    ASSERT_TRUE(spinUntil([&] { return view->followUp()->card() != nullptr; }, 15000));
    ActionCard* card = view->followUp()->card();
    ASSERT_TRUE(spinUntil([&] { return card->isVisible() && card->confirmButton(); }));
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        shootPanel(panel->panel(), QStringLiteral("card-%1.png").arg(dark ? "dark" : "light"), dark);
    }
    storeTheme("light");
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    // The reply needs the event loop, so the card still waits for it here.
    EXPECT_FALSE(card->cancelButton()->isEnabled());
    EXPECT_EQ(card->busy(), "confirm");
    ASSERT_TRUE(spinUntil([&] { return view->followUp()->card() == nullptr; }, 15000));
    const Message& settled = quick.conversation().messages().last();
    ASSERT_TRUE(settled.card);
    EXPECT_EQ(settled.card->state, "done");
    EXPECT_EQ(settled.card->receipt, "Added \u201CAdd a task to email Ana\u201D");
    EXPECT_FALSE(settled.card->undoId.isEmpty());
    EXPECT_FALSE(quick.conversation().followUp());

    // A question edited in the panel is asked again in its place.
    auto* question = qobject_cast<QuestionView*>(view->rows().at(6));
    ASSERT_TRUE(question);
    question->startEditing();
    question->editor()->setPlainText(QStringLiteral("What about tomorrow?"));
    QTest::mouseClick(question->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto& messages = quick.conversation().messages();
            return messages.size() == 8 && messages.at(6).text == "What about tomorrow?" &&
                   !quick.conversation().busy();
        },
        15000));
    ASSERT_TRUE(spinUntil([&] { return view->rows().size() == 8; }));
    auto* answer = qobject_cast<AnswerView*>(view->rows().at(7));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->text()->text().contains("What about tomorrow?"));
    // Made while its request was still ending, the answer can be asked again once it has.
    ASSERT_TRUE(answer->button("Ask again"));
    EXPECT_TRUE(answer->button("Ask again")->isEnabled());
    EXPECT_FALSE(view->followUp()->card());

    // Esc in the panel hides it.
    panel->panel()->activateWindow();
    QTest::keyClick(view->composer()->messageField(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    // The widgets' ask link opens the panel, not the main window.
    app->receiveLink(QStringLiteral("tesquaar://ask"));
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    panel->panel()->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return view->composer() && view->composer()->isVisible(); }));
    QTest::keyClick(view->composer()->messageField(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));

    // A hold dictates while the key is down and sends what was heard at the release.
    if (!spoken.audio)
        GTEST_SKIP() << "no spoken recording for the hold";
    ASSERT_TRUE(runXTool("xdotool", {"keydown", "ctrl+alt+space"}));
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && quick.holding(); }));
    ASSERT_TRUE(spinUntil([&] { return view->listeningRow()->isVisible(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !quick.dictation().transcript().isEmpty(); }, 20000));
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        shootPanel(panel->panel(), QStringLiteral("listening-%1.png").arg(dark ? "dark" : "light"), dark);
    }
    storeTheme("light");
    spinUntil([&] { return recall(words(meSentences[0]), words(quick.dictation().transcript())) > 0.6; },
              20000);
    ASSERT_TRUE(runXTool("xdotool", {"keyup", "ctrl+alt+space"}));
    ASSERT_TRUE(spinUntil([&] { return quick.conversation().messages().size() == 2; }, 20000));
    EXPECT_GT(recall(words(meSentences[0]), words(quick.conversation().messages().at(0).text)), 0.3)
        << quick.conversation().messages().at(0).text.toStdString();
    EXPECT_TRUE(panel->isVisible());
}
