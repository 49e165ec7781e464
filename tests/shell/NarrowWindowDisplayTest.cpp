// The main window at its own minimum width, 820 pixels, against nolvar-service: a question and its answer
// fit the thread, and the chat, the Brain, the calendar and the settings leave pictures, light and dark.

#include "ask/composer/Composer.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/AnswerView.h"
#include "ask/views/QuestionView.h"
#include "session/Place.h"
#include "support/MainWindowFixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The width is asserted in SetUp because a fatal failure there makes GoogleTest skip the test
// body, so no picture is taken at another width.
class NarrowWindowDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(820, 720);
        startApp(start);
        ASSERT_EQ(window->width(), 820);
    }

    // Within the thread's visible width, as far as its right edge.
    static void expectInside(QWidget* view, QWidget* viewport, const char* what) {
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(view) << what;
        // mapTo needs viewport to be an ancestor of view. The result is in viewport coordinates,
        // so a negative left means the view is cut off on that side.
        const QRect at(view->mapTo(viewport, QPoint(0, 0)), view->size());
        EXPECT_GE(at.left(), 0) << what;
        EXPECT_LE(at.right(), viewport->width())
            << what << " ends at " << at.right() << " in " << viewport->width();
    }
};

TEST_F(NarrowWindowDisplay, EveryPlaceLaysOutAtTheMinimumWidth) {
    ChatScreen* chat = nullptr;
    // The predicate also assigns chat, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(
        spinUntil([&] { return (chat = shownScreen<ChatScreen>()) && chat->composer()->isVisible(); }));
    // Long enough that it has to wrap at this width.
    const QString question = QStringLiteral(
        "Could you tell me what we decided about the launch plan for the beta, the press kit and the venue "
        "booking, and who said they would write to the pilot teams before the end of next month?");
    chat->composer()->control().setText(question);
    chat->composer()->send();
    // Two messages are the question and its answer; busy must also be over, or a half-written
    // answer would be measured.
    ASSERT_TRUE(spinUntil(
        [&] { return chat->conversation().messages().size() == 2 && !chat->conversation().busy(); }, 20000));
    ChatThread* thread = chat->thread();
    ASSERT_TRUE(spinUntil([&] { return thread->isVisible() && thread->lastAnswer(); }));
    QWidget* viewport = thread->scroller()->viewport();
    QuestionView* asked = thread->question(0);
    ASSERT_TRUE(asked);
    QLabel* text = asked->findChild<QLabel*>(QStringLiteral("questionText"));
    ASSERT_TRUE(text);
    // Where they are once the thread is laid out.
    ASSERT_TRUE(settled([&] {
        const auto in = [&](QWidget* w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };
        // The viewport's own rectangle is in the list, so a change in its size counts as movement
        // too.
        return QList<QRect>{viewport->rect(), in(text), in(thread->lastAnswer())};
    }));
    expectInside(text, viewport, "the question");
    expectInside(thread->lastAnswer(), viewport, "the answer");
    shootBoth("chat", "narrow-820", 300);

    // The same word opens the place and, in lower case, names its picture: "Brain" gives "brain".
    for (const char* place : {"Brain", "Calendar"}) {
        SCOPED_TRACE(place);
        openFromSidebar(QString::fromLatin1(place));
        // No condition is polled here; the fixed wait gives the page time to load and draw before
        // the picture.
        QTest::qWait(1200);
        shootBoth(QString::fromLatin1(place).toLower(), "narrow-820", 300);
    }
    // Settings are reached by setting the model's place, not through the sidebar.
    model().setPlace(Place::settings(QStringLiteral("account")));
    QTest::qWait(1200);
    shootBoth("settings", "narrow-820", 300);
}

} // namespace
