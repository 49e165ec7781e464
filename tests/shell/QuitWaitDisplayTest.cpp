// A Quit that waits for a save under way, in the real main window against nolvar-service held or slow: the
// window comes forward with the wait and takes no typing meanwhile, offers to quit anyway naming what would
// be lost, ends within the session's bound when the session ends, and stays only when what it waits for
// fails. What the service stored is checked at each end.

#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/FreeText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "design/TokenLabel.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "service/Faults.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"
#include "support/QuitCatcher.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const QString launchPlan = QStringLiteral("Launch plan");
// The title as it is named while its save is under way.
const QString titleName = QStringLiteral("the title of \u201CLaunch plan");

} // namespace

class QuitWaitDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        startApp();
        ASSERT_FALSE(HasFatalFailure());
        keys = window->windowHandle();
        const auto reply = await(
            API().post("/api/brain",
                       JSON::object({{"kind", "note"}, {"title", launchPlan}, {"summary", "Three lines."}})));
        ASSERT_TRUE(reply && reply->ok());
        note = (**reply)["memory"]["id"].text();
    }

    void type(const QString& text) const {
        for (const QChar letter : text)
            QTest::keyClick(keys, letter.toLatin1());
    }

    EntryPage* entryPage() const {
        EntryPage* page = shownScreen<EntryPage>();
        return page && page->model()->loaded() && page->titleText() && page->titleText()->isVisible()
                   ? page
                   : nullptr;
    }

    // The note's entry page, opened as a link does, with `typed` typed at the end of its title through the
    // window and the title not left.
    void typeIntoTitle(const QString& typed) {
        ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + note));
        EntryPage* page = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            page = entryPage();
            return page && page->titleText()->draft() == storedTitle();
        }));
        QTest::qWait(200);
        const QString before = page->titleText()->draft();
        click(page->titleText()->display());
        ASSERT_TRUE(spinUntil([&] { return page->titleText()->isEditing(); }));
        QTest::keyClick(keys, Qt::Key_End);
        type(typed);
        ASSERT_EQ(page->titleText()->draft(), before + typed);
    }
    QString storedTitle() {
        return QString::fromStdString(
            query("SELECT title FROM brain WHERE id = '" + note.toStdString() + "'"));
    }

    // The title's save waits at the service until released.
    void holdTheSave() {
        service->faults().add(
            service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::late, 500, {}, -1, 1});
    }
    bool saveHeld() const { return service->faults().held() == 1; }

    // The wait of the Quit, shown on top.
    DialogCard* waitShown() const {
        Dialog* wait = window->quitWait();
        const DialogHost* host = window->root() ? DialogHost::of(window->root()) : nullptr;
        if (!wait || !host || host->entries().isEmpty() || host->entries().last().content != wait->card())
            return nullptr;
        return wait->card()->isVisible() ? wait->card() : nullptr;
    }
    // The keys are on the wait itself, none of its buttons: typing on as it opens presses nothing.
    bool waitHoldsTheKeys() const {
        return waitShown() && QApplication::focusWidget() == DialogHost::of(window->root());
    }
    MButton* waitButton(const QString& text) const {
        DialogCard* card = waitShown();
        return card ? shownChild<MButton>(card, [&](MButton* b) { return b->text() == text; }) : nullptr;
    }
    bool said(const QString& start, bool danger) const {
        for (const auto& toast : model().toasts().items())
            if (toast.danger == danger && toast.text.startsWith(start))
                return true;
        return false;
    }

    void pressCtrlQ() { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q"))); }
    void trayQuit() {
        QMenu* tray = app->tray().menu();
        tray->popup(QPoint(200, 200));
        pick(tray, QStringLiteral("Quit Nolvar"));
    }

    QWindow* keys = nullptr;
    QString note;
};

// While Ctrl+Q waits for a title's save, the window shows the wait with the keys and takes no typing: a click
// on the title and words typed change nothing on the page, so nothing typed is lost when the app ends. After
// a few seconds it offers "Quit anyway", naming the title. Released, the save lands before the app ends; Quit
// anyway ends it at once, the title not stored; "Keep Nolvar open" calls the Quit off, and the title is
// stored with the app still there.
TEST_F(QuitWaitDisplay, TheWindowTakesNoTypingWhileAQuitWaitsAndOffersToQuitAnyway) {
    enum class End { saveLands, quitAnyway, keepOpen };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {
        {"the save lands", End::saveLands},
        {"Quit anyway", End::quitAnyway},
        {"Keep Nolvar open", End::keepOpen},
    };
    QuitCatcher catcher;
    QString atQuit;
    catcher.atQuit = [&] { atQuit = storedTitle(); };
    int turn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString typed = QStringLiteral(" Zw%1").arg(++turn);
        const QString before = storedTitle();
        typeIntoTitle(typed);
        ASSERT_FALSE(HasFatalFailure());
        holdTheSave();
        const int quits = catcher.quits;
        inEventLoop([&] {
            pressCtrlQ();
            ASSERT_TRUE(spinUntil([&] { return saveHeld() && waitShown(); }, 10000)) << "no wait shown";
            EXPECT_TRUE(spinUntil([&] { return waitHoldsTheKeys(); })) << "the wait does not hold the keys";
            // The user goes back to the title and types: the window takes none of it.
            EntryPage* page = entryPage();
            ASSERT_TRUE(page);
            QWidget* title = page->titleText()->display();
            QTest::mouseClick(title->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              title->mapTo(title->window(), title->rect().center()));
            type(QStringLiteral("lost"));
            QTest::qWait(100);
            ASSERT_TRUE(waitShown()) << "the wait went with a click or the typing";
            EXPECT_FALSE(page->titleText()->isEditing()) << "the title took a click during the wait";
            EXPECT_FALSE(page->titleText()->draft().contains(QStringLiteral("lost")))
                << page->titleText()->draft().toStdString();
            EXPECT_TRUE(said(QStringLiteral("Saving your changes before Nolvar quits"), false));

            // After a few seconds, the way to end now, saying what would be lost.
            ASSERT_TRUE(spinUntil([&] { return waitButton(QStringLiteral("Quit anyway")) != nullptr; },
                                  MainWindow::quitAnywayAfterMs + 3000))
                << "no Quit anyway";
            EXPECT_TRUE(waitShown()->descriptionLabel()->text().contains(titleName))
                << waitShown()->descriptionLabel()->text().toStdString();
            EXPECT_EQ(catcher.quits, quits);
            switch (c.end) {
            case End::saveLands:
                service->faults().release();
                break;
            case End::quitAnyway:
                click(waitButton(QStringLiteral("Quit anyway")));
                break;
            case End::keepOpen:
                click(waitButton(QStringLiteral("Keep Nolvar open")));
                break;
            }
            spinUntil([&] { return catcher.quits > quits; }, c.end == End::keepOpen ? 1000 : 10000);
        });
        if (c.end == End::keepOpen) {
            EXPECT_EQ(catcher.quits, quits) << "the app ended though the Quit was called off";
            EXPECT_FALSE(model().quitWaits());
            EXPECT_FALSE(said(QStringLiteral("Saving your changes before Nolvar quits"), false));
            EXPECT_FALSE(waitShown());
            service->faults().release();
            EXPECT_TRUE(spinUntil([&] { return storedTitle() == before + typed; }, 10000));
            continue;
        }
        ASSERT_EQ(catcher.quits, quits + 1) << "the app did not quit";
        EXPECT_EQ(atQuit, c.end == End::saveLands ? before + typed : before);
        EXPECT_FALSE(waitShown());
        // The save let go after the app ended lands; the next case starts from what is stored.
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return storedTitle() == before + typed; }, 10000));
        ASSERT_TRUE(spinUntil([&] { return !model().writes().busy(); }, 10000));
    }
}

// Ctrl+Q with the title's save under way, and the user types on through the window system once the wait is
// drawn, a Space and a Return among the keys: they press nothing, neither "Keep Nolvar open" nor anything on
// the page, and the app ends once the save lands, with the title stored as it was typed before the Quit.
TEST_F(QuitWaitDisplay, TypingOnAsTheQuitWaitsPressesNothing) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    QuitCatcher catcher;
    QString atQuit;
    catcher.atQuit = [&] { atQuit = storedTitle(); };
    const QString expected = storedTitle() + QStringLiteral(" Zk");
    typeIntoTitle(QStringLiteral(" Zk"));
    ASSERT_FALSE(HasFatalFailure());
    holdTheSave();
    inEventLoop([&] {
        ASSERT_TRUE(sendInput({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        ASSERT_TRUE(spinUntil([&] { return saveHeld() && waitShown(); }, 10000)) << "no wait shown";
        // Drawn and still, so the keys below come after it showed, as the user typing on sees it.
        ASSERT_TRUE(pointOver(waitShown()));
        EXPECT_TRUE(spinUntil([&] { return waitHoldsTheKeys(); })) << "the wait does not hold the keys";
        HandedReleases releases(keys);
        ASSERT_TRUE(sendInput({QStringLiteral("type"), QStringLiteral(" lost"), QStringLiteral("key"),
                               QStringLiteral("Return")}));
        ASSERT_TRUE(spinUntil([&] { return releases.count >= 6; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitShown()) << "typing on closed the wait";
        EXPECT_TRUE(model().quitWaits()) << "typing on called the Quit off";
        EXPECT_EQ(catcher.quits, 0);
        service->faults().release();
        spinUntil([&] { return catcher.quits > 0; }, 10000);
    });
    EXPECT_EQ(catcher.quits, 1) << "the app did not end once the save landed";
    EXPECT_EQ(atQuit, expected);
}

// The desktop session's end during a Quit of the user's that waits for a stalled save ends the app within its
// own bound; the service still has the title as it was.
TEST_F(QuitWaitDisplay, TheSessionsEndDuringAQuitsWaitKeepsItsBound) {
    QuitCatcher catcher;
    const QString before = storedTitle();
    typeIntoTitle(QStringLiteral(" Zt"));
    ASSERT_FALSE(HasFatalFailure());
    holdTheSave();
    QElapsedTimer clock;
    inEventLoop([&] {
        pressCtrlQ();
        ASSERT_TRUE(spinUntil([&] { return saveHeld() && waitShown(); }, 10000));
        clock.start();
        ::kill(::getpid(), SIGTERM);
        spinUntil([&] { return catcher.quits > 0; }, AppModel::sessionEndBoundMs + 5000);
    });
    EXPECT_EQ(catcher.quits, 1) << "the session's end waited for the user's Quit";
    EXPECT_LT(clock.elapsed(), AppModel::sessionEndBoundMs + 4000);
    EXPECT_EQ(storedTitle(), before);
    service->faults().release();
    EXPECT_TRUE(spinUntil([&] { return !model().writes().busy(); }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(catcher.quits, 1) << "the user's Quit ended the app again";
}

// The tray's Quit with the window closed and the title's save slow: the window comes forward with the wait
// (and shows it again when closed and opened), and the app ends once the title is stored. Refused, the app
// stays, the refusal naming the title and saying the app did not quit.
TEST_F(QuitWaitDisplay, TheTraysQuitWithTheWindowClosedShowsTheWait) {
    QuitCatcher catcher;
    QString atQuit;
    catcher.atQuit = [&] { atQuit = storedTitle(); };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "stored");
        const QString before = storedTitle();
        typeIntoTitle(refused ? QStringLiteral(" Zr") : QStringLiteral(" Zs"));
        ASSERT_FALSE(HasFatalFailure());
        const QString typed = before + (refused ? QStringLiteral(" Zr") : QStringLiteral(" Zs"));
        if (refused)
            service->faults().add(service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::refuse, 503,
                                                 "The service is busy. Try again in a moment.", -1, 1});
        else
            holdTheSave();
        keys->close();
        ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
        ASSERT_TRUE(spinUntil([&] { return saveHeld(); }, 10000));
        const int quits = catcher.quits;
        inEventLoop([&] {
            trayQuit();
            EXPECT_TRUE(spinUntil([&] { return window->isVisible() && waitShown(); }, 10000))
                << "the wait is not shown";
            EXPECT_EQ(catcher.quits, quits);
            if (!refused) {
                // Closed and opened again, the window still shows the wait.
                keys->close();
                EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
                app->openMain();
                EXPECT_TRUE(spinUntil([&] { return window->isVisible() && waitShown(); }, 10000))
                    << "the window opened again takes typing while the Quit waits";
            }
            service->faults().release();
            spinUntil(
                [&] { return catcher.quits > quits || said(QStringLiteral("Nolvar didn't quit"), false); },
                10000);
        });
        if (!refused) {
            EXPECT_EQ(catcher.quits, quits + 1) << "the app did not quit";
            EXPECT_EQ(atQuit, typed);
            continue;
        }
        EXPECT_EQ(catcher.quits, quits) << "the app ended with its save refused";
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(waitShown());
        EXPECT_TRUE(said(QStringLiteral("The title of \u201CLaunch plan"), true))
            << toastTexts().toStdString();
        EXPECT_TRUE(said(QStringLiteral("Nolvar didn't quit"), false)) << toastTexts().toStdString();
        EXPECT_EQ(storedTitle(), before);
    }
}

// A failure of something else said while a Quit waits (a danger toast of its own) does not keep the app: it
// ends once the save it waits for lands.
TEST_F(QuitWaitDisplay, AFailureOfSomethingElseDoesNotCancelTheQuit) {
    QuitCatcher catcher;
    QString atQuit;
    catcher.atQuit = [&] { atQuit = storedTitle(); };
    const QString expected = storedTitle() + QStringLiteral(" Zd");
    typeIntoTitle(QStringLiteral(" Zd"));
    ASSERT_FALSE(HasFatalFailure());
    holdTheSave();
    inEventLoop([&] {
        pressCtrlQ();
        ASSERT_TRUE(spinUntil([&] { return saveHeld() && waitShown(); }, 10000));
        model().toasts().present(QStringLiteral("The calendar couldn't be read."), true);
        service->faults().release();
        spinUntil([&] { return catcher.quits > 0; }, 10000);
    });
    EXPECT_EQ(catcher.quits, 1) << "a failure of something else kept the app";
    EXPECT_EQ(atQuit, expected);
    EXPECT_FALSE(said(QStringLiteral("Nolvar didn't quit"), false));
}

// A task added with Return and Quit pressed at once, the service slow: the Quit waits for the add, the task
// is stored before the app ends, and nothing says anything failed.
TEST_F(QuitWaitDisplay, ATaskAddedThenQuitAtOnceIsStored) {
    QuitCatcher catcher;
    std::string atQuit;
    const auto stored = [&] { return query("SELECT COUNT(*) FROM tasks WHERE title = 'Call the printers'"); };
    catcher.atQuit = [&] { atQuit = stored(); };
    model().setPlace(Place::tasks());
    TasksScreen* tasks = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tasks = shownScreen<TasksScreen>()) && tasks->isLoaded(); }, 10000));
    click(tasks->addRow()->titleEdit());
    type(QStringLiteral("Call the printers"));
    service->faults().add(service::Fault{"POST", "/api/tasks", service::Fault::Kind::late, 500, {}, 700, 1});
    inEventLoop([&] {
        QTest::keyClick(keys, Qt::Key_Return);
        pressCtrlQ();
        spinUntil([&] { return catcher.quits > 0; }, 10000);
    });
    EXPECT_EQ(catcher.quits, 1) << "the Quit did not end";
    EXPECT_EQ(atQuit, "1") << "the app ended before the task was stored";
    for (const auto& toast : model().toasts().items())
        EXPECT_FALSE(toast.danger) << toast.text.toStdString();
}
