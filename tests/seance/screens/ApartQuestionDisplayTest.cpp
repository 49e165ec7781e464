// A séance recorded before its account was known, in the app's real main window against the stand-in: the
// app keeps it apart when that session ends, and asks about it at the next sign-in, in a dialog worked with
// the keys and read by a screen reader.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/screens/ChatScreen.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/MButton.h"
#include "design/RailRow.h"
#include "design/TokenLabel.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/ApartQuestion.h"
#include "seance/screens/SeanceRailRow.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

namespace {

class ApartQuestionDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        // The recording is made today, as the question words it.
        clock = std::make_shared<ManualScheduler>(QDateTime::currentDateTimeUtc());
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/lexicon", standin::Reply::json(200, R"({"words":[],"corrections":[]})"));
        service.on("POST", "/api/auth/signout", standin::Reply::json(200, R"({"ok":true})"));
        audio = std::make_shared<FakeSeanceAudio>();
        engineParts.seance = quietSeance(audio, noMeeting, snapshotPath());
        engineParts.seance.scheduler = clock;
        engineParts.calendarPort = &noMeeting;
        Start start;
        start.ports = true;
        startApp(start);
    }

    void TearDown() override {
        audio->finishGate->set(true);
        StandInWindowFixture::TearDown();
    }

    QString snapshotPath() const { return dir.filePath("seance-en-cours.json"); }
    Seance& seance() const { return engines->seance(); }
    QStringList apartFiles() const { return SeanceSnapshot::apart(snapshotPath()); }

    // Signs in with the token as the app starts from it; with no profile reply, signed in before the
    // profile came.
    void signIn(bool profile) {
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        service.on("GET", "/api/me",
                   profile ? standin::Reply::json(200, shellProfile())
                           : standin::Reply::json(503, R"({"error":"Down"})"));
        ASSERT_TRUE(awaitVoid(model().boot()));
        ASSERT_EQ(model().phase(), AppModel::Phase::signedIn);
        ASSERT_EQ(model().me().has_value(), profile);
    }

    // Presses `key` where the keys are, as the window hands it on.
    static void press(Qt::Key key) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at) << "nothing has the keys";
        QTest::keyClick(at->window()->windowHandle(), key);
    }

    // The question's dialog, once it is the one the window shows.
    Dialog* shownQuestion() const {
        DialogHost* host = DialogHost::of(window->root());
        ApartQuestion* question = engines->apartQuestion();
        Dialog* dialog = question ? question->dialog() : nullptr;
        spinUntil([&] {
            dialog = question ? question->dialog() : nullptr;
            return dialog && host->topId() == dialog->id() && dialog->card()->isVisible();
        });
        return dialog && host->topId() == dialog->id() ? dialog : nullptr;
    }

    QTemporaryDir dir;
    NoMeeting noMeeting;
    std::shared_ptr<FakeSeanceAudio> audio;
};

} // namespace

// Recorded offline before any profile came, then signed out: kept apart, handed to nobody. At the next
// sign-in the app asks, with the keys on "Not now": Return there, Escape and the close button each leave it
// for the sign-in after, where it is asked again. Kept at last by Tab and Space, it is then this account's
// unsent séance, and its file is gone.
TEST_F(ApartQuestionDisplay, ARecordingMadeBeforeItsAccountWasKnownIsAskedAboutAtTheNextSignIn) {
    ASSERT_TRUE(awaitVoid(model().signOut()));
    signIn(false);
    ASSERT_TRUE(awaitVoid(seance().start(false)));
    ASSERT_TRUE(seance().state().is(C::listening));
    audio->channel("Me")->handler("the offline plan", true, 1, 3);
    seance().setNotes("Written on the train");
    ASSERT_TRUE(awaitVoid(model().signOut()));
    ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::idle) && apartFiles().size() == 1; }));
    EXPECT_TRUE(seance().isFree());

    signIn(true);
    Dialog* dialog = shownQuestion();
    ASSERT_TRUE(dialog) << "no question after the sign-in";
    EXPECT_EQ(dialog->card()->titleLabel()->text(), "Keep this recording?");
    EXPECT_EQ(dialog->card()->descriptionLabel()->text(),
              "A recording from today was made before its account was known.");
    EXPECT_TRUE(seance().isFree()) << "handed over before the user's word";

    // A screen reader hears the dialog by its title and lands on the answer that hands nothing over.
    const auto answer = [&](const QString& text) -> QWidget* {
        Dialog* shown = engines->apartQuestion()->dialog();
        for (MButton* button : shown ? shown->card()->findChildren<MButton*>() : QList<MButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    const auto keysOn = [&](const QString& text) {
        return spinUntil([&] {
            QWidget* button = answer(text);
            return button && button->hasFocus();
        });
    };
    EXPECT_TRUE(keysOn("Not now")) << FocusWalk::describe(QApplication::focusWidget()).toStdString()
                                   << " has the keys";
    FocusWalk walk;
    FocusStop stop;
    QString failure;
    ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
    EXPECT_EQ(stop.name, "Not now");
    EXPECT_EQ(stop.role, "push button");
    BusReaderThread reader;
    QString dialogName;
    const QString hostPath = QStringLiteral("/org/a11y/atspi/accessible/") +
                             QString::number(QAccessible::uniqueId(
                                 QAccessible::queryAccessibleInterface(DialogHost::of(window->root()))));
    ASSERT_TRUE(reader.ask(
        [&](AccessibilityBus& bus, const AtspiNode& app) {
            dialogName = bus.name(AtspiNode{app.service, hostPath});
        },
        failure))
        << failure.toStdString();
    EXPECT_EQ(dialogName, "Keep this recording?");
    shootBoth("seance", "apart-question");

    // Left without an answer: nothing is handed over or deleted, and it is asked again at the next sign-in.
    struct Unanswered {
        const char* how;
        std::function<void()> leave;
    };
    const Unanswered ways[] = {
        {"Return where the keys start", [] { press(Qt::Key_Return); }},
        {"Escape", [] { press(Qt::Key_Escape); }},
        {"the close button",
         [&] {
             QWidget* close = engines->apartQuestion()->dialog()->card()->closeButton();
             ASSERT_TRUE(spinUntil([&] { return readyToClick(close); }));
             QWindow* handle = close->window()->windowHandle();
             QTest::mouseClick(handle, Qt::LeftButton, {},
                               close->mapTo(close->window(), close->rect().center()));
         }},
    };
    for (const Unanswered& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_TRUE(keysOn("Not now"));
        way.leave();
        ASSERT_TRUE(spinUntil([&] { return !engines->apartQuestion()->dialog(); }));
        EXPECT_EQ(apartFiles().size(), 1);
        EXPECT_TRUE(seance().isFree());
        EXPECT_FALSE(seance().hasUnsent()) << "the recording was handed over";
        ASSERT_TRUE(awaitVoid(model().signOut()));
        signIn(true);
        dialog = shownQuestion();
        ASSERT_TRUE(dialog) << "not asked again at the next sign-in";
    }

    // Kept by a deliberate choice: this account's séance, unsent, to send or delete; the file kept apart is
    // gone.
    ASSERT_TRUE(keysOn("Not now"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(keysOn("Keep it in this account"))
        << FocusWalk::describe(QApplication::focusWidget()).toStdString() << " has the keys";
    press(Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return seance().hasUnsent(); }));
    EXPECT_EQ(seance().lines().value(0).text, "the offline plan");
    EXPECT_EQ(seance().notes(), "Written on the train");
    EXPECT_EQ(seance().owner(), "acc-1");
    EXPECT_TRUE(apartFiles().isEmpty());
    EXPECT_EQ(SeanceSnapshot::load(snapshotPath())->account, "acc-1");
    waitForNoDialog();
    EXPECT_FALSE(engines->apartQuestion()->dialog());
    // The sidebar offers it as a waiting séance does.
    auto* row = qobject_cast<SeanceRailRow*>(rail()->seanceRow());
    ASSERT_TRUE(row);
    EXPECT_TRUE(spinUntil([&] { return row->row()->trailing() == QStringLiteral("Not sent"); }));
    shootBoth("seance", "apart-question-kept");
}

// The question comes as the signed-in window is first built, before its new chat gave the ask box the keys.
// Put off by Return or by a click on "Not now", the keys land in the ask box, as they would with no
// question: what the user types next is there, and a reader hears the box.
TEST_F(ApartQuestionDisplay, PuttingTheQuestionOffLeavesTheKeysInTheAskBox) {
    ASSERT_TRUE(awaitVoid(model().signOut()));
    signIn(false);
    ASSERT_TRUE(awaitVoid(seance().start(false)));
    audio->channel("Me")->handler("the offline plan", true, 1, 3);
    ASSERT_TRUE(awaitVoid(model().signOut()));
    ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::idle) && apartFiles().size() == 1; }));

    const auto notNow = [&]() -> MButton* {
        Dialog* shown = engines->apartQuestion()->dialog();
        for (MButton* button : shown ? shown->card()->findChildren<MButton*>() : QList<MButton*>())
            if (button->text() == QStringLiteral("Not now"))
                return button;
        return nullptr;
    };
    struct Way {
        const char* how;
        std::function<void(MButton*)> putOff;
    };
    const Way ways[] = {
        {"Return", [](MButton*) { press(Qt::Key_Return); }},
        {"a click on Not now",
         [&](MButton* button) {
             ASSERT_TRUE(spinUntil([&] { return readyToClick(button); }));
             QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                               button->mapTo(button->window(), button->rect().center()));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.how);
        signIn(true);
        ASSERT_TRUE(shownQuestion()) << "no question after the sign-in";
        ASSERT_TRUE(spinUntil([&] {
            MButton* button = notNow();
            return button && button->hasFocus();
        }));
        way.putOff(notNow());
        ASSERT_TRUE(spinUntil([&] { return !engines->apartQuestion()->dialog(); }));
        waitForNoDialog();
        EXPECT_EQ(apartFiles().size(), 1);

        auto* chat = shownScreen<ChatScreen>();
        ASSERT_TRUE(chat);
        MessageField* box = chat->composer()->messageField();
        ASSERT_TRUE(spinUntil([&] { return box->hasFocus(); }))
            << FocusWalk::describe(QApplication::focusWidget()).toStdString() << " has the keys";
        QWindow* handle = window->windowHandle();
        QTest::keyClick(handle, Qt::Key_H, Qt::NoModifier);
        QTest::keyClick(handle, Qt::Key_I, Qt::NoModifier);
        EXPECT_TRUE(spinUntil([&] { return box->toPlainText() == QStringLiteral("hi"); }))
            << "the ask box reads \"" << box->toPlainText().toStdString() << "\"";
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        ASSERT_TRUE(walk.readFocus(stop, failure)) << failure.toStdString();
        EXPECT_EQ(stop.name, "Message");
        EXPECT_EQ(stop.role, "text");
        ASSERT_TRUE(awaitVoid(model().signOut()));
    }
}
