// Quick ask's panel under Xvfb against nolvar-service, showing a stored chat of questions of one to twelve
// lines and of questions with words longer than a line: every glyph of each is drawn inside its bubble.
// Screenshots, light and dark, land in <build>/screenshots/quick-ask.

#include "ask/model/Conversation.h"
#include "ask/screens/WholeQuestion.h"
#include "ask/views/QuestionView.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "shell/Theme.h"
#include "support/MainWindowFixture.h"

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
