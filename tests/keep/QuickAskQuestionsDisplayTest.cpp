// Quick ask's panel under Xvfb against nolvar-service, showing a stored chat of questions of one to twelve
// lines and of questions with words longer than a line: every glyph of each is drawn inside its bubble. And
// "Open in window" taking the panel's chat into the main window with what is typed and what still runs.
// Screenshots, light and dark, land in <build>/screenshots/quick-ask.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/AskedQuestions.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/WholeQuestion.h"
#include "ask/views/QuestionView.h"
#include "design/IconButton.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "service/Faults.h"
#include "shell/Theme.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class QuickAskQuestionsDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ASSERT_TRUE(storeQuestionsChat(service->database()));
        Start start;
        start.activate = false;
        startApp(start);
    }
};

TEST_F(QuickAskQuestionsDisplay, QuestionsOfOneToTwelveLinesAreDrawnWhole) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
    // A panel shown anew starts an empty chat: the stored one is opened in it once it shows.
    quick.show();
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    quick.conversation().open(QStringLiteral("questions-chat"));
    const qsizetype stored = 2 * storedQuestionCount();
    ASSERT_TRUE(spinUntil([&] { return quick.conversation().messages().size() == stored; }, 10000));
    PanelView* view = panel->view();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && view->rows().size() == stored; }));
    QScrollBar* bar = view->transcript()->verticalScrollBar();
    ASSERT_TRUE(settled([&] {
        QList<int> heights{bar->maximum(), view->reportedHeight()};
        for (QWidget* row : view->rows())
            heights << row->height();
        return heights;
    }));
    for (int lines = 1; lines <= 12; ++lines)
        expectWholeQuestion(qobject_cast<QuestionView*>(view->rows().at(2 * (lines - 1))),
                            "in the panel, " + std::to_string(lines) + " lines");
    for (qsizetype k = 12; k < storedQuestionCount(); ++k)
        expectWholeQuestion(qobject_cast<QuestionView*>(view->rows().at(2 * k)),
                            "in the panel, long words " + std::to_string(k));

    // The six-line question, and the longest one at the end.
    QWidget* six = view->rows().at(10);
    scrollIntoView(six, six->rect());
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        saveShotOnDesktop(panel->panel(), "quick-ask", dark ? "questions-dark.png" : "questions-light.png",
                          dark);
    }
    bar->setValue(bar->maximum());
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        saveShotOnDesktop(panel->panel(), "quick-ask",
                          dark ? "questions-end-dark.png" : "questions-end-light.png", dark);
    }
    storeTheme("light");
}

// "Open in window" takes the panel's chat into the main window as it stands: the words half typed in the
// panel's box, and a question still running, which the window shows with Stop and takes the end of, the
// one question the service then holds. Typed and clicked through the window system.
TEST_F(QuickAskQuestionsDisplay, OpenInWindowTakesTheChatWithItsWordsAndItsQuestion) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool types and clicks";
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    Conversation& chat = quick.conversation();
    // The panel shown anew, with an empty chat, and a question answered in it.
    const auto askInPanel = [&](const QString& question) {
        quick.show();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && chat.messages().isEmpty(); }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel->panel(), patientMs));
        chat.send(question);
        ASSERT_TRUE(spinUntil([&] { return !chat.busy() && chat.id(); }, 20000));
    };
    const auto typeInPanel = [&](const QString& words) {
        Composer* box = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            box = panel->view()->composer();
            return panel->isVisible() && box && box->messageField()->isVisible();
        })) << "the panel is "
            << (panel->isVisible() ? "shown" : "hidden");
        // The panel gives its box the keys as it shows.
        ASSERT_TRUE(spinUntil([&] { return box->messageField()->hasFocus(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        ASSERT_TRUE(runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("5"), words}));
        ASSERT_TRUE(spinUntil([&] { return box->field().text == words; })) << box->field().text.toStdString();
    };
    const auto window = [&] { return shownScreen<ChatScreen>(); };

    // Half a question.
    askInPanel(QStringLiteral("What is on for Friday?"));
    const QString first = *chat.id();
    typeInPanel(QStringLiteral("And on Satur"));
    clickThroughServer(panel->view()->openButton());
    ASSERT_TRUE(spinUntil([&] {
        return window() && window()->conversation().id() == first && !window()->conversation().opening();
    }));
    EXPECT_TRUE(spinUntil([&] { return window()->composer()->field().text == "And on Satur"; }))
        << "the panel's words did not go with its chat: " << window()->composer()->field().text.toStdString();

    // A question still running.
    app->model().setPlace(Place::tasks());
    ASSERT_TRUE(spinUntil([&] { return !window(); }));
    askInPanel(QStringLiteral("Who sends the deck?"));
    const std::string second = chat.id()->toStdString();
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
    typeInPanel(QStringLiteral("And the slides?"));
    ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
    clickThroughServer(panel->view()->openButton());
    ASSERT_TRUE(spinUntil(
        [&] { return window() && window()->conversation().id() == QString::fromStdString(second); }));
    EXPECT_TRUE(spinUntil([&] {
        const Conversation& shown = window()->conversation();
        return shown.busy() && shown.messages().size() == 3 && shown.hasTask();
    })) << "the window shows the chat without its running question";
    EXPECT_TRUE(AskedQuestions::of(app->model()).find(QString::fromStdString(second)));
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] {
            const Conversation& shown = window()->conversation();
            return !shown.busy() && shown.messages().size() == 4;
        },
        20000));
    EXPECT_EQ(query("SELECT count(*) FROM chat_messages WHERE chat = '" + second + "'"), "4");
}
