// Quick ask's panel under Xvfb against nolvar-service, asking an earlier question again: Ask again, Think
// harder and an edited question ask first in a box of the panel's own, which takes the keys without the
// panel stepping aside; Cancel gives the keys back to the panel with its thread as it was, the confirming
// button asks again in the panel, and the panel still hides once the keys leave it and its box.

#include "ask/model/Conversation.h"
#include "ask/views/AnswerView.h"
#include "ask/views/QuestionView.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "keep/KeyPanel.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "shell/MainWindow.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class QuickAskQuestionBoxDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.activate = false;
        startApp(start);
    }

    // The panel's question box while it shows.
    static QMessageBox* box() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                return shown;
        return nullptr;
    }
};

TEST_F(QuickAskQuestionBoxDisplay, TheQuestionBoxKeepsThePanelAndItsThread) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
    quick.show();
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->panel(), patientMs));
    Conversation& conversation = quick.conversation();
    const QStringList questions = {"What did we plan for the launch?", "Who sends the deck?",
                                   "When does the beta ship?"};
    for (const QString& question : questions) {
        const qsizetype before = conversation.messages().size();
        conversation.send(question);
        ASSERT_TRUE(spinUntil(
            [&] { return !conversation.busy() && conversation.messages().size() == before + 2; }, 20000));
    }
    PanelView* view = panel->view();
    ASSERT_TRUE(spinUntil([&] { return view->rows().size() == 6; }));
    // Past the moment after showing in which the panel never hides.
    ASSERT_TRUE(spinUntil([&] { return panel->mayResign(); }));

    const auto answerButton = [&](qint64 index, const QString& name) -> QWidget* {
        for (QWidget* row : view->rows())
            if (auto* answer = qobject_cast<AnswerView*>(row); answer && answer->message().index == index)
                return answer->button(name);
        return nullptr;
    };
    const auto boxButton = [&](const QString& text) -> QAbstractButton* {
        QMessageBox* shown = box();
        if (!shown)
            return nullptr;
        for (QAbstractButton* button : shown->buttons())
            if (button->text().remove('&') == text)
                return button;
        return nullptr;
    };
    QuestionView* edited = nullptr;

    struct Case {
        const char* what;
        std::function<void()> act;
        // Confirmed with this button of the box, else Return on Cancel.
        QString confirm;
        // The thread afterwards: how many messages, and its last question.
        qsizetype messages;
        QString lastQuestion;
    };
    const Case cases[] = {
        {"ask again on the first answer, kept",
         [&] { clickOn(answerButton(1, QStringLiteral("Ask again")), {}); },
         {},
         6,
         questions[2]},
        {"the second question edited, kept",
         [&] {
             edited = qobject_cast<QuestionView*>(view->rows().at(2));
             ASSERT_TRUE(edited);
             edited->startEditing();
             edited->editor()->selectAll();
             QTest::keyClicks(edited->editor(), "Who sends the slides?");
             clickOn(edited->sendButton(), {});
         },
         {},
         6,
         questions[2]},
        {"think harder on the second answer",
         [&] {
             // The levels' menu runs its own loop once the button is clicked: picked from there.
             QTimer picker;
             picker.setInterval(10);
             QObject::connect(&picker, &QTimer::timeout, [&] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 if (!menu || !menu->isVisible())
                     return;
                 picker.stop();
                 pick(menu, QStringLiteral("Deep\nAbout 8× usage"));
             });
             picker.start();
             clickOn(answerButton(3, QStringLiteral("Think harder")), {});
         },
         QStringLiteral("Think harder"), 4, questions[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString answer = conversation.messages().at(1).text;
        c.act();
        // The box takes the keys; the panel stays with it.
        ASSERT_TRUE(spinUntil([&] { return box() && QApplication::activeWindow() == box(); }))
            << "no box took the keys";
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->isVisible()) << "the panel stepped aside for its own box";
        if (c.confirm.isEmpty()) {
            ASSERT_EQ(QApplication::focusWidget(), boxButton(QStringLiteral("Cancel")));
            QTest::keyClick(box()->windowHandle(), Qt::Key_Return);
        } else {
            ASSERT_TRUE(boxButton(c.confirm));
            click(boxButton(c.confirm));
        }
        ASSERT_TRUE(spinUntil([&] { return !box(); }));
        EXPECT_TRUE(spinUntil([&] { return panel->panel()->isActiveWindow(); })) << "the keys did not return";
        ASSERT_TRUE(spinUntil(
            [&] { return !conversation.busy() && conversation.messages().size() == c.messages; }, 20000));
        EXPECT_TRUE(panel->isVisible()) << "the panel hid";
        EXPECT_EQ(conversation.messages().at(c.messages - 2).text, c.lastQuestion);
        if (c.confirm.isEmpty())
            EXPECT_EQ(conversation.messages().at(1).text, answer) << "the answer changed";
        else
            EXPECT_EQ(conversation.messages().at(c.messages - 1).level, "deep");
        if (edited && c.confirm.isEmpty()) {
            // A kept edit is still open with what was typed.
            ASSERT_TRUE(edited->isEditing());
            EXPECT_EQ(edited->editor()->toPlainText(), "Who sends the slides?");
            edited->endEditing();
            edited = nullptr;
        }
    }

    // The keys leaving the panel and its box for another window: the panel hides, and its box with it.
    ASSERT_TRUE(spinUntil([&] { return panel->mayResign(); }));
    // The panel fits its height to the answer that just landed: pointed at once, the button is chased
    // through the resize and the scroll it brings.
    ASSERT_TRUE(settled([&] { return panel->panel()->geometry(); }));
    clickOn(answerButton(1, QStringLiteral("Ask again")), {});
    ASSERT_TRUE(spinUntil([&] { return box() && QApplication::activeWindow() == box(); }));
    window->activateWindow();
    EXPECT_TRUE(spinUntil([&] { return !panel->isVisible() && !box(); }));
    EXPECT_EQ(conversation.messages().size(), 4) << "the unanswered box asked again";
}
