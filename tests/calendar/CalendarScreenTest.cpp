// The calendar screen on its own against the scripted stand-in: blank until the first reply, the empty
// state, "Connect a calendar" and the source column following the sync, and a screen that goes away with
// its replies on the way and an Undo pressed after it went.

#include "calendar/CalendarScreen.h"
#include "WholeWords.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "client/Reading.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Page.h"
#include "shell/ShellFixture.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class CalendarScreenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        service.on("GET", "/api/calendars", standin::Reply::json(200, R"({"connections":[]})"));
        service.clearLog();
    }
};

TEST_F(CalendarScreenTest, TheSyncDecidesTheConnectButtonAndTheSourceColumn) {
    service.on(
        "GET", "/api/events",
        delayed(
            200,
            R"({"today":"2025-03-14","events":[{"id":"e1","title":"Review","start_at":"2025-03-14T09:30"}]})",
            300));
    service.on("POST", "/api/calendars/sync", standin::Reply::json(200, R"({"connected":0})"));
    CalendarScreen screen(*model);
    screen.resize(1000, 700);
    screen.show();
    // Before the first reply: nothing but "New event".
    EXPECT_FALSE(screen.emptyState()->isVisible());
    EXPECT_TRUE(screen.list()->rowTexts().isEmpty());
    EXPECT_TRUE(screen.newButton()->isVisible());
    EXPECT_FALSE(screen.connectButton()->isVisible());

    ASSERT_TRUE(spinUntil([&] { return screen.connectButton()->isVisible(); }, 5000));
    EXPECT_EQ(screen.list()->rowTexts(), QStringList({"Today | 09:30 | Review | "}));
    // The header makes room for the button that came.
    QWidget* header = screen.page()->header();
    const QRect connect(screen.connectButton()->mapTo(header, QPoint(0, 0)), screen.connectButton()->size());
    const QRect add(screen.newButton()->mapTo(header, QPoint(0, 0)), screen.newButton()->size());
    EXPECT_TRUE(header->rect().contains(connect));
    EXPECT_FALSE(connect.intersects(add));
    EXPECT_GE(connect.width(), screen.connectButton()->sizeHint().width());
    QTest::mouseClick(screen.connectButton(), Qt::LeftButton);
    EXPECT_EQ(model->place(), Place::settings("calendars"));

    // "New event" opens the editor on a new event; a row opens that event.
    QTest::mouseClick(screen.newButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.openEvent());
    EXPECT_TRUE(screen.openEvent()->objectValue().empty());
    screen.closeEditor();
    // The keyboard reaches the rows too: Tab lands on the first, Return opens it. (A key pressed since the
    // clicks above tells the focus that comes by Tab from the one a click hands on.)
    QTest::keyClick(screen.list(), Qt::Key_Shift);
    screen.list()->setFocus(Qt::TabFocusReason);
    EXPECT_GE(screen.list()->currentLine(), 0);
    QTest::keyClick(screen.list(), Qt::Key_Down);
    QTest::keyClick(screen.list(), Qt::Key_Return);
    ASSERT_TRUE(screen.openEvent());
    EXPECT_EQ((*screen.openEvent())["id"].text(), "e1");
    screen.closeEditor();
    const QRectF row = screen.list()->rowRect(0, 0);
    QTest::mouseClick(screen.list(), Qt::LeftButton, {}, row.center().toPoint());
    ASSERT_TRUE(screen.openEvent());
    EXPECT_EQ((*screen.openEvent())["id"].text(), "e1");
}

TEST_F(CalendarScreenTest, NoEventsShowsTheEmptyState) {
    service.on("GET", "/api/events", standin::Reply::json(200, R"({"events":[]})"));
    service.on("POST", "/api/calendars/sync", standin::Reply::json(200, R"({"connected":1})"));
    CalendarScreen screen(*model);
    screen.show();
    ASSERT_TRUE(spinUntil([&] { return screen.emptyState()->isVisible(); }, 5000));
    EXPECT_EQ(screen.emptyState()->minimumHeight(), 280);
}

// However narrow the screen, a title breaks only between words, and a word too long for the line is cut with
// an ellipsis; the row is as tall as its lines.
TEST_F(CalendarScreenTest, TitlesBreakOnlyBetweenWordsAtEveryWidth) {
    service.on("GET", "/api/events", standin::Reply::json(200, R"({"today":"2025-03-14","events":[
                   {"id":"e1","title":"Quarterly planning","start_at":"2025-03-16T14:00",
                    "end_at":"2025-03-16T15:30","guests":[{"name":"Ann"},{"name":"Bob"}]},
                   {"id":"e2","title":"Onboarding-and-retrospective-for-contractors","start_at":"2025-03-14"},
                   {"id":"e3","title":"Lunch with the whole design team at Café Lune","start_at":"2025-03-14T13:00",
                    "location":"Café Lune"}]})"));
    service.on("POST", "/api/calendars/sync", standin::Reply::json(200, R"({"connected":1})"));
    CalendarScreen screen(*model);
    screen.resize(1000, 700);
    screen.show();
    EventList* list = screen.list();
    ASSERT_TRUE(spinUntil([&] { return list->rowTexts().size() == 3; }, 5000));
    const double lineSpacing = QFontMetricsF(systemFont(15, semibold)).lineSpacing();
    bool elided = false;
    for (int width : {1000, 820, 700, 600, 520, 460}) {
        screen.resize(width, 700);
        QTest::qWait(30);
        for (int d = 0; d < list->days().size(); ++d) {
            for (int i = 0; i < int(list->days()[d].items.size()); ++i) {
                const QString title = readText(list->days()[d].items[size_t(i)]["title"]);
                const QStringList lines = list->titleLines(d, i);
                SCOPED_TRACE(
                    QString("%1 at %2: %3").arg(title).arg(width).arg(lines.join(" / ")).toStdString());
                EXPECT_TRUE(breaksBetweenWords(title, lines));
                EXPECT_GE(list->rowRect(d, i).height(), lines.size() * lineSpacing);
                elided = elided || lines.join(' ').contains(QChar(0x2026));
            }
        }
    }
    EXPECT_TRUE(elided) << "the long word was cut somewhere";
}

// The editor's tasks outlive the screen: a removal whose reply comes after the screen went still shows its
// toast, and its Undo posts and reloads nothing that is gone.
TEST_F(CalendarScreenTest, RepliesAndUndoAfterTheScreenWent) {
    service.on("GET", "/api/events",
               standin::Reply::json(200, R"({"events":[{"id":"e1","title":"Review"}]})"));
    service.on("POST", "/api/calendars/sync", standin::Reply::json(200, R"({"connected":1})"));
    service.on("DELETE", "/api/events/:id", delayed(200, R"({"undo_id":"u1"})", 300));
    service.on("POST", "/api/undo/:id", standin::Reply::json(200, "{}"));
    auto* screen = new CalendarScreen(*model);
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return !screen->list()->rowTexts().isEmpty(); }, 5000));
    screen->openEditor(screen->model()->events()[0]);
    ASSERT_TRUE(screen->openEvent());
    EventForm form(*model, screen->model()->events()[0], JSON(),
                   EventCallbacks{model.get(),
                                  [m = QPointer<CalendarModel>(screen->model())] {
                                      if (m)
                                          m->reload();
                                  },
                                  {},
                                  {}});
    form.remove();
    ASSERT_TRUE(service.waitForRequests(4, 5000));
    delete screen;
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }, 5000));
    const Toasts::Toast toast = model->toasts().items()[0];
    EXPECT_EQ(toast.text, "Removed Review");
    ASSERT_TRUE(toast.run);
    service.clearLog();
    toast.run();
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    QTest::qWait(200);
    EXPECT_EQ(service.requests().size(), 1u) << "no reload for a screen that is gone";
    EXPECT_EQ(service.requests()[0].path, "/api/undo/u1");
}
