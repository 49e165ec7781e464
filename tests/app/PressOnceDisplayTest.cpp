// One press, one record, however the press is made: the tasks' add row in the real main window against
// nolvar-service told to answer slowly, pressed twice through the X server (two clicks apart, a double
// click, Return twice, Return then a click on Add), counted at the service. A busy button takes a double
// click for nothing: the keys stay where they were. An add whose reply was lost after the service stored
// it, pressed again, is stored once. Return in a field that presses its form's button is that button's
// press: the button goes busy with the keys.

#include "app/Walk.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "client/Reading.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/PressBusy.h"
#include "integrations/ConnectForm.h"
#include "integrations/ConnectorCard.h"
#include "integrations/IntegrationsTab.h"
#include "integrations/model/IntegrationsModel.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TasksScreen.h"
#include "service/Database.h"
#include "service/Faults.h"
#include "session/Writes.h"
#include "settings/SettingsScreen.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/Rail.h"
#include "support/MenuPick.h"
#include "support/Xdotool.h"
#include "workspace/DictionaryTab.h"
#include "workspace/LeavePart.h"
#include "workspace/MembersPart.h"
#include "workspace/WorkspaceTab.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>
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

// The next task typed over the first while its add is still on its way, and Return pressed on it: that
// Return is a press of its own, for new words, and adds them once the first add has landed; the first
// Return pressed again on its own words adds nothing more.
TEST_F(PressOnce, ReturnOnTheNextTaskTypedWhileTheFirstIsAddedAddsItToo) {
    openFromSidebar(QStringLiteral("Tasks"));
    ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
    waitStill(window);
    TaskAddRow* row = tasks()->addRow();
    click(row->titleEdit());
    QWindow* keys = window->windowHandle();
    const auto typeIn = [&](const QString& words) {
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        for (const QChar letter : words)
            QTest::keyClick(keys, letter.toLatin1());
    };
    const QString first = QStringLiteral("Call the printer");
    const QString next = QStringLiteral("Pay the florist");
    // The first add waits at the service until everything below is typed.
    service->faults().add(service::Fault{"POST", "/api/tasks", service::Fault::Kind::late, 500, {}, -1, 1});
    typeIn(first);
    pressReturn();
    ASSERT_TRUE(spinUntil(
        [&] { return service->faults().held() == 1 && PressBusy::isBusy(row->titleEdit()); }, 10000));
    pressReturn();
    typeIn(next);
    ASSERT_EQ(row->title(), next) << "the row took no typing while the add ran";
    pressReturn();
    QTest::qWait(200);
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return stored(next) > 0; }, 10000))
        << "the Return on the next task added nothing; the row shows \"" << row->title().toStdString()
        << "\"; toasts: " << toastTexts().toStdString();
    ASSERT_TRUE(
        spinUntil([&] { return row->title().isEmpty() && !PressBusy::isBusy(row->titleEdit()); }, 10000))
        << "the row shows \"" << row->title().toStdString() << "\"";
    QTest::qWait(600);
    EXPECT_EQ(stored(first), 1);
    EXPECT_EQ(stored(next), 1);
}

// An add the service refuses says which task was not added, and why, in its toast: the task typed stays in
// the row to try again, and the service holds none.
TEST_F(PressOnce, ARefusedAddNamesItsTaskInItsToast) {
    openFromSidebar(QStringLiteral("Tasks"));
    ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
    waitStill(window);
    TaskAddRow* row = tasks()->addRow();
    click(row->titleEdit());
    QTest::keyClicks(row->titleEdit(), QStringLiteral("Buy milk"));
    const QString why = QStringLiteral("The service is busy. Try again in a moment.");
    service->faults().add(
        service::Fault{"POST", "/api/tasks", service::Fault::Kind::refuse, 503, why.toStdString(), 0, 1});
    const quint64 dangers = model().toasts().dangersShown();
    pressReturn();
    ASSERT_TRUE(spinUntil([&] { return model().toasts().dangersShown() > dangers; }, 10000))
        << "the refusal said nothing";
    QString said;
    for (const auto& toast : model().toasts().items())
        if (toast.danger)
            said = toast.text;
    EXPECT_EQ(said, QString::fromUtf8("\u201CBuy milk\u201D wasn't added. ") + why);
    EXPECT_EQ(row->title(), QStringLiteral("Buy milk"));
    EXPECT_EQ(stored(QStringLiteral("Buy milk")), 0);
}

// A team workspace the account owns, current, for its members' dialog.
class MembersPress : public PressWindow {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto& db = service->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                    "'studio', 'team')"));
        ASSERT_TRUE(db.exec(
            "INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner')"));
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
};

// Return in a new member's address presses the dialog's Add, which goes busy and takes the keys while the
// add runs: a second Return, and then a click on Add, send nothing more. Once the add has landed the dialog
// closes with one member added.
TEST_F(MembersPress, ReturnInANewMembersAddressPressesAddOnce) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    model().setPlace(Place::settings(QStringLiteral("workspace")));
    WorkspaceTab* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* screen = shownScreen<SettingsScreen>();
            tab = screen ? qobject_cast<WorkspaceTab*>(screen->tabView()) : nullptr;
            return tab && tab->members() && tab->members()->rows().size() == 1;
        },
        10000));
    MembersPart* members = tab->members();
    MButton* open = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (open = shownChild<MButton>(members, [](MButton* b) { return b->text() == "Add someone"; }));
    }));
    click(open);
    ASSERT_TRUE(
        spinUntil([&] { return members->addDialog()->isPresented() && members->emailField()->isVisible(); }));
    waitStill(window);
    QLineEdit* address = members->emailField()->editor();
    click(address);
    QTest::keyClicks(address, QStringLiteral("ana@studio.example"));
    MButton* add = members->addButton();
    ASSERT_TRUE(add->isEnabled());

    service->faults().add(service::Fault{"POST", "/api/members", service::Fault::Kind::late, 500, {}, -1, 1});
    const int taken = service->faults().taken();
    pressReturn();
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "the add was not sent";
    EXPECT_TRUE(PressBusy::isBusy(add)) << "Add does not show the add under way";
    EXPECT_TRUE(add->hasFocus() || KeysLanding::claims(add))
        << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::qWait(100);
    pressReturn();
    QTest::qWait(150);
    clickOnce(add);
    QTest::qWait(300);
    EXPECT_EQ(address->text(), QStringLiteral("ana@studio.example")) << "the address took the keys";
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return !members->addDialog()->isPresented(); }, 10000))
        << "the dialog stayed after the add; toasts: " << toastTexts().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(service->faults().taken() - taken, 1) << "POST /api/members was sent again";
    EXPECT_EQ(query("SELECT COUNT(*) FROM accounts a JOIN members m ON m.account = a.id WHERE a.email = "
                    "'ana@studio.example'"),
              "1");
}

// Leaving the current team space moves the account to its personal space, which takes a request of its own
// after the leave's reply: the dialog's Leave stays busy until it closes, so a second click while the app
// follows the service sends no second leave (which the service, the space left, would refuse).
TEST_F(MembersPress, LeaveClickedAgainWhileTheAppFollowsLeavesOnce) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    model().setPlace(Place::settings(QStringLiteral("workspace")));
    WorkspaceTab* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* screen = shownScreen<SettingsScreen>();
            tab = screen ? qobject_cast<WorkspaceTab*>(screen->tabView()) : nullptr;
            return tab && tab->leavePart() && tab->leavePart()->leaveButton()->isVisible();
        },
        10000));
    LeavePart* part = tab->leavePart();
    waitStill(window);
    clickOnce(part->leaveButton());
    ASSERT_TRUE(spinUntil([&] { return part->dialog() && part->dialog()->isPresented(); }, 10000));
    waitStill(window);
    QPointer<MButton> confirm = part->confirmButton();

    // Each leave sent is counted as a fault taken; the switch after it is held.
    service->faults().add(
        service::Fault{"POST", "/api/workspaces/leave", service::Fault::Kind::late, 500, {}, 1, 5});
    service->faults().add(
        service::Fault{"POST", "/api/workspaces/switch", service::Fault::Kind::late, 500, {}, -1, 1});
    const int taken = service->faults().taken();
    clickOnce(confirm);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "the switch was not sent";
    ASSERT_EQ(query("SELECT COUNT(*) FROM members WHERE workspace = 'team-studio' AND account = 'local'"),
              "0");
    ASSERT_TRUE(confirm && confirm->isVisible()) << "the dialog closed before the app followed the service";
    EXPECT_TRUE(PressBusy::isBusy(confirm)) << "Leave does not show the leave under way";
    clickOnce(confirm);
    QTest::qWait(400);
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return !part || !part->dialog() || !part->dialog()->isPresented(); }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(service->faults().taken() - taken, 2) << "POST /api/workspaces/leave was sent again";
    EXPECT_FALSE(toastTexts().contains(QStringLiteral("didn't leave"))) << toastTexts().toStdString();
    service->faults().clear();
}

// Return in a field that presses its form's button (New workspace's name and handle, a new project's name,
// a Figma link): typed into, then Return, and while the service holds the write, Return again and a click
// on the button. The button is busy with the keys, and one write is sent.
struct FieldCase {
    const char* name;
    // The form, opened and typed into by FormPress::open.
    enum class Form { workspaceName, workspaceHandle, newProject, figmaLink } form;
    const char* path;
    // How many records the write made, by the name typed.
    const char* made;
};

class FormPress : public MembersPress, public ::testing::WithParamInterface<FieldCase> {
protected:
    // The form open, its field holding the keys and typed into; its button.
    void open(FieldCase::Form form, QLineEdit*& field, MButton*& button) {
        using Form = FieldCase::Form;
        if (form == Form::workspaceName || form == Form::workspaceHandle) {
            keysInto(rail()->workspaceSwitch());
            QTest::keyClick(window->windowHandle(), Qt::Key_Space);
            QMenu* menu = openedMenu();
            ASSERT_TRUE(menu);
            pick(menu, QStringLiteral("New workspace"));
            NewWorkspaceForm* made = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                made = window->root()->findChild<NewWorkspaceForm*>();
                return made && made->isVisible() && made->nameField()->editor()->hasFocus();
            }));
            waitStill(window);
            QTest::keyClicks(made->nameField()->editor(), QStringLiteral("Film club"));
            field = made->nameField()->editor();
            if (form == Form::workspaceHandle) {
                field = made->handleEditor();
                click(field);
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClicks(field, QStringLiteral("hq"));
            }
            button = made->createButton();
            return;
        }
        ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=integrations")));
        IntegrationsTab* tab = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* screen = shownScreen<SettingsScreen>();
                tab = screen ? qobject_cast<IntegrationsTab*>(screen->tabView()) : nullptr;
                return tab && tab->model()->projectsLoaded() && !tab->model()->connectors().isEmpty();
            },
            10000));
        const auto named = [&](const QString& name) {
            return shownChild<InputField>(window, [&](InputField* f) { return f->accessibleName() == name; });
        };
        InputField* input = nullptr;
        QString label;
        if (form == Form::newProject) {
            MButton* byHand = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                return (byHand = shownChild<MButton>(
                            window, [](MButton* b) { return b->text() == "Use the API instead"; }));
            }));
            click(byHand);
            ASSERT_TRUE(spinUntil([&] { return (input = named(QStringLiteral("Name"))); }));
            label = QStringLiteral("Add");
        } else {
            ConnectorCard* figma = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                return (figma = shownChild<ConnectorCard>(
                            window, [](ConnectorCard* c) { return c->connector().kind == "figma"; }));
            }));
            click(figma);
            ASSERT_TRUE(spinUntil([&] { return (input = named(QStringLiteral("Figma link"))); }));
            label = QStringLiteral("Follow");
        }
        waitStill(window);
        field = input->editor();
        click(field);
        QTest::keyClicks(field, form == Form::newProject
                                    ? QStringLiteral("Orbit")
                                    : QStringLiteral("https://www.figma.com/board/abc/Road-map"));
        ASSERT_TRUE(spinUntil([&] {
            return (button = shownChild<MButton>(window, [&](MButton* b) { return b->text() == label; }));
        }));
    }
};

TEST_P(FormPress, ReturnInTheFieldPressesItsButtonOnce) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is missing";
    const FieldCase& c = GetParam();
    QLineEdit* field = nullptr;
    MButton* button = nullptr;
    open(c.form, field, button);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(field && field->hasFocus() && button && button->isEnabled());
    const QString typed = field->text();
    // The form may go with what it made.
    const QPointer<MButton> pressed(button);

    service->faults().add(service::Fault{"POST", c.path, service::Fault::Kind::late, 500, {}, -1, 1});
    const int taken = service->faults().taken();
    pressReturn();
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "nothing was sent";
    EXPECT_TRUE(PressBusy::isBusy(button)) << "its button does not show the write under way";
    EXPECT_TRUE(button->hasFocus() || KeysLanding::claims(button))
        << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::qWait(100);
    pressReturn();
    QTest::qWait(150);
    clickOnce(button);
    QTest::qWait(300);
    EXPECT_EQ(field->text(), typed) << "the field took the keys";
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return query(c.made) == "1"; }, 10000))
        << "not made; toasts: " << toastTexts().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !pressed || !PressBusy::isBusy(pressed); }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(service->faults().taken() - taken, 1) << c.path << " was sent again";
    EXPECT_EQ(query(c.made), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormPress,
    ::testing::Values(FieldCase{"NewWorkspaceName", FieldCase::Form::workspaceName, "/api/workspaces",
                                "SELECT COUNT(*) FROM workspaces WHERE name = 'Film club'"},
                      FieldCase{"NewWorkspaceHandle", FieldCase::Form::workspaceHandle, "/api/workspaces",
                                "SELECT COUNT(*) FROM workspaces WHERE name = 'Film club'"},
                      FieldCase{"NewProject", FieldCase::Form::newProject, "/api/projects",
                                "SELECT COUNT(*) FROM agent_projects WHERE name = 'Orbit'"},
                      FieldCase{"FigmaLink", FieldCase::Form::figmaLink, "/api/connectors/figma/follows",
                                "SELECT COUNT(*) FROM design_follows WHERE name = 'Road map'"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// An add row whose Return starts a change (a task's title, a dictionary's word): the first add held at the
// service, the next words typed and Return pressed, then the user goes elsewhere by the sidebar before the
// first add lands. The next add was pressed, so no way out asks about its words, and it is made all the
// same, after the first: the service holds both once.
struct HeldCase {
    const char* name;
    enum class Row { task, word } row;
    const char* path;
    // Where the user goes meanwhile.
    const char* leaveTo;
};

class ReturnHeld : public MembersPress, public ::testing::WithParamInterface<HeldCase> {
protected:
    // The row's field, shown and holding the keys.
    void open(HeldCase::Row row, QPointer<QLineEdit>& field) {
        if (row == HeldCase::Row::task) {
            openFromSidebar(QStringLiteral("Tasks"));
            ASSERT_TRUE(spinUntil([&] { return tasks() && tasks()->isLoaded(); }, 10000));
            field = tasks()->addRow()->titleEdit();
        } else {
            ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=dictionary")));
            DictionaryTab* tab = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] {
                    auto* screen = shownScreen<SettingsScreen>();
                    tab = screen ? qobject_cast<DictionaryTab*>(screen->tabView()) : nullptr;
                    return tab && tab->isVisible() && tab->wordField()->isVisible();
                },
                10000));
            field = tab->wordField()->editor();
        }
        waitStill(window);
        click(field);
    }
    int storedAs(HeldCase::Row row, const QString& words) {
        const std::string text = words.toStdString();
        return std::stoi(query(row == HeldCase::Row::task
                                   ? "SELECT COUNT(*) FROM tasks WHERE title = '" + text + "'"
                                   : "SELECT COUNT(*) FROM space_lexicon WHERE space = 'team-studio' AND "
                                     "heard = '" +
                                         text + "'"));
    }
    // The question on top of the window; empty when none is asked.
    QString question() const {
        DialogHost* host = DialogHost::of(window->root());
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                         : nullptr;
        return card && card->isVisible() ? card->titleLabel()->text() : QString();
    }
};

TEST_P(ReturnHeld, TheNextAddPressedWhileTheFirstRunsIsMadeThoughTheUserLeaves) {
    const HeldCase& c = GetParam();
    QPointer<QLineEdit> field;
    open(c.row, field);
    if (HasFatalFailure())
        return;
    QWindow* keys = window->windowHandle();
    const auto typeIn = [&](const QString& words) {
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        for (const QChar letter : words)
            QTest::keyClick(keys, letter.toLatin1());
    };
    const bool task = c.row == HeldCase::Row::task;
    const QString first = task ? QStringLiteral("Call the printer") : QStringLiteral("Olvane");
    const QString next = task ? QStringLiteral("Pay the florist") : QStringLiteral("Lagos");
    service->faults().add(service::Fault{"POST", c.path, service::Fault::Kind::late, 500, {}, -1, 1});
    typeIn(first);
    pressReturn();
    ASSERT_TRUE(
        spinUntil([&] { return service->faults().held() == 1 && field && PressBusy::isBusy(field); }, 10000));
    typeIn(next);
    ASSERT_EQ(field->text(), next) << "the row took no typing while the add ran";
    pressReturn();
    QTest::qWait(200);
    openFromSidebar(QString::fromLatin1(c.leaveTo));
    const bool asked = spinUntil([&] { return question() == "Leave your edit?"; }, 1500);
    EXPECT_FALSE(asked) << "the words whose Return was pressed were asked about as an unsaved edit";
    if (asked) {
        MButton* leave = shownChild<MButton>(window, [](MButton* b) { return b->text() == "Leave"; });
        ASSERT_TRUE(leave);
        click(leave);
    }
    ASSERT_TRUE(spinUntil([&] { return question().isEmpty() && (!field || !field->isVisible()); }, 10000))
        << "the place was not left";
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return storedAs(c.row, next) > 0; }, 10000))
        << "the Return on \"" << next.toStdString()
        << "\" added nothing; toasts: " << toastTexts().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !model().writes().busy(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(storedAs(c.row, first), 1);
    EXPECT_EQ(storedAs(c.row, next), 1);
}

INSTANTIATE_TEST_SUITE_P(
    AddRows, ReturnHeld,
    ::testing::Values(HeldCase{"Task", HeldCase::Row::task, "/api/tasks", "People"},
                      HeldCase{"DictionaryWord", HeldCase::Row::word, "/api/lexicon", "Tasks"}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace

// Words typed into a form while its save runs are the user's next ones: People's Add someone, its Add held
// by nolvar-service, a new name typed over the one sent through the window's keys. Once the first person is
// stored the form stays with the new name, and Add adds it too; nothing typed goes with a form closed under
// the user's hands.
namespace {

class SaveInFlight : public WalkWindow {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    PersonForm* addForm() {
        PeopleScreen* screen = shownScreen<PeopleScreen>();
        PersonForm* form = screen ? screen->form() : nullptr;
        return form && form->isAdding() && form->isVisible() ? form : nullptr;
    }
    int stored(const QString& name) {
        return std::stoi(query("SELECT COUNT(*) FROM people WHERE name = '" + name.toStdString() + "'"));
    }
    // Keys through the window, as the window system hands them over.
    void typeInWindow(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    // A click through the window on the middle of `control`.
    void clickInWindow(QWidget* control) {
        QWindow* handle = window->windowHandle();
        QTest::mouseClick(handle, Qt::LeftButton, {},
                          handle->mapFromGlobal(control->mapToGlobal(control->rect().center())));
    }
};

TEST_F(SaveInFlight, ANameTypedWhileAddRunsStaysInTheFormToBeAdded) {
    openFromSidebar(QStringLiteral("People"));
    ASSERT_FALSE(HasFatalFailure());
    PeopleScreen* screen = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (screen = shownScreen<PeopleScreen>()) && screen->isLoaded(); }, 10000));
    click(screen->addButton());
    ASSERT_TRUE(spinUntil(
        [&] { return addForm() && addForm()->field(QStringLiteral("Name"))->editor()->hasFocus(); }));
    waitStill(window);
    QPointer<PersonForm> form = addForm();
    QPointer<QLineEdit> name = form->field(QStringLiteral("Name"))->editor();
    typeInWindow(QStringLiteral("Bo one"));
    ASSERT_EQ(name->text(), QStringLiteral("Bo one"));

    service->faults().add(service::Fault{"POST", "/api/people", service::Fault::Kind::late, 500, {}, -1, 1});
    clickInWindow(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "nothing was sent";
    // The user goes on in the form: a new name over the one on its way.
    clickInWindow(name);
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    typeInWindow(QStringLiteral("Bo two"));
    ASSERT_EQ(name->text(), QStringLiteral("Bo two"));
    service->faults().release();
    ASSERT_TRUE(spinUntil([&] { return stored(QStringLiteral("Bo one")) == 1; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return form && !PressBusy::isBusy(form->saveButton()); }, 10000))
        << "the form closed over \"Bo two\"";
    QTest::qWait(300);
    ASSERT_TRUE(form && form->isVisible()) << "the form closed over \"Bo two\"";
    EXPECT_EQ(name->text(), QStringLiteral("Bo two"));

    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return stored(QStringLiteral("Bo two")) == 1; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return !addForm(); }, 5000)) << "the form stays once all it holds is added";
    EXPECT_EQ(stored(QStringLiteral("Bo one")), 1);
}

// The same for every other form a dialog shows that closes on its save (a new event, an event, a task, a
// connector's fields, a new member): its save held by nolvar-service, new words typed over those sent
// through the window's keys. Once the first words are stored the form stays with the new ones and its
// button saves them too. Refused, the form stays with the new words, which hold as unsaved, and its button
// saves them, never the refused ones.
struct SaveCase {
    const char* name;
    enum class Form { newEvent, event, task, connector, member } form;
    const char* method;
    const char* path;
    // Typed before the press, and over it while the save runs.
    const char* first;
    const char* next;
    // How many records hold the words bound to its one parameter.
    const char* count;
    bool refused = false;
};

class SaveInFlightForm : public SaveInFlight, public ::testing::WithParamInterface<SaveCase> {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam().form == SaveCase::Form::member) {
            auto& db = service->database();
            ASSERT_TRUE(
                db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', "
                        "'studio', 'team')"));
            ASSERT_TRUE(db.exec(
                "INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner')"));
            ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        }
        if (GetParam().form == SaveCase::Form::task) {
            ASSERT_TRUE(service->database().exec("INSERT INTO tasks (id, workspace, title, owner) VALUES "
                                                 "('t-notes', 'personal-local', 'Draft the notes', 'Ann')"));
        }
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    int count(const QString& words) {
        const auto rows = service->database().query(GetParam().count, {words.toStdString()});
        return rows && !rows->empty() ? std::stoi(service::Database::text(rows->front()[0])) : -1;
    }
    // A click through the window at `point` of `widget`.
    void clickInWindow(QWidget* widget, QPoint point) {
        QWindow* handle = window->windowHandle();
        QTest::mouseClick(handle, Qt::LeftButton, {}, handle->mapFromGlobal(widget->mapToGlobal(point)));
    }
    using SaveInFlight::clickInWindow;
    // `words` over what `field` holds, through the window's keys.
    void typeOver(QLineEdit* field, const QString& words) {
        clickInWindow(field);
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        typeInWindow(words);
        ASSERT_EQ(field->text(), words);
    }

    // The form open; the field the words go in; its save button.
    void open(SaveCase::Form form, QPointer<QWidget>& shown, QLineEdit*& field, MButton*& button) {
        using Form = SaveCase::Form;
        if (form == Form::newEvent || form == Form::event) {
            model().setPlace(Place::calendar());
            CalendarScreen* screen = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] {
                    return (screen = shownScreen<CalendarScreen>()) && screen->model()->loaded() &&
                           !screen->list()->rowTexts().isEmpty();
                },
                10000));
            waitStill(window);
            if (form == Form::newEvent) {
                clickInWindow(screen->newButton());
            } else {
                EventList* list = screen->list();
                QRect row;
                for (int d = 0; d < int(list->days().size()) && row.isEmpty(); ++d) {
                    const JSONArray& items = list->days()[d].items;
                    for (int i = 0; i < int(items.size()); ++i)
                        if (readText(items[size_t(i)]["title"]) == "Lunch with Sam")
                            row = list->rowRect(d, i).toRect();
                }
                ASSERT_FALSE(row.isEmpty()) << "no row for Lunch with Sam";
                clickInWindow(list, row.center());
            }
            ASSERT_TRUE(spinUntil([&] { return screen->editor() && screen->editor()->isVisible(); }));
            shown = screen->editor();
            field = screen->editor()->titleField()->editor();
            button = screen->editor()->saveButton();
        } else if (form == Form::task) {
            model().setPlace(Place::tasks());
            TasksScreen* screen = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (screen = shownScreen<TasksScreen>()) && screen->isLoaded(); },
                                  10000));
            std::optional<TaskRow> row;
            ASSERT_TRUE(spinUntil(
                [&] {
                    for (const TaskRow& task : screen->tasks())
                        if (task.title == "Draft the notes")
                            row = task;
                    return row.has_value();
                },
                10000))
                << "no task \"Draft the notes\"";
            screen->edit(*row);
            ASSERT_TRUE(spinUntil([&] { return screen->editForm() && screen->editForm()->isVisible(); }));
            shown = screen->editForm();
            field = screen->editForm()->titleField()->editor();
            button = screen->editForm()->saveButton();
        } else if (form == Form::connector) {
            ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=integrations")));
            ASSERT_TRUE(spinUntil(
                [&] {
                    auto* screen = shownScreen<SettingsScreen>();
                    auto* tab = screen ? qobject_cast<IntegrationsTab*>(screen->tabView()) : nullptr;
                    return tab && tab->model()->projectsLoaded() && !tab->model()->connectors().isEmpty();
                },
                10000));
            // The tab builds its cards again as each of its loads lands.
            waitStill(window);
            QTest::qWait(300);
            QAbstractButton* connect = shownChild<QAbstractButton>(
                window, [](QAbstractButton* b) { return b->accessibleName() == "Connect Notion"; });
            ASSERT_TRUE(connect);
            clickInWindow(connect);
            ConnectForm* made = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (made = shownChild<ConnectForm>(window)); }));
            waitStill(window);
            QLineEdit* token = made->input(QStringLiteral("token"))->editor();
            clickInWindow(token);
            ASSERT_TRUE(spinUntil([&] { return token->hasFocus(); }));
            typeInWindow(QStringLiteral("secret"));
            shown = made;
            field = made->input(QStringLiteral("workspace"))->editor();
            button = made->saveButton();
        } else {
            model().setPlace(Place::settings(QStringLiteral("workspace")));
            WorkspaceTab* tab = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] {
                    auto* screen = shownScreen<SettingsScreen>();
                    tab = screen ? qobject_cast<WorkspaceTab*>(screen->tabView()) : nullptr;
                    return tab && tab->members() && tab->members()->rows().size() == 1;
                },
                10000));
            MembersPart* members = tab->members();
            MButton* add = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                return (add = shownChild<MButton>(members,
                                                  [](MButton* b) { return b->text() == "Add someone"; }));
            }));
            waitStill(window);
            clickInWindow(add);
            ASSERT_TRUE(spinUntil(
                [&] { return members->addDialog()->isPresented() && members->emailField()->isVisible(); }));
            shown = members->addDialog()->card();
            field = members->emailField()->editor();
            button = members->addButton();
        }
        waitStill(window);
    }
};

TEST_P(SaveInFlightForm, WordsTypedWhileTheSaveRunsStayInTheFormToBeSaved) {
    const SaveCase& c = GetParam();
    QPointer<QWidget> form;
    QLineEdit* field = nullptr;
    MButton* button = nullptr;
    open(c.form, form, field, button);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(form && field && button);
    const QPointer<QLineEdit> typed(field);
    const QPointer<MButton> save(button);
    typeOver(field, QString::fromUtf8(c.first));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(button->isEnabled());

    service->faults().add(service::Fault{
        c.method, c.path, c.refused ? service::Fault::Kind::refuse : service::Fault::Kind::late, 500,
        "Not now.", -1, 1});
    clickInWindow(button);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "nothing was sent";
    // The user goes on in the form: new words over those on their way.
    typeOver(field, QString::fromUtf8(c.next));
    ASSERT_FALSE(HasFatalFailure());
    service->faults().release();
    if (!c.refused) {
        ASSERT_TRUE(spinUntil([&] { return count(QString::fromUtf8(c.first)) == 1; }, 10000))
            << "the first words were not saved; toasts: " << toastTexts().toStdString();
    }
    ASSERT_TRUE(spinUntil([&] { return form && save && !PressBusy::isBusy(save); }, 10000))
        << "the form closed over \"" << c.next << "\"";
    QTest::qWait(300);
    ASSERT_TRUE(form && form->isVisible()) << "the form closed over \"" << c.next << "\"";
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->text(), QString::fromUtf8(c.next));
    // What the form holds is unsaved: a way out asks about it.
    ASSERT_TRUE(DialogHost::of(form));
    EXPECT_TRUE(DialogHost::of(form)->holdsChanges());
    if (c.refused) {
        EXPECT_EQ(count(QString::fromUtf8(c.first)), 0);
    }

    clickInWindow(save);
    ASSERT_TRUE(spinUntil([&] { return count(QString::fromUtf8(c.next)) == 1; }, 10000))
        << "the words typed meanwhile were not saved; toasts: " << toastTexts().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !form || !form->isVisible(); }, 5000))
        << "the form stays once all it holds is saved";
    if (c.refused) {
        EXPECT_EQ(count(QString::fromUtf8(c.first)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SaveInFlightForm,
    ::testing::Values(
        SaveCase{"NewEvent", SaveCase::Form::newEvent, "POST", "/api/events", "Sync one", "Sync two",
                 "SELECT COUNT(*) FROM events WHERE title = ?"},
        SaveCase{"NewEventRefused", SaveCase::Form::newEvent, "POST", "/api/events", "Sync one", "Sync two",
                 "SELECT COUNT(*) FROM events WHERE title = ?", true},
        SaveCase{"Event", SaveCase::Form::event, "PATCH", "/api/events/:id", "Lunch moved", "Lunch with Ann",
                 "SELECT COUNT(*) FROM events WHERE title = ?"},
        SaveCase{"Task", SaveCase::Form::task, "PATCH", "/api/tasks/:id", "Draft one", "Draft two",
                 "SELECT COUNT(*) FROM tasks WHERE title = ?"},
        SaveCase{"TaskRefused", SaveCase::Form::task, "PATCH", "/api/tasks/:id", "Draft one", "Draft two",
                 "SELECT COUNT(*) FROM tasks WHERE title = ?", true},
        SaveCase{"Connector", SaveCase::Form::connector, "PUT", "/api/connectors/notion", "Studio one",
                 "Studio two",
                 "SELECT COUNT(*) FROM connector_values WHERE kind = 'notion' AND key = 'workspace' AND "
                 "value = ?"},
        SaveCase{"Member", SaveCase::Form::member, "POST", "/api/members", "ana@studio.example",
                 "bo@studio.example",
                 "SELECT COUNT(*) FROM accounts a JOIN members m ON m.account = a.id WHERE a.email = ?"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
