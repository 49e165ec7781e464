#include "design/DialogHost.h"
#include "design/BrandText.h"
#include "design/DayPicker.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/HeldInput.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "design/TimeField.h"
#include "design/TokenLabel.h"

#include "support/Await.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using namespace nolvar;
using nolvar::test::spinUntil;

namespace {

class DialogHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        host = new DialogHost(&window);
        screen = new QWidget(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    Dialog* declare(const QString& title, bool wide = false, QList<QWidget*> footer = {}) {
        return new Dialog(screen, title, std::nullopt, wide, new QWidget, footer);
    }

    void clickAt(QPoint at) { QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, at); }

    QWidget window;
    DialogHost* host = nullptr;
    QWidget* screen = nullptr;
};

TEST_F(DialogHostTest, foundThroughTheWindowAndHiddenWhileEmpty) {
    EXPECT_EQ(DialogHost::of(screen), host);
    EXPECT_EQ(DialogHost::of(&window), host);
    QWidget other;
    EXPECT_EQ(DialogHost::of(&other), nullptr);
    EXPECT_FALSE(host->isVisible());
    Dialog orphan(&other, QStringLiteral("Nowhere"), std::nullopt, false, new QWidget);
    orphan.present();
    EXPECT_FALSE(orphan.isPresented());
}

TEST_F(DialogHostTest, lastPresentedIsDrawnAndDismissingRevealsTheEarlier) {
    Dialog* share = declare(QStringLiteral("Share"));
    Dialog* rename = declare(QStringLiteral("Rename chat"));
    EXPECT_NE(share->id(), rename->id());
    EXPECT_EQ(share->id(), share->id().toUpper());
    EXPECT_FALSE(share->id().contains(QLatin1Char('{')));

    share->present();
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->topId(), share->id());
    rename->present();
    EXPECT_EQ(host->topId(), rename->id());
    EXPECT_TRUE(share->card()->isHidden()); // waits off screen

    rename->dismiss();
    EXPECT_EQ(host->topId(), share->id());
    EXPECT_TRUE(share->card()->isVisible());
    EXPECT_EQ(rename->card()->parent(), nullptr);

    // The same declaration again keeps its identity.
    const QString id = rename->id();
    rename->present();
    EXPECT_EQ(host->topId(), id);

    rename->dismiss();
    share->dismiss();
    EXPECT_TRUE(host->topId().isEmpty());
    EXPECT_TRUE(test::spinUntil([&] { return !host->isVisible(); }, 2000));
}

TEST_F(DialogHostTest, escapeScrimAndCloseDismissTheTopOnly) {
    Dialog* first = declare(QStringLiteral("First"));
    Dialog* second = declare(QStringLiteral("Second"));
    bool secondOpen = false;
    QObject::connect(second, &Dialog::presentedChanged, [&](bool open) { secondOpen = open; });
    first->present();
    second->present();
    EXPECT_TRUE(secondOpen);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host, Qt::Key_Escape);
    EXPECT_FALSE(secondOpen);
    EXPECT_FALSE(second->isPresented());
    EXPECT_TRUE(first->isPresented());

    // A click on the card does nothing; one on the scrim closes.
    const QRect card = host->cardRect();
    ASSERT_FALSE(card.isEmpty());
    clickAt(card.center());
    EXPECT_TRUE(first->isPresented());
    clickAt(QPoint(5, 5));
    EXPECT_FALSE(first->isPresented());

    second->present();
    second->card()->closeButton()->click();
    EXPECT_FALSE(second->isPresented());
}

TEST_F(DialogHostTest, widthsAndFooter) {
    Dialog* narrow = declare(QStringLiteral("Narrow"));
    narrow->present();
    EXPECT_EQ(host->cardRect().width(), 448);
    narrow->dismiss();
    Dialog* wide = declare(QStringLiteral("Wide"), true, {new MButton(QStringLiteral("Save"))});
    wide->present();
    EXPECT_EQ(host->cardRect().width(), 672);
    EXPECT_EQ(host->cardRect().left(), (window.width() - 672) / 2);
    window.resize(500, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->cardRect().width(), 500 - 32);
    EXPECT_NE(wide->card()->footer(), nullptr);
    EXPECT_EQ(narrow->card()->footer(), nullptr);
    EXPECT_EQ(narrow->card()->descriptionLabel(), nullptr);
    EXPECT_EQ(wide->card()->closeButton()->label(), QStringLiteral("Close"));
}

TEST_F(DialogHostTest, focusGoesToTheFirstFieldAndComesBack) {
    auto* behind = new QLineEdit(screen);
    behind->show();
    behind->setFocus();
    QCoreApplication::processEvents();
    auto* body = new QWidget;
    auto* field = new QLineEdit(body);
    Dialog form(screen, QStringLiteral("Rename"), QStringLiteral("A new name"), false, body);
    form.present();
    EXPECT_EQ(QApplication::focusWidget(), field);
    form.dismiss();
    EXPECT_EQ(QApplication::focusWidget(), behind);
}

const char* focusName(const QWidget* widget) {
    return widget ? widget->metaObject()->className() : "nothing";
}

// Sends the key as the keyboard does: to whatever has the focus.
void dialogKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// Every kind of dialog holds the keys while it is open: the focus starts on its first field (else its first
// control), Tab and Shift+Tab go round its controls and never behind the scrim, Escape closes it from any of
// them, and the focus goes back to what opened it.
TEST_F(DialogHostTest, theOpenDialogHoldsTheKeys) {
    auto* column = new QVBoxLayout(screen);
    auto* behindField = new QLineEdit;
    auto* opener = new MButton(QStringLiteral("Open"));
    auto* behindButton = new MButton(QStringLiteral("Behind"));
    column->addWidget(behindField);
    column->addWidget(opener);
    column->addWidget(behindButton);
    screen->setGeometry(window.rect());
    screen->show();

    struct Case {
        const char* name;
        // Builds the body and footer; gives the control that should have the focus at first (none: the
        // card's close button).
        std::function<QWidget*(QWidget*& body, QList<QWidget*>& footer)> make;
    };
    const Case cases[] = {
        {"a form",
         [](QWidget*& body, QList<QWidget*>& footer) -> QWidget* {
             body = new QWidget;
             auto* rows = new QVBoxLayout(body);
             auto* name = new InputField;
             rows->addWidget(name);
             rows->addWidget(new TextArea(QStringLiteral("Notes")));
             rows->addWidget(new MSwitch(QStringLiteral("Remember it")));
             footer = {new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost),
                       new MButton(QStringLiteral("Save"))};
             return name->editor();
         }},
        {"a question",
         [](QWidget*& body, QList<QWidget*>& footer) -> QWidget* {
             body = nullptr;
             footer = {new MButton(QStringLiteral("Keep it"), nullptr, ButtonVariant::ghost),
                       new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::danger)};
             return footer.first();
         }},
        {"words only",
         [](QWidget*& body, QList<QWidget*>& footer) -> QWidget* {
             body = new TokenLabel(QStringLiteral("Nothing to do here"), QFont(), Palette::text);
             footer = {};
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* body = nullptr;
        QList<QWidget*> footer;
        QWidget* first = c.make(body, footer);
        Dialog dialog(screen, QString::fromLatin1(c.name), std::nullopt, false, body, footer);
        if (!first)
            first = dialog.card()->closeButton();
        QCoreApplication::processEvents();
        const QList<QWidget*> stops = [&] {
            dialog.present();
            return host->stops();
        }();
        dialog.dismiss();
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_TRUE(stops.contains(dialog.card()->closeButton()));

        for (QWidget* start : stops) {
            opener->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(opener->hasFocus());
            dialog.present();
            EXPECT_EQ(QApplication::focusWidget(), first) << focusName(QApplication::focusWidget());
            // Round in both directions: each stop once, then back where the walk began; never behind.
            for (const bool forward : {true, false}) {
                QList<QWidget*> walked;
                for (int i = 0; i < stops.size(); ++i) {
                    dialogKey(forward ? Qt::Key_Tab : Qt::Key_Backtab,
                              forward ? Qt::NoModifier : Qt::ShiftModifier);
                    QWidget* now = QApplication::focusWidget();
                    ASSERT_TRUE(now && dialog.card()->isAncestorOf(now))
                        << (forward ? "Tab" : "Shift+Tab") << " went to " << focusName(now);
                    walked.append(now);
                }
                EXPECT_EQ(QApplication::focusWidget(), first) << (forward ? "Tab" : "Shift+Tab");
                for (QWidget* stop : stops)
                    EXPECT_TRUE(walked.contains(stop)) << focusName(stop);
            }
            // Escape closes it from wherever the focus is inside; the opener has the focus again.
            start->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(start->hasFocus());
            dialogKey(Qt::Key_Escape);
            EXPECT_FALSE(dialog.isPresented()) << "Escape on " << focusName(start);
            EXPECT_TRUE(opener->hasFocus()) << focusName(QApplication::focusWidget());
            dialog.dismiss();
        }
    }
}

// A dialog opened from another gives the focus back to the control in the first that opened it.
TEST_F(DialogHostTest, closingTheUpperDialogGivesTheFocusBackInTheLower) {
    auto* more = new MButton(QStringLiteral("More"));
    Dialog lower(screen, QStringLiteral("Share"), std::nullopt, false, nullptr,
                 {new MButton(QStringLiteral("Done"), nullptr, ButtonVariant::ghost), more});
    Dialog upper(screen, QStringLiteral("Export"), std::nullopt, false, nullptr,
                 {new MButton(QStringLiteral("Export"))});
    lower.present();
    more->setFocus(Qt::TabFocusReason);
    upper.present();
    ASSERT_TRUE(upper.card()->isAncestorOf(QApplication::focusWidget()));
    dialogKey(Qt::Key_Escape);
    EXPECT_FALSE(upper.isPresented());
    EXPECT_TRUE(lower.isPresented());
    EXPECT_TRUE(more->hasFocus()) << focusName(QApplication::focusWidget());
}

// Return in a one-line field does the dialog's main action, once; a field whose owner acts on Return keeps
// it, and a main action that cannot be done yet is not done.
TEST_F(DialogHostTest, returnInAFieldDoesTheMainAction) {
    struct Case {
        const char* name;
        bool ownAction;
        bool mainEnabled;
        int mainPresses;
        int ownPresses;
    };
    const Case cases[] = {
        {"a plain field", false, true, 1, 0},
        {"before the action can be done", false, false, 0, 0},
        {"a field that submits itself", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        auto* heard = new InputField;
        auto* meant = new InputField;
        rows->addWidget(heard);
        rows->addWidget(meant);
        auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost);
        auto* replace = new MButton(QStringLiteral("Replace"));
        rows->addWidget(cancel);
        rows->addWidget(replace);
        replace->setEnabled(c.mainEnabled);
        Dialog dialog(screen, QStringLiteral("Replace a word"), std::nullopt, false, body);
        int mainPresses = 0;
        int ownPresses = 0;
        int cancels = 0;
        QObject::connect(replace, &QAbstractButton::clicked, [&] { ++mainPresses; });
        QObject::connect(cancel, &QAbstractButton::clicked, [&] { ++cancels; });
        if (c.ownAction)
            QObject::connect(meant, &InputField::submitted, [&] { ++ownPresses; });
        dialog.present();
        heard->setText(QStringLiteral("Nolvr"));
        meant->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(meant->editor()->hasFocus());
        dialogKey(Qt::Key_Return);
        EXPECT_EQ(mainPresses, c.mainPresses);
        EXPECT_EQ(ownPresses, c.ownPresses);
        EXPECT_EQ(cancels, 0);
        EXPECT_TRUE(dialog.isPresented());
    }
}

TEST_F(DialogHostTest, destroyingADeclarationTakesItsDialogAway) {
    auto* dialog = declare(QStringLiteral("Short-lived"));
    dialog->present();
    delete dialog;
    EXPECT_TRUE(host->entries().isEmpty());
    EXPECT_TRUE(host->topId().isEmpty());
}

} // namespace

namespace {

// A form in a dialog: a title that opens reading "Lunch", notes, an all-day switch, a day, a start time and
// how often it repeats.
struct Form {
    InputField* title;
    TextArea* notes;
    MSwitch* allDay;
    DateField* day;
    TimeField* start;
    SelectField* repeat;
};

// Presses and keys as the window system brings them: to the open menu or popover, else to the window.
void windowKey(QWidget* window, Qt::Key key) {
    QWidget* popup = QApplication::activePopupWidget();
    QWindow* target = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
    QTest::keyClick(target ? target : window->windowHandle(), key);
}

void windowClick(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

} // namespace

// A click beside a dialog that holds what was typed, picked or switched since it opened keeps it (and the
// text); Escape, its close button and a footer button still close it. Controls that read as they opened
// do not hold it open, nor does a value set by the program (a load) rather than by the user.
TEST_F(DialogHostTest, aClickBesideKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        // Works the dialog's controls; whether it should stay open.
        std::function<void(const Form&)> type;
        bool kept;
    };
    QWidget* const top = &window;
    const Case cases[] = {
        {"nothing typed", [](const Form&) {}, false},
        {"a title", [](const Form& f) { QTest::keyClicks(f.title->editor(), "eon"); }, true},
        {"notes", [](const Form& f) { QTest::keyClicks(f.notes->editor(), "Bring the plan"); }, true},
        {"the title emptied",
         [](const Form& f) {
             f.title->editor()->selectAll();
             QTest::keyClick(f.title->editor(), Qt::Key_Backspace);
         },
         true},
        {"typed and taken back",
         [](const Form& f) {
             QTest::keyClicks(f.title->editor(), "x");
             QTest::keyClick(f.title->editor(), Qt::Key_Backspace);
         },
         false},
        {"an option switched", [](const Form& f) { windowClick(f.allDay); }, true},
        {"switched and back",
         [](const Form& f) {
             windowClick(f.allDay);
             windowClick(f.allDay);
         },
         false},
        {"a day picked",
         [top](const Form& f) {
             f.day->setFocus(Qt::TabFocusReason);
             windowKey(top, Qt::Key_Return);
             ASSERT_TRUE(spinUntil([&] { return f.day->isOpen(); }));
             windowKey(top, Qt::Key_Right);
             windowKey(top, Qt::Key_Return);
             ASSERT_EQ(f.day->value(), "2026-03-15");
         },
         true},
        {"a time picked",
         [](const Form& f) {
             windowClick(f.start->clockButton());
             ASSERT_TRUE(spinUntil([&] { return f.start->isOpen(); }));
             // The row after the value's, which the list opens scrolled to.
             QAbstractButton* next = nullptr;
             for (QAbstractButton* row : f.start->popover()->findChildren<QAbstractButton*>())
                 if (row->accessibleName() == "09:15")
                     next = row;
             ASSERT_TRUE(next);
             windowClick(next);
             ASSERT_EQ(f.start->value(), "09:15");
         },
         true},
        {"a repeat chosen",
         [top](const Form& f) {
             f.repeat->setFocus(Qt::TabFocusReason);
             windowKey(top, Qt::Key_Space);
             ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_TRUE(menu);
             for (int down = 0;
                  down < 3 && !(menu->activeAction() && menu->activeAction()->text() == "Every week"); ++down)
                 windowKey(top, Qt::Key_Down);
             windowKey(top, Qt::Key_Return);
             ASSERT_TRUE(spinUntil([&] { return f.repeat->value() == "weekly"; }));
         },
         true},
        {"values loaded, not worked",
         [](const Form& f) {
             f.allDay->setChecked(true);
             f.day->setValue("2026-03-20");
             f.repeat->setValue("weekly");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // How the dialog is closed once the click beside it was tried.
        const std::function<void(Dialog*)> closes[] = {
            [](Dialog*) { dialogKey(Qt::Key_Escape); },
            [](Dialog* d) { d->card()->closeButton()->click(); },
            [](Dialog* d) { d->card()->footer()->findChild<MButton*>()->click(); },
        };
        for (const auto& close : closes) {
            auto* body = new QWidget;
            auto* rows = new QVBoxLayout(body);
            Form form{
                new InputField(QStringLiteral("Title")),
                new TextArea(QStringLiteral("Notes")),
                new MSwitch(QStringLiteral("All day")),
                new DateField(QStringLiteral("2026-03-14"), QStringLiteral("Day")),
                new TimeField(QStringLiteral("09:00"), std::nullopt, std::nullopt, QStringLiteral("Starts")),
                new SelectField({{QStringLiteral("never"), QStringLiteral("Never")},
                                 {QStringLiteral("weekly"), QStringLiteral("Every week")}},
                                QStringLiteral("never"))};
            form.title->setText(QStringLiteral("Lunch"));
            form.day->setTodayProvider([] { return QStringLiteral("2026-03-13"); });
            for (QWidget* control : std::initializer_list<QWidget*>{form.title, form.notes, form.allDay,
                                                                    form.day, form.start, form.repeat})
                rows->addWidget(control);
            auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost);
            Dialog dialog(screen, QStringLiteral("New event"), std::nullopt, false, body, {cancel});
            QObject::connect(cancel, &QAbstractButton::clicked, &dialog, &Dialog::dismiss);
            dialog.present();
            c.type(form);
            ASSERT_FALSE(QApplication::activePopupWidget());
            const QString typed = form.title->text();
            clickAt(QPoint(5, 5));
            EXPECT_EQ(dialog.isPresented(), c.kept);
            EXPECT_EQ(host->holdsChanges(), c.kept);
            if (!c.kept)
                break;
            EXPECT_EQ(form.title->text(), typed);
            close(&dialog);
            EXPECT_FALSE(dialog.isPresented());
        }
    }
}

// One rule for what holds, in a dialog and out of one: a control holds while its value differs from what it
// was given or last saved. Text the app writes while the user types holds with the typing, a value its owner
// gives holds nothing, a query never holds, and a save lets go as it goes and holds again when refused.
TEST_F(DialogHostTest, aFieldHoldsWhileItsValueDiffersFromWhatItWasGivenOrSaved) {
    const auto handleField = [] {
        auto* handle = new InputField(QStringLiteral("Handle"));
        handle->setAccessibleName(QStringLiteral("Handle"));
        // Made lower case as it is typed, as a workspace's handle is.
        QObject::connect(handle->editor(), &QLineEdit::textEdited, handle, [handle](const QString& text) {
            if (text != text.toLower())
                handle->editor()->setText(text.toLower());
        });
        return handle;
    };
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    auto* query = new InputField(QStringLiteral("Search"));
    HeldInput::setKeeping(query->editor(), HeldInput::Keeping::byOwner);
    InputField* handle = handleField();
    rows->addWidget(query);
    rows->addWidget(handle);
    Dialog dialog(screen, QStringLiteral("Find"), std::nullopt, false, body);
    dialog.present();
    QTest::keyClicks(query->editor(), "plan");
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->holdsChanges()) << "a search query holds";
    QTest::keyClicks(handle->editor(), "AB");
    ASSERT_EQ(handle->text(), "ab");
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->holdsChanges()) << "the handle rewritten as it was typed let go";
    EXPECT_EQ(host->heldNames(), QStringList{QStringLiteral("Handle")});
    handle->setText(QStringLiteral("given"));
    EXPECT_TRUE(spinUntil([&] { return !host->holdsChanges(); })) << "a value its owner gave holds";
    dialog.dismiss();

    // On a screen: a save lets go of what it sends as it goes, and what it sent holds again when refused.
    // The app watches its fields from the start.
    HeldInput::shared();
    auto* form = new QWidget(screen);
    auto* column = new QVBoxLayout(form);
    InputField* field = handleField();
    column->addWidget(field);
    form->show();
    // The service answers when the test says so.
    QAction answer;
    const auto saving = [&answer](bool saved) -> QCoro::Task<bool> {
        auto answered = qCoro(&answer, &QAction::triggered);
        co_await std::move(answered);
        co_return saved;
    };
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "refused");
        QTest::keyClicks(field->editor(), "X");
        QCoreApplication::processEvents();
        ASSERT_EQ(HeldInput::shared().allHeldIn(screen), QList<QWidget*>{field->editor()});
        HeldInput::shared().savingIn(form, saving(saved));
        EXPECT_TRUE(HeldInput::shared().allHeldIn(screen).isEmpty()) << "a save on its way holds";
        answer.trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(HeldInput::shared().allHeldIn(screen).isEmpty(), saved);
    }
    delete form;
}

// A test's clicks are stamped on QTest's own clock, which the window system's stamps (milliseconds since
// boot) must never meet: the host drops a press stamped in the seconds before its card was drawn, and a long
// test on a machine booted minutes before would have its clicks dropped at random. Over the next 20000
// clicks (hours of QTest's clock), none lands within a minute of the window system's clock, and a click on
// the scrim of a card drawn just now closes it.
TEST_F(DialogHostTest, aTestsClicksAreNeverTakenForPressesBeforeTheCardWasDrawn) {
    const auto sinceBoot = quint32(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    for (int click = 0; click < 20000; ++click) {
        const auto stamp = quint32(QTest::lastMouseTimestamp) + quint32(click) * 501u;
        const auto apart = qint32(sinceBoot - stamp);
        ASSERT_TRUE(apart > 60000 || apart < -60000)
            << "click " << click << " is stamped " << apart << " ms before the window system's now";
    }

    Dialog* dialog = declare("Scrim");
    dialog->present();
    ASSERT_TRUE(spinUntil([&] { return !host->cardRect().isEmpty() && host->isVisible(); }));
    host->repaint();
    clickAt(QPoint(5, 5));
    EXPECT_FALSE(dialog->isPresented());
}