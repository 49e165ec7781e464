// Quitting and closing the window while a dialog holds what the user typed, on a real X server: Ctrl+Q, the
// File menu's and the tray's Quit ask first with the keys on Cancel, and only the confirming button quits;
// with nothing held Quit quits at once. Closing the window hides the dialog with its text, and the window
// opens again (the tray, a second launch, a link) showing it.

#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"
#include "support/QuitCatcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class QuitDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        startApp();
    }

    // Presents a dialog with a field over the place and types `text` into it through the window.
    void typeInDialog(const QString& text) {
        auto* body = new QWidget;
        field = new InputField(QStringLiteral("Name"));
        (new QVBoxLayout(body))->addWidget(field);
        dialog = new Dialog(mainView()->placeView(), QStringLiteral("Rename"), std::nullopt, false, body);
        dialog->present();
        ASSERT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); }));
        for (const QChar letter : text)
            QTest::keyClick(window->windowHandle(), letter.toLatin1());
        ASSERT_EQ(field->text(), text);
        ASSERT_TRUE(window->holdsDialogChanges());
    }

    void pickFromMenuBar(const QString& text) {
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (menu->title() == "&File") {
                menu->popup(QPoint(200, 200));
                pick(menu, text);
            }
    }
    void pickFromTray(const QString& text) {
        QMenu* menu = app->tray().menu();
        menu->popup(QPoint(200, 200));
        pick(menu, text);
    }

    // The quit question while it shows on top.
    DialogCard* question() const {
        DialogHost* host = window->root() ? DialogHost::of(window->root()) : nullptr;
        if (!host || host->entries().isEmpty())
            return nullptr;
        auto* card = qobject_cast<DialogCard*>(host->entries().last().content);
        return card && card->isVisible() && card->titleLabel()->text() == "Quit and lose what you typed?"
                   ? card
                   : nullptr;
    }
    // Whether "Leave your edit?" shows on top.
    bool leaveAsked() const {
        DialogHost* host = window->root() ? DialogHost::of(window->root()) : nullptr;
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content)
                         : nullptr;
        return card && card->isVisible() && card->titleLabel()->text() == "Leave your edit?";
    }
    // Its button with this text.
    MButton* questionButton(const QString& text) const {
        if (!question())
            return nullptr;
        for (MButton* button : question()->findChildren<MButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    QPointer<Dialog> dialog;
    QPointer<InputField> field;
};

// Each Quit asks while a dialog holds typed text: the window shows the question over the dialog with the
// keys on Cancel, and Return on it keeps the app, the dialog and its text, with the keys back in the field.
// The confirming button quits; once nothing is held, Quit quits without asking.
TEST_F(QuitDisplay, QuitAsksWhileADialogHoldsTypedText) {
    typeInDialog(QStringLiteral("Plan"));
    QWindow* keys = window->windowHandle();
    struct Case {
        const char* what;
        std::function<void()> quit;
    };
    const Case cases[] = {
        {"Ctrl+Q", [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q"))); }},
        {"File, Quit", [&] { pickFromMenuBar(QStringLiteral("Quit Nolvar")); }},
        {"the tray's Quit", [&] { pickFromTray(QStringLiteral("Quit Nolvar")); }},
        {"the tray's Quit with the window closed",
         [&] {
             keys->close();
             ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
             pickFromTray(QStringLiteral("Quit Nolvar"));
         }},
    };
    QuitCatcher catcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inEventLoop([&] {
            c.quit();
            ASSERT_TRUE(spinUntil([&] { return questionButton(QStringLiteral("Cancel")) != nullptr; }))
                << "Quit did not ask";
            EXPECT_TRUE(window->isVisible());
            ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == questionButton("Cancel"); }))
                << "the keys are not on Cancel";
            QTest::keyClick(keys, Qt::Key_Return);
            ASSERT_TRUE(spinUntil([&] { return !question(); }));
        });
        EXPECT_EQ(catcher.quits, 0);
        ASSERT_TRUE(dialog && dialog->isPresented());
        EXPECT_EQ(field->text(), "Plan");
        EXPECT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); })) << "the field lost the keys";
    }

    inEventLoop([&] {
        QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q")));
        ASSERT_TRUE(spinUntil([&] { return questionButton(QStringLiteral("Quit")) != nullptr; }));
        click(questionButton(QStringLiteral("Quit")));
        spinUntil([&] { return catcher.quits > 0; });
    });
    EXPECT_EQ(catcher.quits, 1) << "the confirming button did not quit";

    // Nothing held: each Quit quits at once.
    dialog->dismiss();
    ASSERT_FALSE(window->holdsDialogChanges());
    const std::function<void()> quits[] = {
        [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q"))); },
        [&] { pickFromTray(QStringLiteral("Quit Nolvar")); },
    };
    for (const auto& quit : quits) {
        const int before = catcher.quits;
        inEventLoop([&] {
            quit();
            spinUntil([&] { return catcher.quits > before; });
        });
        EXPECT_EQ(catcher.quits, before + 1);
        EXPECT_FALSE(question());
    }
}

// Closing the window while a dialog holds typed text hides the dialog with it: the tray's Open, a second
// launch and a link bring the window back with the dialog, its text and the keys in it; the link waits, and
// asks "Leave your edit?" over the dialog.
// With nothing held, closing drops the content as before.
TEST_F(QuitDisplay, ClosingTheWindowKeepsADialogHoldingTypedText) {
    typeInDialog(QStringLiteral("Plan"));
    const Place place = model().place();
    RootView* root = window->root();
    QWindow* handle = window->windowHandle();
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"the tray's Open", [&] { pickFromTray(QStringLiteral("Open Nolvar")); }},
        {"a second launch", [&] { app->openMain(); }},
        {"a link", [&] { app->receiveLink(QStringLiteral("tesquaar://brain")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handle->close();
        ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
        QCoreApplication::processEvents();
        c.open();
        ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
        EXPECT_EQ(window->root(), root) << "the content was made anew";
        ASSERT_TRUE(dialog && dialog->isPresented()) << "the dialog went with the closed window";
        EXPECT_EQ(field->text(), "Plan");
        EXPECT_EQ(model().place(), place);
        activate();
        if (model().waitingPlace()) {
            // The link waits, and says so over the dialog.
            EXPECT_TRUE(spinUntil([&] { return leaveAsked(); })) << "nothing said the link waits";
            continue;
        }
        EXPECT_TRUE(dialog->card()->isVisible());
        EXPECT_TRUE(spinUntil([&] { return field->editor()->hasFocus(); })) << "the field lost the keys";
    }

    // Given up, the dialog lets the waiting link through, and the question goes with it; closed then, the
    // window drops its content.
    dialog->dismiss();
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::brain(); }));
    EXPECT_TRUE(spinUntil([&] { return !leaveAsked(); }));
    handle->close();
    ASSERT_TRUE(spinUntil([&] { return !window->isVisible() && !window->root(); }));
}
