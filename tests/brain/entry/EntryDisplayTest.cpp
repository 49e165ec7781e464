// The entry page as a person uses it in the app's real main window on a real X server, against
// nolvar-service with its state in SQLite: a séance kept the way the séance screen sends it is opened from
// its app link, its summary is written while the page waits, then it is renamed, its summary, a decision
// and an action point's owner corrected, a task ticked and the tick undone, a voice named and the summary
// asked for again, a word replaced, a project set, a share link made, the entry exported to a file that is
// read back, archived and deleted after its confirmation. A note and the failure view are shown too.
// Screenshots, light and dark, land in the build folder.

#include "app/AppScreens.h"
#include "ask/views/ActionCard.h"
#include "brain/entry/EntryDialogs.h"
#include "brain/entry/EntryForms.h"
#include "brain/entry/EntryPage.h"
#include "brain/entry/PageLink.h"
#include "brain/entry/TranscriptLines.h"
#include "brain/model/EntryModel.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "brain/views/RowSurfaceFlat.h"
#include "brain/views/TranscriptToggle.h"
#include "brain/views/VoiceName.h"
#include "client/TokenStore.h"
#include "client/Track.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "design/ShareLink.h"
#include "design/ToastRow.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const char* const transcript = "Ana: Welcome to the planning séance.\n"
                               "Ben: We agree to ship the beta in May.\n"
                               "Ana: I will send the deck to the team.\n"
                               "Ben: The numbers from Nolvarr look good.\n"
                               "Ana: Ben will book the room for the launch.\n"
                               "Ben: Thanks, that is all for today.";

} // namespace

class EntryDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        device = "tests";
        ServiceWindowFixture::SetUp();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('studio', 'Studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account) VALUES ('studio', 'local')"));
        ASSERT_TRUE(
            db.exec("UPDATE accounts SET name = 'Ada Lovelace', workspace = 'studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Keeps an entry through the same request the séance screen's "Send to the Brain" and the note box send.
    QString keep(const JSON& body) {
        const auto reply = await(API().post("/api/brain", body));
        EXPECT_TRUE(reply && reply->ok());
        return reply && reply->ok() ? (**reply)["memory"]["id"].text() : QString();
    }

    EntryPage* page() const { return shownScreen<EntryPage>(); }

    // Opens the entry from its app link, as the desktop hands it to the app.
    EntryPage* openLink(const QString& id) {
        EXPECT_TRUE(app->model().openLink("tesquaar://entry?id=" + id));
        EXPECT_TRUE(spinUntil([&] { return page() && page()->model()->id() == id; }));
        EntryPage* shown = page();
        if (shown) {
            EXPECT_TRUE(spinUntil([&] { return shown->model()->loaded() || shown->model()->failed(); }));
        }
        return shown;
    }

    // Ends an edit the way a person does: the focus goes elsewhere.
    void leave(EntryPage* shown) {
        shown->column()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // A click as a hand makes it, through the window: what the press sets going (a focus change, a save, a
    // reload) runs before the button comes up. False when the widget went away under the press.
    bool handClick(QWidget* widget, QPoint at) {
        QPointer<QWidget> pressed(widget);
        QWindow* handle = widget->window()->windowHandle();
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        QTest::mousePress(handle, Qt::LeftButton, {}, inWindow);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        if (!pressed || !pressed->isVisible())
            return false;
        QTest::mouseRelease(handle, Qt::LeftButton, {}, inWindow);
        return true;
    }

    bool saved(EntryPage* shown, std::function<bool(const Memory&)> check) {
        return spinUntil([&] { return check(shown->model()->memory()); }, 10000);
    }
};

TEST_F(EntryDisplay, ASeanceFromKeepingToDeletion) {
    const QString id = keep(JSON::object({{"kind", "seance"},
                                          {"title", "Planning séance"},
                                          {"transcript", transcript},
                                          {"notes", "Bring the launch numbers."}}));
    ASSERT_FALSE(id.isEmpty());
    EntryPage* shown = openLink(id);
    ASSERT_TRUE(shown);
    EntryModel* model = shown->model();
    EXPECT_TRUE(model->pending());
    shootBoth("entry", "seance-summarizing", 500);

    // The page asks again every 4 s until the service has written the summary.
    ASSERT_TRUE(spinUntil([&] { return !model->pending() && shown->summaryText(); }, 30000));
    EXPECT_EQ(shown->sectionTitles(),
              (QStringList{"Summary", "Analysis", "Decisions", "Action points", "People", "Follow up",
                           "Notes typed during it", "Voices", "Transcript", "Also in the Brain"}));

    // Rename it.
    FreeText* title = shown->titleText();
    title->beginEditing();
    ASSERT_TRUE(title->isEditing());
    QTest::keyClick(title->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title->editor(), "Beta launch plan");
    QTest::keyClick(title->editor(), Qt::Key_Return);
    ASSERT_TRUE(saved(shown, [](const Memory& m) { return m.title == "Beta launch plan"; }));

    // Correct the summary.
    FreeText* summary = shown->summaryText();
    ASSERT_TRUE(summary);
    summary->beginEditing();
    QTest::keyClick(summary->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(summary->editor(), "We set the beta for May and split the work.");
    leave(shown);
    ASSERT_TRUE(saved(
        shown, [](const Memory& m) { return m.summary == "We set the beta for May and split the work."; }));

    // A decision and an action point's owner.
    shown->decisions()->editRow(0);
    GrowingEdit* decision = shown->decisions()->textField(0);
    ASSERT_TRUE(decision);
    QTest::keyClick(decision, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(decision, "Ship the beta in May");
    leave(shown);
    ASSERT_TRUE(
        saved(shown, [](const Memory& m) { return m.decisions == QStringList{"Ship the beta in May"}; }));
    ASSERT_GE(shown->actionPoints()->items().size(), 2);
    shown->actionPoints()->editRow(1);
    PlainLineEdit* owner = shown->actionPoints()->ownerField(1);
    ASSERT_TRUE(owner);
    owner->selectAll();
    QTest::keyClicks(owner, "Cy");
    leave(shown);
    ASSERT_TRUE(saved(
        shown, [](const Memory& m) { return m.actionItems.size() > 1 && m.actionItems[1].owner == "Cy"; }));

    // Tick the task made from the first action point, then undo it from the toast.
    ASSERT_TRUE(spinUntil([&] { return !model->tasks().isEmpty(); }));
    QAbstractButton* tick = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        if (shown->actionPoints())
            for (QAbstractButton* button : shown->actionPoints()->findChildren<QAbstractButton*>())
                if (button->accessibleName() == "Mark done" && button->isVisible())
                    tick = button;
        return tick != nullptr;
    }));
    click(tick);
    ASSERT_TRUE(spinUntil([&] { return hasToast("Ticked off: I will send the deck to the team."); }, 10000));
    EXPECT_FALSE(model->tasks().first()["done_at"].text().isEmpty());
    ToastRow* undo = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (ToastRow* row : window->findChildren<ToastRow*>())
            if (row->actionButton() && row->actionButton()->isVisible())
                undo = row;
        return undo != nullptr;
    }));
    shoot("entry", "seance-ticked-light.png", 500);
    // The toast rises into place first.
    ASSERT_TRUE(spinUntil([&] { return undo->presence() >= 1.0; }));
    click(undo->actionButton());
    ASSERT_TRUE(spinUntil([&] { return model->tasks().first()["done_at"].text().isEmpty(); }, 10000));
    // The point is drawn open again, with its tick back.
    EXPECT_TRUE(spinUntil([&] {
        for (QAbstractButton* button : shown->actionPoints()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == "Mark done" && button->isVisible())
                return true;
        return false;
    })) << "the undone point still shows as ticked";

    // Turn the loose action point into a task through its card, then undo it.
    const auto tasksOfEntry = [&] {
        const auto rows = service->database().query(
            "SELECT title FROM tasks WHERE memory_id = ? AND deleted = 0", {id.toStdString()});
        return rows ? rows->size() : 0;
    };
    const size_t tasksBefore = tasksOfEntry();
    click(shown->cardsButton());
    ASSERT_TRUE(spinUntil([&] { return !shown->followUpCards().isEmpty(); }, 10000));
    ActionCard* card = shown->followUpCards().first();
    ASSERT_TRUE(spinUntil([&] { return card->isVisible() && card->confirmButton()->isVisible(); }));
    QTest::qWait(200);
    shown->ensureWidgetVisible(card, 50, 200);
    shootBoth("entry", "seance-follow-up", 500);
    click(card->confirmButton());
    ASSERT_TRUE(spinUntil([&] { return card->state() == "done"; }, 10000));
    EXPECT_EQ(model->cards()->first().state, "done");
    EXPECT_EQ(tasksOfEntry(), tasksBefore + 1);
    shoot("entry", "seance-follow-up-done-light.png", 500);
    click(card->undoButton());
    ASSERT_TRUE(spinUntil([&] { return card->state() == "undone"; }, 10000));
    EXPECT_EQ(tasksOfEntry(), tasksBefore);

    // Name a voice, then ask for the summary again.
    ASSERT_TRUE(shown->voices());
    VoiceName* voice = shown->voices()->nameViews().first();
    click(voice->field());
    QTest::keyClicks(voice->field(), "Ana Moreau");
    QTest::keyClick(voice->field(), Qt::Key_Return);
    leave(shown);
    ASSERT_TRUE(spinUntil(
        [&] {
            return shown->voices() && shown->voices()->againButton() &&
                   shown->voices()->againButton()->isVisible();
        },
        10000));
    EXPECT_EQ(model->voices().first()["name"].text(), "Ana Moreau");
    click(shown->voices()->againButton());
    ASSERT_TRUE(spinUntil([&] { return model->pending(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !model->pending() && shown->summaryText(); }, 30000));

    // Following the quote of an action point opens the transcript and lights its line.
    EXPECT_FALSE(shown->transcriptLines()->isVisible());
    const auto quote = model->memory().quote(model->memory().actionItems.first().task);
    ASSERT_TRUE(quote);
    model->openQuote(quote->line);
    ASSERT_TRUE(
        spinUntil([&] { return shown->transcriptLines()->isVisible() && model->lit() == quote->line; }));
    EXPECT_EQ(shown->transcriptLines()->lit(), quote->line);
    // The page scrolls down to the lit line.
    EXPECT_TRUE(spinUntil([&] { return shown->verticalScrollBar()->value() > 0; }));
    shootBoth("entry", "seance-quote", 500);
    click(shown->transcriptToggle());
    ASSERT_TRUE(spinUntil([&] { return !shown->transcriptLines()->isVisible(); }));

    // Replace a mis-heard word from the More menu.
    shown->openMoreMenu();
    pick(shown->moreMenu(), "Replace a word");
    ReplaceForm* replace = shown->dialogs()->replaceForm();
    ASSERT_TRUE(spinUntil([&] { return replace->isVisible(); }));
    EXPECT_FALSE(replace->replaceButton()->isEnabled());
    click(replace->find()->editor());
    QTest::keyClicks(replace->find()->editor(), "Nolvarr");
    click(replace->by()->editor());
    QTest::keyClicks(replace->by()->editor(), "Nolvar");
    shootBoth("entry", "dialog-replace", 500);
    click(replace->replaceButton());
    ASSERT_TRUE(spinUntil([&] { return hasToast("Replaced 1 time"); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return model->dialog().isEmpty(); }));
    ASSERT_TRUE(saved(shown, [](const Memory& m) { return m.transcript.contains("from Nolvar look"); }));

    // Put it in a project.
    ProjectBlank* project = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (ProjectBlank* blank : shown->column()->findChildren<ProjectBlank*>())
            if (blank->isVisible())
                project = blank;
        return project != nullptr;
    }));
    click(project);
    ASSERT_TRUE(spinUntil([&] { return project->field() && project->field()->isVisible(); }));
    QTest::keyClicks(project->field(), "Launch");
    QTest::keyClick(project->field(), Qt::Key_Return);
    ASSERT_TRUE(saved(shown, [](const Memory& m) { return m.project == "Launch"; }));

    // Share it with a link.
    click(shown->shareButton());
    ShareForm* share = shown->dialogs()->shareForm();
    ASSERT_TRUE(spinUntil([&] { return share->isVisible(); }));
    EXPECT_EQ(share->saveButton()->text(), "Make a link");
    shootBoth("entry", "dialog-share", 500);
    click(share->saveButton());
    ASSERT_TRUE(spinUntil([&] { return hasToast("Link copied"); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return share->linkRow()->isVisible(); }, 10000));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("/s/"));
    EXPECT_EQ(share->saveButton()->text(), "Save and copy");
    // The dialog grows with the link row: "Remove the link" and "Save and copy" stay in sight.
    const auto inSight = [&](QWidget* button) {
        QWidget* card = share->parentWidget();
        while (card && !qobject_cast<QScrollArea*>(card))
            card = card->parentWidget();
        return card && button->isVisible() &&
               card->rect().contains(QRect(button->mapTo(card, QPoint()), button->size()));
    };
    ASSERT_TRUE(spinUntil([&] { return inSight(share->removeButton()) && inSight(share->saveButton()); }));
    shootBoth("entry", "dialog-share-link", 500);
    shown->dialogs()->share()->dismiss();
    ASSERT_TRUE(spinUntil([&] { return model->dialog().isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return shown->shareButton() && shown->shareButton()->text() == "Shared"; }));

    // Export it to a file and read the file back.
    shown->setNativeSaveDialog(false);
    click(shown->exportButton());
    ExportForm* exporting = shown->dialogs()->exportForm();
    ASSERT_TRUE(spinUntil([&] { return exporting->isVisible(); }));
    shootBoth("entry", "dialog-export", 500);
    click(exporting->downloadButton());
    ASSERT_TRUE(spinUntil([&] { return shown->saveDialog() && shown->saveDialog()->isVisible(); }, 10000));
    EXPECT_EQ(model->dialog(), "");
    const QString file = dir.filePath("beta.md");
    QFileDialog* save = shown->saveDialog();
    EXPECT_TRUE(save->selectedFiles().value(0).endsWith("Beta launch plan.md"));
    save->setDirectory(dir.path());
    auto* name = save->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->selectAll();
    QTest::keyClicks(name, "beta.md");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(file); }));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("# Beta launch plan"));
    EXPECT_FALSE(model->exportFile());

    // Archive it, then delete it for good after the confirmation.
    shown->openMoreMenu();
    pick(shown->moreMenu(), "Archive");
    ASSERT_TRUE(spinUntil([&] { return hasToast("Archived"); }, 10000));
    ASSERT_TRUE(saved(shown, [](const Memory& m) { return !m.archivedAt.isEmpty(); }));
    shown->verticalScrollBar()->setValue(0);
    shootBoth("entry", "seance-long", 500);
    shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum() / 2);
    shootBoth("entry", "seance-long-middle", 500);

    shown->openMoreMenu();
    pick(shown->moreMenu(), "Delete");
    Dialog* confirm = shown->dialogs()->remove();
    ASSERT_TRUE(
        spinUntil([&] { return confirm->isPresented() && confirm->card() && confirm->card()->isVisible(); }));
    shootBoth("entry", "dialog-delete", 500);
    click(shown->dialogs()->keepButton());
    ASSERT_TRUE(spinUntil([&] { return model->dialog().isEmpty(); }));
    shown->openMoreMenu();
    pick(shown->moreMenu(), "Delete");
    ASSERT_TRUE(spinUntil([&] { return shown->dialogs()->deleteButton()->isVisible(); }));
    click(shown->dialogs()->deleteButton());
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::brain(); }, 10000));
    EXPECT_TRUE(hasToast("Deleted for good"));
    const auto rows = service->database().query("SELECT id FROM brain WHERE id = ?", {id.toStdString()});
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

TEST_F(EntryDisplay, ANoteAndItsRelatedRow) {
    const QString id = keep(JSON::object({{"kind", "note"},
                                          {"title", "Ideas for the launch"},
                                          {"summary", "A short film, a live demo and a waiting list."}}));
    EntryPage* shown = openLink(id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->sectionTitles(), (QStringList{"Note", "Also in the Brain"}));
    shootBoth("entry", "note", 500);
    // Its menu starts with "Replace a word": a note is not summarised again.
    shown->openMoreMenu();
    ASSERT_TRUE(spinUntil([&] { return shown->moreMenu()->isVisible(); }));
    EXPECT_EQ(shown->moreMenu()->actions().first()->text(), "Replace a word");
    shown->moreMenu()->close();

    // A related row opens that entry.
    ASSERT_FALSE(shown->relatedRows().isEmpty());
    click(shown->relatedRows().first());
    ASSERT_TRUE(spinUntil([&] { return page() && page() != shown; }));
}

// A click anywhere on the title starts its edit with the caret where the click was: beside its line at the
// end, on a word at the click. A click on another control while the title is edited ends the edit and does
// what the control does; the follow-up cards come in where the page was scrolled to.
TEST_F(EntryDisplay, ClicksOnTheTitleAndTheFollowUps) {
    const QString id =
        keep(JSON::object({{"kind", "seance"}, {"title", "Planning"}, {"transcript", transcript}}));
    ASSERT_FALSE(id.isEmpty());
    EntryPage* shown = openLink(id);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(spinUntil([&] { return !shown->model()->pending() && shown->cardsButton(); }, 30000));
    FreeText* title = shown->titleText();
    RunLabel* display = title->display();
    ASSERT_TRUE(settled([&] { return display->isVisible() ? display->width() : 0; }));

    const QString text = title->value();
    ASSERT_EQ(text, "Planning");
    FreeText::Options heading;
    heading.heading = true;
    const QFontMetricsF metrics(FreeText::style(heading).font());
    const int middle = display->height() / 2;
    struct Case {
        const char* where;
        QPoint at;
        int caret;
    };
    // The word first: the click beside the line then finds the caret where the edit before left it.
    const Case cases[] = {
        {"inside its word", QPoint(int(metrics.horizontalAdvance(text.left(4))), middle), 4},
        {"beside its line", QPoint(display->width() - 8, middle), int(text.size())},
    };
    ASSERT_LT(display->naturalWidth(), cases[1].at.x() - 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(handClick(display, c.at));
        EXPECT_TRUE(title->isEditing()) << "the click started no edit";
        if (!title->isEditing())
            continue;
        EXPECT_TRUE(title->editor()->isVisible() && title->editor()->hasFocus());
        EXPECT_EQ(title->editor()->textCursor().position(), c.caret);
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !title->isEditing() && display->isVisible(); }));
    }
    ASSERT_TRUE(handClick(display, QPoint(4, middle)));
    ASSERT_TRUE(title->isEditing()) << "a click on the title starts no edit";
    // A reload while the title is open waits for the edit to end, which the next press does.
    const auto changed =
        await(API().patch("/api/brain/" + id, JSON::object({{"notes", "Bring the numbers."}})));
    ASSERT_TRUE(changed && changed->ok());
    QSignalSpy reloaded(shown->model(), &EntryModel::dataChanged);
    shown->model()->load();
    ASSERT_TRUE(spinUntil([&] { return !reloaded.isEmpty(); }, 10000));

    MButton* cards = shown->cardsButton();
    shown->ensureWidgetVisible(cards, 0, 200);
    const auto at = settled([&] { return shown->verticalScrollBar()->value(); });
    ASSERT_TRUE(at && *at > 0);
    const int scrolled = *at;
    ASSERT_TRUE(handClick(cards, cards->rect().center())) << "the button went away under the press";
    EXPECT_FALSE(title->isEditing());
    ASSERT_TRUE(spinUntil([&] { return !shown->followUpCards().isEmpty(); }, 10000))
        << "the press ended the edit and did nothing else";
    EXPECT_EQ(settled([&] { return shown->verticalScrollBar()->value(); }), std::optional<int>(scrolled));
    shootBoth("entry", "follow-up-cards", 500);
}

// A kept web page with a very long title: its link gives way, the toolbar stays in the window at its default
// size (nothing on the page scrolls sideways).
TEST_F(EntryDisplay, ALongPageTitleLeavesTheToolbarInTheWindow) {
    QString title = QStringLiteral("Quarterly planning notes");
    while (title.size() < 200)
        title += QStringLiteral(" and the long road to the launch");
    const QString id = keep(JSON::object({{"kind", "note"},
                                          {"title", "Kept from the web"},
                                          {"summary", "The plan for the next quarter."},
                                          {"page_url", "https://www.example.com/plans/q3"},
                                          {"page_title", title}}));
    ASSERT_FALSE(id.isEmpty());
    // The service keeps no picture with a note; the entry says it has one, so the page shows the block.
    ASSERT_TRUE(service->database().exec(
        "UPDATE brain_entries SET fields = json_set(fields, '$.picture', ?) WHERE memory_id = ?",
        {"/api/brain/" + id.toStdString() + "/picture", id.toStdString()}));
    window->resize(MainWindow::defaultSize);
    ASSERT_TRUE(spinUntil([&] { return window->size() == MainWindow::defaultSize; }));
    EntryPage* shown = openLink(id);
    ASSERT_TRUE(shown);
    auto* link = shown->column()->findChild<PageLink*>(QStringLiteral("pageLink"));
    ASSERT_TRUE(link);
    ASSERT_TRUE(spinUntil([&] { return link->isVisible() && link->width() > 0; }));
    QCoreApplication::processEvents();

    const QRect inside = window->rect();
    for (QWidget* button :
         std::initializer_list<QWidget*>{shown->shareButton(), shown->exportButton(), shown->moreButton()}) {
        ASSERT_TRUE(button);
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisible() && inside.contains(at))
            << button->accessibleName().toStdString() << " at " << at.x() << "," << at.y() << " "
            << at.width() << "x" << at.height() << " in a window " << inside.width() << " wide";
    }
    EXPECT_TRUE(link->shownTitle().endsWith(QChar(0x2026))) << link->shownTitle().toStdString();
    EXPECT_EQ(link->shownHost(), "example.com");
    shootBoth("entry", "long-page-title", 500);
}

TEST_F(EntryDisplay, AFailedLoadShowsTheWayBack) {
    EntryPage* shown = openLink("gone-entry");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->model()->failed());
    EXPECT_EQ(*shown->model()->failed(), "This entry is gone from the Brain.");
    shootBoth("entry", "failure", 500);
    click(shown->failureButton());
    ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::brain(); }));
}
