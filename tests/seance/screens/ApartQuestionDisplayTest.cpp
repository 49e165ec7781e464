// A séance recorded before its account was known, in the app's real main window against the stand-in: the
// app keeps it apart when that session ends, and asks about it at the next sign-in, in a dialog worked with
// the keys and read by a screen reader. Presses the X server stamps come from xdotool.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/screens/ChatScreen.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/RailRow.h"
#include "design/TokenLabel.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/ApartQuestion.h"
#include "seance/screens/FooterButton.h"
#include "seance/screens/SeanceRailRow.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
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

    // A séance recorded before any profile came, then signed out: kept apart, asked about at the next
    // sign-in.
    void recordApart() {
        ASSERT_TRUE(awaitVoid(model().signOut()));
        signIn(false);
        ASSERT_TRUE(awaitVoid(seance().start(false)));
        audio->channel("Me")->handler("the offline plan", true, 1, 3);
        ASSERT_TRUE(awaitVoid(model().signOut()));
        ASSERT_TRUE(spinUntil([&] { return seance().state().is(C::idle) && apartFiles().size() == 1; }));
    }

    // Clicks the middle of `control` through the X server, once it holds still in view. Two answers are two
    // clicks: a click at the same spot within the double-click time of the last one would be its pair, which
    // a dialog drawn in between rightly takes for no answer.
    static void clickThroughServer(QWidget* control) {
        ASSERT_TRUE(control);
        static QElapsedTimer sinceLast;
        const int pairTime = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
        if (sinceLast.isValid()) {
            ASSERT_TRUE(spinUntil([&] { return sinceLast.elapsed() > pairTime; }));
        }
        const std::optional<QPoint> at = pointOver(control);
        ASSERT_TRUE(at) << control->accessibleName().toStdString() << " is not in view";
        ASSERT_TRUE(sendInput(clickAt(*at)));
        sinceLast.start();
    }
    static QStringList clickAt(QPoint at) {
        return {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"};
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

// A click made as the question comes, before it is drawn (the user clicking in the window while the sign-in
// goes on), was aimed at what lay there before: it is no answer. The recording is neither deleted nor put
// off, and the question still shows, whether the click landed on "Delete it" or on the scrim beside the card.
TEST_F(ApartQuestionDisplay, APressMadeAsTheQuestionCameIsNoAnswer) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool makes the presses";
    recordApart();
    signIn(true);
    ASSERT_TRUE(shownQuestion()) << "no question after the sign-in";
    DialogHost* host = DialogHost::of(window->root());
    // Where the question's delete button and the scrim beside its card stand once it shows.
    const std::optional<QPoint> onDelete = pointOver(engines->apartQuestion()->deleteButton());
    ASSERT_TRUE(onDelete);
    const QPoint beside = host->mapToGlobal(QPoint(Spacing::md, Spacing::md));
    ASSERT_EQ(QApplication::widgetAt(beside), host);
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !engines->apartQuestion()->dialog(); }));
    ASSERT_TRUE(awaitVoid(model().signOut()));

    struct Early {
        const char* what;
        QPoint at;
        // What stands there as the click is handled.
        std::function<QWidget*()> under;
    };
    const Early presses[] = {
        {"a click on Delete it", *onDelete,
         [&]() -> QWidget* { return engines->apartQuestion()->deleteButton(); }},
        {"a click beside the card", beside, [&]() -> QWidget* { return host; }},
    };
    for (const Early& early : presses) {
        SCOPED_TRACE(early.what);
        // Sent the moment the question is put in place, before it is drawn: the click waits for the app's
        // next turn, as one made while the app is busy does.
        bool armed = true;
        bool sent = false;
        QWidget* landsOn = nullptr;
        const QMetaObject::Connection hook = QObject::connect(host, &DialogHost::entriesChanged, host, [&] {
            Dialog* question = engines->apartQuestion() ? engines->apartQuestion()->dialog() : nullptr;
            if (!armed || !question || host->topId() != question->id())
                return;
            armed = false;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            landsOn = QApplication::widgetAt(early.at);
            sent = sendInput(clickAt(early.at));
        });
        HandedReleases releases(window->windowHandle());
        signIn(true);
        ASSERT_TRUE(spinUntil([&] { return !armed; })) << "no question after the sign-in";
        QObject::disconnect(hook);
        ASSERT_TRUE(sent);
        ASSERT_EQ(landsOn, early.under()) << "the click would land elsewhere";
        ASSERT_TRUE(spinUntil([&] { return releases.count > 0; }));
        // What the click set off has run by the time a call queued now runs.
        bool settled = false;
        QMetaObject::invokeMethod(
            host, [&] { settled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(spinUntil([&] { return settled; }));

        Dialog* question = engines->apartQuestion()->dialog();
        EXPECT_TRUE(question && host->topId() == question->id()) << "the question went, or is covered";
        EXPECT_EQ(apartFiles().size(), 1);
        EXPECT_TRUE(seance().isFree());
        if (question)
            question->dismiss();
        ASSERT_TRUE(spinUntil([&] { return !engines->apartQuestion()->dialog(); }));
        ASSERT_TRUE(awaitVoid(model().signOut()));
    }
}

// "Delete it" asks once more, with the keys on "Cancel": one press never erases a recording. Not confirmed
// (Cancel, Escape, Return where the keys land) the question is back and the recording kept; confirmed, the
// recording is gone and nothing more is asked.
TEST_F(ApartQuestionDisplay, DeletingTheRecordingIsAskedOnceMore) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool makes the presses";
    recordApart();
    signIn(true);
    ASSERT_TRUE(shownQuestion()) << "no question after the sign-in";
    DialogHost* host = DialogHost::of(window->root());
    const auto confirmation = [&]() -> Dialog* {
        Dialog* asked = engines->apartQuestion()->confirmation();
        return asked && host->topId() == asked->id() && asked->card()->isVisible() ? asked : nullptr;
    };
    const auto keysOn = [&](const QString& text) {
        return spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            auto* button = qobject_cast<MButton*>(focus);
            return button && button->text() == text;
        });
    };
    struct Refusal {
        const char* how;
        std::function<void()> refuse;
    };
    const Refusal refusals[] = {
        {"Cancel", [&] { clickThroughServer(footerButton(confirmation(), "Cancel")); }},
        {"Escape",
         [] {
             ASSERT_TRUE(sendInput({"key", "Escape"}));
         }},
        {"Return where the keys land",
         [] {
             ASSERT_TRUE(sendInput({"key", "Return"}));
         }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.how);
        // The pointer may already rest where "Delete it" comes back: a click before the card is drawn again
        // is no answer, so it waits for the screen to show it.
        ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(window); }));
        clickThroughServer(engines->apartQuestion()->deleteButton());
        ASSERT_TRUE(spinUntil([&] { return confirmation() != nullptr; }))
            << "not asked; " << apartFiles().size() << " recording(s) kept apart";
        EXPECT_EQ(apartFiles().size(), 1);
        EXPECT_EQ(confirmation()->card()->titleLabel()->text(), "Delete the recording?");
        EXPECT_EQ(confirmation()->card()->descriptionLabel()->text(),
                  "Nothing was sent, and everything recorded is erased now.");
        EXPECT_TRUE(keysOn("Cancel"))
            << FocusWalk::describe(QApplication::focusWidget()).toStdString() << " has the keys";
        // Seen before it is answered: a key pressed before the card was drawn is no answer.
        ASSERT_TRUE(pointOver(confirmation()->card()));
        refusal.refuse();
        ASSERT_TRUE(shownQuestion()) << "the question did not come back";
        EXPECT_EQ(apartFiles().size(), 1);
        EXPECT_TRUE(keysOn("Delete it"))
            << FocusWalk::describe(QApplication::focusWidget()).toStdString() << " has the keys";
    }

    // Return pressed twice on "Delete it", the second time before the confirmation was drawn: that press
    // was aimed at "Delete it" and does not answer the confirmation.
    bool armed = true;
    bool sent = false;
    const QMetaObject::Connection hook = QObject::connect(host, &DialogHost::entriesChanged, host, [&] {
        Dialog* asked = engines->apartQuestion()->confirmation();
        if (!armed || !asked || host->topId() != asked->id())
            return;
        armed = false;
        sent = sendInput({"key", "Return"});
    });
    HandedReleases releases(window->windowHandle());
    ASSERT_TRUE(pointOver(engines->apartQuestion()->dialog()->card()));
    ASSERT_TRUE(sendInput({"key", "Return"}));
    ASSERT_TRUE(spinUntil([&] { return releases.count >= 2; }));
    QObject::disconnect(hook);
    ASSERT_TRUE(sent);
    bool settled = false;
    QMetaObject::invokeMethod(
        host, [&] { settled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(spinUntil([&] { return settled; }));
    ASSERT_TRUE(confirmation()) << "the second Return answered it";
    EXPECT_TRUE(keysOn("Cancel"));
    shootBoth("seance", "apart-question-delete");
    clickThroughServer(footerButton(confirmation(), "Delete"));
    EXPECT_TRUE(spinUntil([&] { return apartFiles().isEmpty(); }));
    waitForNoDialog();
    EXPECT_FALSE(engines->apartQuestion()->dialog());
    EXPECT_TRUE(seance().isFree());
    EXPECT_FALSE(seance().hasUnsent());
}
