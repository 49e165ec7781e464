// One press, one record, however the press is made: the tasks' add row in the real main window against
// nolvar-service told to answer slowly, pressed twice through the X server (two clicks apart, a double
// click, Return twice, Return then a click on Add), counted at the service. A busy button takes a double
// click for nothing: the keys stay where they were. An add whose reply was lost after the service stored
// it, pressed again, is stored once.

#include "app/Walk.h"
#include "design/MButton.h"
#include "design/PressBusy.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "service/Faults.h"
#include "support/Xdotool.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// How the add is pressed twice.
enum class Twice { returns, clicks, doubleClick, returnThenClick };

struct PressCase {
    const char* name;
    Twice how;
    // Between the two presses.
    int apartMs;
};

// The main window on Tasks' add row, with the X server's pointer.
class PressWindow : public WalkWindow {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    TasksScreen* tasks() { return shownScreen<TasksScreen>(); }

    // The middle of `widget` on the screen, for the X server's pointer.
    static QStringList at(QWidget* widget) {
        const QPoint middle = widget->mapToGlobal(widget->rect().center());
        return {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())};
    }
    static void clickOnce(QWidget* widget) {
        ASSERT_TRUE(sendInput(at(widget) + QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    }
    void pressReturn() { QTest::keyClick(window->windowHandle(), Qt::Key_Return); }

    int stored(const QString& title) {
        return std::stoi(query("SELECT COUNT(*) FROM tasks WHERE title = '" + title.toStdString() + "'"));
    }
};

class PressOnce : public PressWindow, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressOnce, TwoPressesOfAddMakeOneTask) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    const PressCase& c = GetParam();
    openFromSidebar(QStringLiteral("Tasks"));
    ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
    waitStill(window);
    TaskAddRow* row = tasks()->addRow();
    const QString title = QStringLiteral("Call Ana ") + QString::fromLatin1(c.name);
    click(row->titleEdit());
    QTest::keyClicks(row->titleEdit(), title);
    MButton* add = row->findChild<MButton*>();
    ASSERT_TRUE(add && add->text() == QStringLiteral("Add"));

    // The service takes its time: both presses come while the first add is under way.
    service->faults().add(service::Fault{"POST", "/api/tasks", service::Fault::Kind::late, 500, {}, 900, 2});
    const int taken = service->faults().taken();
    switch (c.how) {
    case Twice::returns:
        pressReturn();
        QTest::qWait(c.apartMs);
        pressReturn();
        break;
    case Twice::clicks:
        clickOnce(add);
        QTest::qWait(c.apartMs);
        clickOnce(add);
        break;
    case Twice::doubleClick:
        ASSERT_TRUE(sendInput(at(add) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                    QStringLiteral("2"), QStringLiteral("--delay"),
                                                    QString::number(c.apartMs), QStringLiteral("1")}));
        break;
    case Twice::returnThenClick:
        pressReturn();
        QTest::qWait(c.apartMs);
        clickOnce(add);
        break;
    }
    ASSERT_TRUE(spinUntil([&] { return stored(title) > 0; }, 10000)) << "the task was never added";
    // A second add would come while the first is held, and land after it.
    ASSERT_TRUE(spinUntil([&] { return row->title().isEmpty() && !PressBusy::isBusy(add); }, 10000));
    QTest::qWait(1200);
    EXPECT_EQ(stored(title), 1);
    EXPECT_EQ(service->faults().taken() - taken, 1) << "POST /api/tasks was sent again";
    service->faults().clear();
}

INSTANTIATE_TEST_SUITE_P(Shapes, PressOnce,
                         ::testing::Values(PressCase{"Return twice", Twice::returns, 80},
                                           PressCase{"two clicks 80 ms apart", Twice::clicks, 80},
                                           PressCase{"two clicks 200 ms apart", Twice::clicks, 200},
                                           PressCase{"two clicks 400 ms apart", Twice::clicks, 400},
                                           PressCase{"a double click", Twice::doubleClick, 60},
                                           PressCase{"Return then Add", Twice::returnThenClick, 150}),
                         [](const ::testing::TestParamInfo<PressCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

// A double click on a button busy with its press goes nowhere: not to the button, nor, as Qt passes on what
// a disabled control leaves, to the page around it, which would take the keys.
TEST_F(PressOnce, ADoubleClickOnABusyButtonLeavesTheKeysWhereTheyAre) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    openFromSidebar(QStringLiteral("Tasks"));
    ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
    waitStill(window);
    TaskAddRow* row = tasks()->addRow();
    click(row->titleEdit());
    QTest::keyClicks(row->titleEdit(), QStringLiteral("Water the plants"));
    MButton* add = row->findChild<MButton*>();
    service->faults().add(service::Fault{"POST", "/api/tasks", service::Fault::Kind::late, 500, {}, -1, 1});
    clickOnce(add);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1 && PressBusy::isBusy(add); }, 10000));
    QTest::qWait(200);
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(sendInput(at(add) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                QStringLiteral("2"), QStringLiteral("--delay"),
                                                QStringLiteral("60"), QStringLiteral("1")}));
    QTest::qWait(400);
    EXPECT_EQ(QApplication::focusWidget(), before)
        << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return row->title().isEmpty(); }, 10000));
    EXPECT_EQ(query("SELECT COUNT(*) FROM tasks WHERE title = 'Water the plants'"), "1");
}

// A reply lost after the service stored the task (refused or dropped on its way back): the user hears that
// the add failed, sees what the service holds, and presses Add again as anyone would. That press is the
// same change tried again, and the service holds the task once.
struct LostCase {
    const char* name;
    service::Fault::Kind kind;
};

class LostReply : public PressWindow, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostReply, AddPressedAgainAfterItsReplyWasLostMakesOneTask) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    const auto kind = GetParam().kind;
    openFromSidebar(QStringLiteral("Tasks"));
    ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
    waitStill(window);
    TaskAddRow* row = tasks()->addRow();
    const QString title = QStringLiteral("Water the ferns ") + QString::fromLatin1(GetParam().name);
    click(row->titleEdit());
    QTest::keyClicks(row->titleEdit(), title);
    MButton* add = row->findChild<MButton*>();
    ASSERT_TRUE(add);
    const auto shown = [&] {
        int lines = 0;
        for (const TaskRow& task : tasks()->list()->rows())
            lines += task.title == title ? 1 : 0;
        return lines;
    };

    service->faults().add(service::Fault{"POST", "/api/tasks", kind, 503, "The service is busy.", 0, 1});
    const quint64 dangers = model().toasts().dangersShown();
    clickOnce(add);
    ASSERT_TRUE(spinUntil([&] { return model().toasts().dangersShown() > dangers; }, 10000))
        << "the lost add said nothing; toasts: " << toastTexts().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !PressBusy::isBusy(add); }, 10000));
    EXPECT_EQ(stored(title), 1) << "the service did not store the add";
    // Refused, what was typed stays to try again, and the list shows what the service holds.
    EXPECT_EQ(row->title(), title);
    EXPECT_TRUE(spinUntil([&] { return shown() == 1; }, 10000)) << "the list does not show the stored task";

    // Pressed again, as a user does once the failure is said.
    clickOnce(add);
    ASSERT_TRUE(spinUntil([&] { return row->title().isEmpty() && !PressBusy::isBusy(add); }, 10000))
        << "the add tried again did not go through; toasts: " << toastTexts().toStdString();
    ASSERT_TRUE(spinUntil([&] { return shown() >= 1; }, 10000)) << "the list does not show the task";
    QTest::qWait(300);
    EXPECT_EQ(stored(title), 1) << "the add tried again made a second task";
    EXPECT_EQ(shown(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lost, LostReply,
                         ::testing::Values(LostCase{"refused", service::Fault::Kind::refuseAfter},
                                           LostCase{"dropped", service::Fault::Kind::dropAfter}),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
