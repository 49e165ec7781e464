// Where the keys land after something done from the keyboard, in the app's real main window against
// nolvar-service: after a day picked in each form that has a day picker, after a deletion, and after an
// action point is ticked on an entry page, the focus is on a shown control that takes Tab, with its ring;
// never on nothing, on the window itself or on a hidden control.

#include "ask/composer/Composer.h"
#include "ask/composer/DayBlank.h"
#include "ask/composer/EntryComposer.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/CardFieldInput.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/screens/BrainScreen.h"
#include "brain/views/PointsEditor.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "design/DayPicker.h"
#include "design/FocusRing.h"
#include "design/ListView.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Popover.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const char* const landingSeance = "Ana: Welcome to the planning séance.\n"
                                  "Ben: We agree to ship the beta in May.\n"
                                  "Ana: I will send the deck to the team.\n"
                                  "Ben: Thanks, that is all for today.";

QString describeFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    return QString::fromLatin1(focus->metaObject()->className()) + QStringLiteral(" \"") +
           focus->accessibleName() + QStringLiteral("\"") +
           (focus->isVisible() ? QString() : QStringLiteral(" (hidden)")) +
           (qobject_cast<ListView*>(focus) ? QStringLiteral(" on row %1 of %2")
                                                 .arg(qobject_cast<ListView*>(focus)->currentRow())
                                                 .arg(qobject_cast<ListView*>(focus)->rowCount())
                                           : QString()) +
           (FocusRing::shared().target() == focus ? QStringLiteral(", ringed")
                                                  : QStringLiteral(", no ring")) +
           (FocusRing::shared().target() && FocusRing::shared().target() != focus
                ? QStringLiteral(" (the ring is on ") +
                      QString::fromLatin1(FocusRing::shared().target()->metaObject()->className()) +
                      QStringLiteral(")")
                : QString());
}

// Whether the keys are on a control a person sees, that Tab reaches, with the ring it shows for the
// keyboard: a list rings its current row, a text field shows its caret.
bool landedWithRing(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == window || focus->isWindow() || !focus->isVisible() || !focus->isEnabled() ||
        !(focus->focusPolicy() & Qt::TabFocus) || focus->window() != window)
        return false;
    if (auto* list = qobject_cast<ListView*>(focus))
        return list->ringShown();
    return !FocusRing::wantsRing(focus) || FocusRing::shared().target() == focus;
}

// Presses `key` where the keys are.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_TRUE(at) << "nothing takes the keys";
    QTest::keyClick(at, key, modifiers);
}

} // namespace

class FocusLanding : public ServiceWindowFixture {
protected:
    void SetUp() override {
        device = "tests";
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Gives `control` the keys as Tab would, a key having been pressed since the pointer was used.
    static void tabInto(QWidget* control) {
        ASSERT_TRUE(control);
        ASSERT_TRUE(spinUntil([&] { return readyToClick(control); })) << "never shown";
        QTest::keyClick(control, Qt::Key_Shift);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return control->hasFocus(); })) << describeFocus().toStdString();
    }

    // The keys land with a ring and stay there while what the action set off settles.
    void expectLanded(const std::function<bool(QWidget*)>& where = {}) {
        const auto good = [&] {
            return landedWithRing(window) && (!where || where(QApplication::focusWidget()));
        };
        EXPECT_TRUE(spinUntil(good, 10000)) << "the keys went to " << describeFocus().toStdString();
        QTest::qWait(400);
        EXPECT_TRUE(good()) << "then went to " << describeFocus().toStdString();
    }

    template <typename T> T* openPlace(const Place& place, const std::function<bool(T*)>& ready = {}) {
        goLeavingEdits(place);
        T* screen = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                screen = shownScreen<T>();
                return screen && screen->isVisible() && (!ready || ready(screen));
            },
            15000));
        return screen;
    }

    // Picks the day after (or before) the picker's from the keyboard: Return opens its month, an arrow
    // moves to the next day, Return picks it.
    static void pickByKeys(DayPicker* picker, Qt::Key move = Qt::Key_Right) {
        tabInto(picker);
        const QString before = picker->value();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return picker->isOpen() && picker->grid(); }));
        ASSERT_TRUE(spinUntil([&] { return picker->grid()->isAncestorOf(QApplication::focusWidget()); }))
            << describeFocus().toStdString();
        pressKey(move);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !picker->isOpen(); }));
        EXPECT_NE(picker->value(), before);
    }

    // A séance kept and summarised, its page open: a day, decisions and action points made tasks.
    EntryPage* summarisedSeance() {
        const QString id = openKeptSeance(landingSeance);
        if (id.isEmpty())
            return nullptr;
        EntryPage* page = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                page = shownScreen<EntryPage>();
                return page && page->model()->id() == id && !page->model()->pending() &&
                       page->actionPoints() && !page->model()->tasks().isEmpty();
            },
            30000));
        return page;
    }

    // Adds a task, a person or an event through the service, as another device would.
    void post(const QString& path, const JSON& body) {
        const auto reply = await(API().post(path, body));
        ASSERT_TRUE(reply && reply->ok()) << path.toStdString();
    }

    TasksScreen* tasksWith(const QStringList& titles) {
        for (const QString& title : titles)
            post("/api/tasks", JSON::object({{"title", title}}));
        return openPlace<TasksScreen>(Place::tasks(), [&](TasksScreen* screen) {
            return screen->isLoaded() && screen->tasks().size() >= titles.size();
        });
    }
};

// A day picked from the keyboard in each form with a day picker leaves the keys on the picker, with its
// ring, even where the form or the page is built again for the new day.
TEST_F(FocusLanding, ADayPickedFromTheKeyboardKeepsTheKeysOnThePicker) {
    struct Case {
        const char* form;
        // Opens the form and gives its picker.
        std::function<DayPicker*()> open;
        Qt::Key move = Qt::Key_Right;
    };
    const Case cases[] = {
        {"event form",
         [&]() -> DayPicker* {
             auto* screen = openPlace<CalendarScreen>(Place::calendar(), [](CalendarScreen* s) {
                 return s->model()->loaded() && s->model()->calendars().isObject();
             });
             if (!screen)
                 return nullptr;
             tabInto(screen->newButton());
             pressKey(Qt::Key_Return);
             EXPECT_TRUE(spinUntil([&] { return screen->editor() && screen->editor()->isVisible(); }));
             return screen->editor() ? screen->editor()->dayField() : nullptr;
         }},
        {"task form",
         [&]() -> DayPicker* {
             TasksScreen* screen = tasksWith({"Book the room"});
             if (!screen)
                 return nullptr;
             tabInto(screen->list());
             pressKey(Qt::Key_Return);
             EXPECT_TRUE(spinUntil([&] { return screen->editForm() && screen->editForm()->isVisible(); }));
             return screen->editForm() ? screen->editForm()->dueField() : nullptr;
         }},
        {"task add row",
         [&]() -> DayPicker* {
             TasksScreen* screen =
                 openPlace<TasksScreen>(Place::tasks(), [](TasksScreen* s) { return s->isLoaded(); });
             return screen ? screen->addRow()->duePicker() : nullptr;
         }},
        {"composer's day",
         [&]() -> DayPicker* {
             auto* screen = openPlace<BrainScreen>(Place::brain());
             if (!screen)
                 return nullptr;
             screen->showComposer(QStringLiteral("seance"));
             EXPECT_TRUE(spinUntil([&] { return screen->composer() && screen->composer()->dayField(); }));
             return screen->composer() ? screen->composer()->dayField()->picker() : nullptr;
         },
         Qt::Key_Left},
        {"chat card's day",
         [&]() -> DayPicker* {
             auto* chat = openPlace<ChatScreen>(Place::chat());
             if (!chat)
                 return nullptr;
             chat->composer()->control().setText(QStringLiteral("Add a task to call Ben"));
             chat->composer()->send();
             ActionCard* card = nullptr;
             EXPECT_TRUE(spinUntil(
                 [&] {
                     card = chat->thread() ? chat->thread()->dockedCard() : nullptr;
                     return card && card->confirmButton() && card->confirmButton()->isVisible();
                 },
                 20000));
             if (!card)
                 return nullptr;
             for (MButton* button : card->findChildren<MButton*>())
                 if (button->text() == "Review") {
                     tabInto(button);
                     pressKey(Qt::Key_Return);
                 }
             DayPicker* day = nullptr;
             EXPECT_TRUE(spinUntil([&] {
                 for (CardFieldInput* field : card->findChildren<CardFieldInput*>())
                     if (auto* picker = field->findChild<DayPicker*>(); picker && picker->isVisible())
                         day = picker;
                 return day != nullptr;
             }));
             QTest::qWait(500);
             return day;
         }},
        {"entry's day",
         [&]() -> DayPicker* {
             EntryPage* page = summarisedSeance();
             if (!page)
                 return nullptr;
             return shownChild<DayPicker>(page->column());
         },
         Qt::Key_Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        DayPicker* picker = c.open();
        ASSERT_TRUE(picker);
        const QPointer<DayPicker> picked(picker);
        pickByKeys(picker, c.move);
        // The same picker, or the one the form was built again with.
        expectLanded([&](QWidget* focus) {
            auto* landed = qobject_cast<DayPicker*>(focus);
            return landed && (landed == picked || !picked);
        });
        // Out of the form's dialog, if it has one, and back to a chat.
        DialogHost* host = DialogHost::of(window->root());
        if (host && !host->topId().isEmpty())
            pressKey(Qt::Key_Escape);
        waitForNoDialog();
        model().setPlace(Place::chat());
    }
}

// An action point ticked from the keyboard keeps the keys on its tick, built again with the section once the
// task is done, with its ring.
TEST_F(FocusLanding, AnActionPointTickedFromTheKeyboardKeepsTheKeysOnItsTick) {
    EntryPage* page = summarisedSeance();
    ASSERT_TRUE(page);
    const auto tick = [&](const QString& name) -> QAbstractButton* {
        EntryPage* shown = shownScreen<EntryPage>();
        if (!shown || !shown->actionPoints())
            return nullptr;
        for (QAbstractButton* button : shown->actionPoints()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == name && button->isVisible())
                return button;
        return nullptr;
    };
    QAbstractButton* open = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (open = tick("Mark done")) != nullptr; }));
    tabInto(open);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return hasToast("Ticked off: I will send the deck to the team."); }, 10000))
        << toastTexts().toStdString();
    expectLanded([&](QWidget* focus) { return focus == tick("Mark not done"); });

    // And back: the keys stay on the tick once more.
    waitForNoDialog();
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return hasToast("Back on the list"); }, 10000)) << toastTexts().toStdString();
    expectLanded([&](QWidget* focus) { return focus == tick("Mark done"); });
}

// A task deleted with the Delete key hands the keys to the next task in the list, or the one before when it
// was the last, with the list's ring on it; when none is left, to the add field above the list.
TEST_F(FocusLanding, ATaskDeletedFromTheKeyboardHandsTheKeysToItsNeighbour) {
    TasksScreen* screen = tasksWith({"Alpha", "Beta", "Gamma"});
    ASSERT_TRUE(screen);
    TaskListView* list = screen->list();
    const auto titles = [&] {
        QStringList shown;
        for (const TaskRow& row : list->rows())
            shown << row.title;
        return shown;
    };
    const auto currentTitle = [&] {
        const int line = list->keyboardLine();
        return line < 0 ? QStringLiteral("none") : list->rows().value(line).title;
    };
    tabInto(list);
    struct Case {
        const char* what;
        Qt::Key go;
        // The task that takes the keys, by its place among those shown before.
        int next;
    };
    // The first goes: the next takes the keys; the last goes: the one before it.
    for (const Case& c : {Case{"the first", Qt::Key_Home, 1}, Case{"the last", Qt::Key_End, -1}}) {
        SCOPED_TRACE(c.what);
        pressKey(c.go);
        const QStringList before = titles();
        const int at = int(before.indexOf(currentTitle()));
        ASSERT_GE(at, 0) << currentTitle().toStdString();
        const QString next = before.value(at + c.next);
        ASSERT_FALSE(next.isEmpty());
        pressKey(Qt::Key_Delete);
        ASSERT_TRUE(spinUntil([&] { return list->rows().size() == before.size() - 1; }, 10000));
        expectLanded([&](QWidget* focus) { return focus == list && currentTitle() == next; });
        EXPECT_EQ(currentTitle(), next);
    }
    // The last ones go: the list is empty and the keys go on to the place's next action, the add field.
    while (!list->rows().isEmpty()) {
        const qsizetype before = list->rows().size();
        pressKey(Qt::Key_Home);
        pressKey(Qt::Key_Delete);
        ASSERT_TRUE(spinUntil([&] { return list->rows().size() == before - 1; }, 10000));
    }
    expectLanded([&](QWidget* focus) { return screen->addRow()->isAncestorOf(focus); });
}

// A person or an event removed from its form, from the keyboard: the dialog closes and the keys go to the
// list the form was opened from, on the neighbour of what was removed, with the ring.
TEST_F(FocusLanding, APersonOrAnEventRemovedFromItsFormHandsTheKeysToTheList) {
    struct Case {
        const char* what;
        std::function<ListView*()> openList;
        std::function<MButton*()> remove;
    };
    PeopleScreen* people = nullptr;
    CalendarScreen* calendar = nullptr;
    const Case cases[] = {
        {"person",
         [&]() -> ListView* {
             post("/api/people", JSON::object({{"name", "Ana Ruiz"}}));
             post("/api/people", JSON::object({{"name", "Ben Ortiz"}}));
             post("/api/people", JSON::object({{"name", "Cy Lund"}}));
             people = openPlace<PeopleScreen>(Place::people(), [](PeopleScreen* s) {
                 return s->isLoaded() && s->grid()->people().size() >= 3;
             });
             return people ? people->grid() : nullptr;
         },
         [&]() -> MButton* { return people && people->form() ? people->form()->removeButton() : nullptr; }},
        {"event",
         [&]() -> ListView* {
             calendar = openPlace<CalendarScreen>(Place::calendar(), [](CalendarScreen* s) {
                 return s->model()->loaded() && s->model()->calendars().isObject() &&
                        s->list()->rowTexts().size() >= 3;
             });
             return calendar ? calendar->list() : nullptr;
         },
         [&]() -> MButton* {
             return calendar && calendar->editor() ? calendar->editor()->removeButton() : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListView* list = c.openList();
        ASSERT_TRUE(list);
        tabInto(list);
        pressKey(Qt::Key_Down);
        const int row = list->currentRow();
        ASSERT_GE(row, 0);
        const int rows = list->rowCount();
        pressKey(Qt::Key_Return);
        MButton* remove = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (remove = c.remove()) && readyToClick(remove); }));
        tabInto(remove);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return list->rowCount() < rows; }, 10000));
        expectLanded([&](QWidget* focus) { return focus == list && list->currentRow() >= 0; });
        waitForNoDialog();
    }
}

// A chat deleted from the sidebar's menu by keyboard hands the keys to the next chat of the list, or to
// "New chat" when it was the last; one deleted from the palette, to the place shown after it.
TEST_F(FocusLanding, AChatDeletedFromTheKeyboardHandsTheKeysOn) {
    for (const char* question : {"First question", "Second question", "Third question"}) {
        auto* chat = openPlace<ChatScreen>(Place::chat());
        ASSERT_TRUE(chat);
        const qsizetype before = model().recents().size();
        chat->composer()->control().setText(QString::fromLatin1(question));
        chat->composer()->send();
        ASSERT_TRUE(spinUntil([&] { return model().recents().size() > before; }, 20000));
    }
    openPlace<ChatScreen>(Place::chat());
    RecentList* recents = rail()->recentList();
    ASSERT_TRUE(spinUntil([&] { return recents->chats().size() >= 3; }));
    tabInto(recents);
    pressKey(Qt::Key_Down);
    const int row = recents->currentRow();
    ASSERT_GE(row, 0);
    // Deletes the list's current chat with its menu, from the keyboard.
    const auto deleteCurrent = [&] {
        const qsizetype chats = recents->chats().size();
        // The menu key, as the window hands it to the list.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), recents->mapToGlobal(QPoint()));
        QApplication::sendEvent(recents, &menuKey);
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu);
        QAction* remove = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Delete")
                remove = action;
        ASSERT_TRUE(remove);
        menu->setActiveAction(remove);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return recents->chats().size() < chats; }, 10000));
    };
    deleteCurrent();
    expectLanded([&](QWidget* focus) { return focus == recents && recents->currentRow() >= 0; });

    // From the palette: the chat shown goes, and the keys go to the new chat's ask box.
    const QString shown = recents->chats().first().id;
    auto* chat = openPlace<ChatScreen>(Place::chat(shown));
    ASSERT_TRUE(chat);
    tabInto(chat->composer()->messageField());
    pressKey(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return window->root()->searching(); }));
    SearchPalette* palette = window->root()->paletteLayer()->palette();
    ASSERT_TRUE(palette);
    ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
    // The arrows walk the rows from the field, the lit one first; Return runs the lit row.
    const auto deleteRow = [&] {
        const QList<SearchPalette::Item> items = palette->items();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].id == "delete")
                return int(i);
        return -1;
    };
    ASSERT_GE(deleteRow(), 0);
    for (int presses = 0; palette->lit() != deleteRow() && presses < 5; ++presses)
        pressKey(Qt::Key_Down);
    ASSERT_EQ(palette->lit(), deleteRow());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(); }, 10000));
    expectLanded();

    // The rest go from the sidebar, the new chat shown: when none is left the keys go on to "New chat".
    while (!recents->chats().isEmpty()) {
        tabInto(recents);
        pressKey(Qt::Key_Home);
        ASSERT_GE(recents->currentRow(), 0);
        deleteCurrent();
    }
    expectLanded([&](QWidget* focus) { return rail()->newChatRow() == focus; });
}
