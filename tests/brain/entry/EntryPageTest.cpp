// The entry page's blocks from the stand-in's replies, on the offscreen platform: which blocks show, in
// which order, for a reader and a writer, a note, a kept piece of the screen and a reply without an entry;
// the follow-up cards with their decisions, read from the request log.

#include "brain/entry/EntryPage.h"
#include "ask/views/ActionCard.h"
#include "brain/entry/EntryForms.h"
#include "brain/entry/PageLink.h"
#include "brain/entry/TranscriptLines.h"
#include "brain/model/EntryModel.h"
#include "brain/views/FreeText.h"
#include "brain/views/KeptPicture.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/RowSurfaceFlat.h"
#include "brain/views/SummaryBar.h"
#include "brain/views/TranscriptToggle.h"
#include "design/Appearance.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/RunLabel.h"
#include "design/ShareLink.h"
#include "design/TokenLabel.h"
#include "shell/ShellFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

bool hasToast(AppModel& app, const QString& text) {
    for (const auto& toast : app.toasts().items())
        if (toast.text == text)
            return true;
    return false;
}

} // namespace

class EntryPageTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
    }
    void TearDown() override {
        page.reset();
        ShellFixture::TearDown();
    }

    EntryPage& show(const std::string& reply) {
        service.on("GET", "/api/brain/:id", Reply::json(200, reply));
        page = std::make_unique<EntryPage>(*model, "e1", std::make_shared<ManualScheduler>());
        page->resize(900, 700);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return page->model()->loaded(); }));
        return *page;
    }

    QStringList buttonTexts() const {
        QStringList texts;
        for (MButton* button : page->column()->findChildren<MButton*>())
            if (!button->isHidden())
                texts << button->text();
        return texts;
    }
    PageLink* pageLink() const { return page->column()->findChild<PageLink*>(QStringLiteral("pageLink")); }

    std::unique_ptr<EntryPage> page;
};

TEST_F(EntryPageTest, BlocksFollowTheEntryInTheirOrder) {
    const struct {
        const char* reply;
        QStringList sections;
    } cases[] = {
        // No entry in the reply: toolbar, header, title and the summary block only.
        {R"({"can_write":true})", {}},
        // A note never shows typed notes nor voices, and titles its summary "Note".
        {R"({"memory":{"kind":"note","summary":"S","notes":"n","transcript":"t"},"voices":[{"label":"A"}]})",
         {"Note", "Transcript"}},
        // A séance whose notes are its transcript shows no notes block.
        {R"({"memory":{"summary":"S","notes":"same","transcript":"same","people":["Ana"]},
             "voices":"[{\"label\":\"Ana\",\"said\":[\"hi\"]}]"})",
         {"Summary", "People", "Follow up", "Voices", "Transcript"}},
        // A kept piece of the screen: the words read in it; kept-with rows given as the text of an array.
        {R"({"memory":{"kind":"note","picture":"/api/brain/e1/picture","picture_text":"Read"},
             "trail":"[{\"id\":\"k2\",\"title\":\"Next\"}]","related":{"id":"x"}})",
         {"Text in the picture", "Kept with it"}},
        // A pending summary hides the analysis group.
        {R"({"memory":{"summary_state":"pending","summary":"S","decisions":["D"]}})", {}},
        {R"({"memory":{"summary_state":"failed","summary":"S","decisions":["D"]},"can_write":"1"})",
         {"Summary", "Decisions"}},
    };
    for (const auto& c : cases) {
        show(c.reply);
        EXPECT_EQ(page->sectionTitles(), c.sections) << c.reply;
        EXPECT_TRUE(page->titleText()) << c.reply;
    }
    EXPECT_TRUE(buttonTexts().contains("Summarize"));
}

TEST_F(EntryPageTest, AReaderSeesNoShareNorMoreAndAWriterSeesBoth) {
    show(R"({"memory":{"title":"T"},"can_write":"yes","share":null})");
    EXPECT_TRUE(page->backButton());
    EXPECT_TRUE(page->exportButton());
    EXPECT_FALSE(page->shareButton());
    EXPECT_FALSE(page->moreButton());
    show(R"({"memory":{"title":"T"},"can_write":2.5,"share":false})");
    ASSERT_TRUE(page->shareButton());
    EXPECT_EQ(page->shareButton()->text(), "Shared");
    EXPECT_TRUE(page->moreButton());
    show(R"({"memory":{"title":"T"},"can_write":true,"share":null})");
    EXPECT_EQ(page->shareButton()->text(), "Share");
}

// The project as assistive technologies find it: for a writer a button named by it, or "Project" to add
// one; for a reader a plain badge naming it (no button), and nothing at all without one.
TEST_F(EntryPageTest, TheProjectIsAButtonOnlyForAWriter) {
    const struct {
        const char* reply;
        QStringList buttons; // named "Project…"
        QStringList badges;  // anything else named "Project…" or by the project
    } cases[] = {
        {R"({"memory":{"project":"Launch"},"can_write":true})", {"Project: Launch"}, {}},
        {R"({"memory":{},"can_write":true})", {"Project"}, {}},
        {R"({"memory":{"project":"Launch"},"can_write":false})", {}, {"Launch"}},
        {R"({"memory":{}})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        show(c.reply);
        QStringList buttons, badges;
        for (QWidget* widget : page->column()->findChildren<QWidget*>()) {
            if (widget->isHidden())
                continue;
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(widget);
            const QString name = object ? object->text(QAccessible::Name) : QString();
            if (!name.startsWith("Project") && name != "Launch")
                continue;
            (object->role() == QAccessible::Button ? buttons : badges) << name;
        }
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(badges, c.badges);
    }
}

TEST_F(EntryPageTest, OnlyWebPageLinksAndRowsWithAnIdOpen) {
    show(
        R"({"memory":{"kind":"note","picture":"/p","page_url":"tesquaar://seance?start=1","page_title":"Trap"},
             "trail":[{"title":"No id"},{"id":"k2","title":"Kept"}]})");
    EXPECT_FALSE(pageLink());
    ASSERT_EQ(page->keptRows().size(), 2);
    EXPECT_FALSE(page->keptRows()[0]->isEnabled());
    EXPECT_TRUE(page->keptRows()[1]->isEnabled());
    show(
        R"({"memory":{"kind":"note","picture":"/p","page_url":"https://www.example.com/a","page_title":"Docs"}})");
    ASSERT_TRUE(pageLink());
    pageLink()->resize(pageLink()->sizeHint());
    EXPECT_EQ(pageLink()->shownTitle(), "Docs");
    EXPECT_EQ(pageLink()->shownHost(), "example.com");
    show(R"({"memory":{"kind":"note","picture":"/p","page_url":"https://www.example.com/a"}})");
    ASSERT_TRUE(pageLink());
    pageLink()->resize(pageLink()->sizeHint());
    EXPECT_EQ(pageLink()->shownTitle(), "example.com");
    EXPECT_EQ(pageLink()->shownHost(), "");
}

// A narrow line shortens the page's title first; the host gives way only once the title has none left.
TEST(PageLink, TheTitleGivesWayBeforeTheHost) {
    PageLink link(QString(100, QLatin1Char('t')), QStringLiteral("example.com"));
    const QFontMetrics metrics(link.font());
    const int host = metrics.horizontalAdvance(QStringLiteral("example.com"));
    const int height = link.sizeHint().height();
    link.resize(link.sizeHint());
    EXPECT_EQ(link.shownTitle(), QString(100, QLatin1Char('t')));
    EXPECT_EQ(link.shownHost(), "example.com");
    link.resize(15 + 6 + 60 + 6 + host, height);
    EXPECT_TRUE(link.shownTitle().endsWith(QChar(0x2026))) << link.shownTitle().toStdString();
    EXPECT_EQ(link.shownHost(), "example.com");
    link.resize(15 + 6 + 6 + host / 2, height);
    EXPECT_EQ(link.shownTitle(), "");
    EXPECT_TRUE(link.shownHost().endsWith(QChar(0x2026))) << link.shownHost().toStdString();
    // However long the title, the link asks for no more than its icon.
    EXPECT_LE(link.minimumSizeHint().width(), 15);
}

// The page a piece was kept from opens through the app's page opener, which checks it, never straight on
// the desktop.
TEST_F(EntryPageTest, TheKeptPagesLinkOpensThroughTheAppsOpener) {
    show(
        R"({"memory":{"kind":"note","picture":"/p","page_url":"https://www.example.com/a","page_title":"Docs"}})");
    ASSERT_TRUE(pageLink());
    pageLink()->click();
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://www.example.com/a")});
}

// The share form is the chat's: a long link gives way in its middle, and its removal is tinted as one.
TEST_F(EntryPageTest, TheShareFormCutsALongLinkInItsMiddleAndTintsItsRemoval) {
    const QString link = "https://x.example/s/" + QString(300, QLatin1Char('a')) + "/end";
    show(JSON::object({{"memory", JSON::object({{"title", "T"}})},
                       {"can_write", true},
                       {"share", JSON::object({{"url", link}})}})
             .encoded()
             .toStdString());
    ShareForm form(*page->model());
    form.fill();
    form.resize(420, form.sizeHint().height());
    form.show();
    QApplication::processEvents();
    const QString shown = form.linkRow()->label()->shownText();
    EXPECT_TRUE(shown.startsWith("https://x.example/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/end")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    ASSERT_TRUE(form.removeButton()->isVisible());
    ASSERT_TRUE(form.removeButton()->tint().has_value());
    EXPECT_EQ(*form.removeButton()->tint(), Palette::danger);
    EXPECT_EQ(form.saveButton()->text(), "Save and copy");
}

// A kept-with row's words are its children: the button a reader lands on says its title and where it
// came from.
TEST_F(EntryPageTest, KeptRowsSayWhatTheyAre) {
    show(R"({"memory":{"kind":"note","picture":"/p"},
             "trail":[{"id":"k1","title":"Pricing page","page_url":"https://www.example.com/p"},
                      {"id":"k2","title":"Draft","app":"Notes"},{"id":"k3","title":"Bare"}]})");
    ASSERT_EQ(page->keptRows().size(), 3);
    QStringList names;
    for (auto* row : page->keptRows()) {
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(readable);
        names << readable->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Pricing page, example.com", "Draft, Notes", "Bare"}));
}

TEST_F(EntryPageTest, AQuoteJumpOutlastsARebuildWaitingBehindIt) {
    QStringList lines;
    for (int k = 0; k < 60; ++k)
        lines << QStringLiteral("Ana: line %1").arg(k);
    const JSON reply =
        JSON::object({{"memory", JSON::object({{"summary", "S"}, {"transcript", lines.join('\n')}})}});
    service.on("GET", "/api/brain/:id", Reply::json(200, reply.encoded().toStdString()));
    auto clock = std::make_shared<ManualScheduler>();
    page = std::make_unique<EntryPage>(*model, "e1", clock);
    page->resize(900, 400);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->model()->loaded() && page->transcriptLines(); }));
    // The lines are open and laid out, so the jump has a line to scroll to.
    page->model()->setShowTranscript(true);
    ASSERT_TRUE(spinUntil([&] {
        return page->transcriptLines()->isVisible() && !page->transcriptLines()->lineRect(50).isNull();
    }));
    // A reply already waiting when the quote lights up, as one landing during the jump would be: the entry
    // has lost its transcript, so the page it rebuilds has no lines to scroll to.
    EntryModel* entry = page->model();
    service.on("GET", "/api/brain/:id", Reply::json(200, R"({"memory":{"summary":"S"}})"));
    QMetaObject::invokeMethod(
        entry,
        [entry] {
            entry->load();
            spinUntil([entry] { return entry->memory().transcript.isEmpty(); });
        },
        Qt::QueuedConnection);
    entry->openQuote(50);
    clock->advance(EntryModel::quoteLightMs);
    EXPECT_EQ(entry->lit(), std::optional<qint64>(50));
    ASSERT_TRUE(spinUntil([&] { return entry->memory().transcript.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->transcriptLines());
    EXPECT_TRUE(page->sectionTitles().contains("Summary"));
}

// The lit line's highlight reaches 6 points beyond the page's column on either side with rounded corners,
// its text in line with the rest of the page; put out, it fades over half a second.
TEST_F(EntryPageTest, TheLitLineReachesBeyondTheColumnAndFadesWhenPutOut) {
    show(R"({"memory":{"summary":"S","transcript":"Ana: hello there\nBen: hi\nAna: bye"}})");
    page->model()->setShowTranscript(true);
    TranscriptLines* lines = page->transcriptLines();
    ASSERT_TRUE(lines);
    ASSERT_TRUE(spinUntil([&] { return lines->isVisible() && lines->width() > 100; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* section = lines->parentWidget()->parentWidget();
    TokenLabel* caption = section->findChild<TokenLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "Transcript");
    const int column = caption->mapTo(page->column(), QPoint()).x();
    EXPECT_EQ(lines->mapTo(page->column(), QPoint()).x(), column - TranscriptLines::outdent);
    EXPECT_EQ(lines->width(), caption->width() + 2 * TranscriptLines::outdent);
    EXPECT_EQ(lines->lineRect(1).left(), TranscriptLines::outdent) << "the text stays in line";

    lines->setLit(1);
    EXPECT_EQ(lines->glow(), 1);
    const auto shot = [&] { return lines->grab().toImage(); };
    const QRect lit = lines->lineRect(1);
    const QRect plain = lines->lineRect(0);
    QImage image = shot();
    const qreal ratio = image.devicePixelRatio();
    const auto at = [&](const QImage& picture, int x, int y) {
        return picture.pixelColor(QPoint(x, y) * ratio);
    };
    EXPECT_NE(at(image, 2, lit.center().y()), at(image, 2, plain.center().y())) << "lit over the inset";
    EXPECT_EQ(at(image, 0, lit.top()), at(image, 0, plain.center().y())) << "a rounded corner";

    lines->setLit(std::nullopt);
    EXPECT_EQ(lines->lit(), std::nullopt);
    EXPECT_EQ(lines->glowing(), std::optional<qint64>(1)) << "it fades rather than goes";
    EXPECT_GT(lines->glow(), 0.9);
    ASSERT_TRUE(spinUntil([&] { return !lines->glowing(); }, 3000));
    image = shot();
    EXPECT_EQ(at(image, 2, lit.center().y()), at(image, 2, plain.center().y()));
}

TEST_F(EntryPageTest, APendingSummaryShowsTheLiveBarCreepingFromTheEntrysCreation) {
    const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-6);
    show(R"({"memory":{"summary_state":"pending","created_at":")" +
         created.toString(Qt::ISODateWithMs).toStdString() + R"("}})");
    auto* bar = page->column()->findChild<SummaryBarView*>(QStringLiteral("pendingBar"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->bar().label);
    EXPECT_EQ(bar->accessibleName(), "Summarizing");
    bar->tick(created.addSecs(6));
    EXPECT_EQ(bar->bar().percent, 20);
    bar->tick(created.addSecs(12));
    EXPECT_EQ(bar->bar().percent, 40);
}

TEST_F(EntryPageTest, TheTranscriptChevronTurnsOverAFractionOfASecond) {
    show(R"({"memory":{"summary":"S","transcript":"Ana: hello\nBen: hi"}})");
    TranscriptToggle* toggle = page->transcriptToggle();
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Show the transcript");
    EXPECT_EQ(toggle->angle(), 0);
    toggle->click();
    EXPECT_TRUE(page->model()->showTranscript());
    EXPECT_EQ(toggle->accessibleName(), "Hide");
    if (!Appearance::shared().reducedMotion()) {
        EXPECT_LT(toggle->angle(), 180);
    }
    ASSERT_TRUE(spinUntil([&] { return toggle->angle() == 180; }, 2000));
    toggle->click();
    EXPECT_EQ(toggle->text(), "Show the transcript");
    ASSERT_TRUE(spinUntil([&] { return toggle->angle() == 0; }, 2000));
}

TEST_F(EntryPageTest, WordsOfAKeptPictureAreSelectableAndThePictureIsFramed) {
    show(
        R"({"memory":{"kind":"note","picture":"/p","picture_text":"Renew the lease","picture_seen":"A desk"}})");
    auto* read = page->column()->findChild<RunLabel*>(QStringLiteral("pictureText"));
    auto* seen = page->column()->findChild<RunLabel*>(QStringLiteral("seenText"));
    ASSERT_TRUE(read && seen);
    read->selectAll();
    EXPECT_EQ(read->selectedText(), "Renew the lease");
    seen->selectAll();
    EXPECT_EQ(seen->selectedText(), "A desk");
    auto* picture = page->column()->findChild<KeptPicture*>(QStringLiteral("keptPicture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frameRadius(), 14);
}

TEST_F(EntryPageTest, AFailedLoadShowsItsSentenceAndTheWayBack) {
    service.on("GET", "/api/brain/:id",
               Reply::json(404, R"({"error":"This entry is gone from the Brain."})"));
    page = std::make_unique<EntryPage>(*model, "e1", std::make_shared<ManualScheduler>());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->failureButton() != nullptr; }));
    EXPECT_EQ(page->model()->failed(), std::optional<QString>("This entry is gone from the Brain."));
    page->failureButton()->click();
    EXPECT_EQ(model->place(), Place::brain());
}

TEST_F(EntryPageTest, AReloadWaitsWhileSomethingIsTyped) {
    show(R"({"memory":{"title":"Draft","summary_state":"pending"},"can_write":true})");
    QApplication::setActiveWindow(page.get());
    FreeText* title = page->titleText();
    title->beginEditing();
    title->editor()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title->editor(); }));
    service.on("GET", "/api/brain/:id", Reply::json(200, R"({"memory":{"title":"Later"},"can_write":true})"));
    page->model()->load();
    ASSERT_TRUE(spinUntil([&] { return page->model()->memory().title == "Later"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->titleText(), title);
    EXPECT_TRUE(title->isEditing());
    // Once the editor lets go, the page follows the reply.
    page->column()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return page->titleText() != title; }));
    EXPECT_EQ(page->titleText()->value(), "Later");
}

TEST_F(EntryPageTest, APollWhileTheWindowIsInactiveKeepsTypedText) {
    show(R"({"memory":{"title":"Draft","summary_state":"pending"},"can_write":true})");
    QApplication::setActiveWindow(page.get());
    FreeText* title = page->titleText();
    title->beginEditing();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title->editor(); }));
    title->editor()->setText("Typed title");
    // The user switches to another window: the application has no focus widget any more.
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(spinUntil([] { return QApplication::focusWidget() == nullptr; }));
    service.on("GET", "/api/brain/:id", Reply::json(200, R"({"memory":{"title":"Later"},"can_write":true})"));
    page->model()->load();
    ASSERT_TRUE(spinUntil([&] { return page->model()->memory().title == "Later"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->titleText(), title);
    EXPECT_TRUE(title->isEditing());
    EXPECT_EQ(title->draft(), "Typed title");
    // Back in the window the edit goes on where it was.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title->editor(); }));
    EXPECT_EQ(page->titleText(), title);
    EXPECT_EQ(title->draft(), "Typed title");
}

TEST_F(EntryPageTest, EditsReachTheServiceWhenThePageClosesWhileTheKeychainIsSlow) {
    show(R"({"memory":{"title":"Draft","summary":"Old"},"can_write":true})");
    service.on("PATCH", "/api/brain/:id", Reply::json(200, R"({"ok":true})"));
    QApplication::setActiveWindow(page.get());
    store->readDelayMs = 200;
    // A title typed and left: its PATCH waits for the token when the page goes.
    FreeText* title = page->titleText();
    title->beginEditing();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title->editor(); }));
    title->editor()->setText("New title");
    FreeText* summary = page->summaryText();
    ASSERT_TRUE(summary);
    summary->beginEditing();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == summary->editor(); }));
    // A summary still in its editor when the user goes elsewhere (a click on a row that takes no focus).
    summary->editor()->setText("Typed summary");
    page.reset();
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/brain/:id") == 2; }));
    QStringList bodies;
    for (const auto& request : service.requests())
        if (request.method == "PATCH")
            bodies << QString::fromStdString(request.body);
    bodies.sort();
    EXPECT_EQ(bodies, QStringList({R"({"summary":"Typed summary"})", R"({"title":"New title"})"}));
}

TEST_F(EntryPageTest, AFollowUpCardDecidesOnceOutlastsAReloadAndReportsBack) {
    const std::string reply =
        R"({"memory":{"summary":"S","action_items":[{"task":"Call Ana"},{"task":"Book"}]},
                                  "can_write":true})";
    show(reply);
    service.on("GET", "/api/brain/:id/cards",
               Reply::json(200, R"({"cards":[{"id":"c/1","verb":"create_task","title":"Call Ana",
                   "fields":[{"key":"title","label":"Task","value":"Call Ana"}]},{"id":"c2","title":"Book"}]})"));
    ASSERT_TRUE(page->cardsButton());
    page->cardsButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->followUpCards().size() == 2; }));
    EXPECT_FALSE(page->cardsButton());
    ActionCard* card = page->followUpCards()[0];
    card->setValue("title", "Call Ana on Monday");

    // One decision at a time; a reload while it runs keeps the card and its answer.
    service.on("POST", "/api/ask/card", delayed(200, R"({"text":"Added","undo_id":"u/1"})", 400));
    card->confirmButton()->click();
    card->cancelButton()->click();
    service.on(
        "GET", "/api/brain/:id",
        Reply::json(200, R"({"memory":{"title":"Later","summary":"S","action_items":[{"task":"Call Ana"},
                                   {"task":"Book"}]},"can_write":true})"));
    page->model()->load();
    ASSERT_TRUE(spinUntil([&] { return page->titleText() && page->titleText()->value() == "Later"; }));
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/brain/:id") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return card->state() == "done"; }));
    EXPECT_EQ(service.count("POST", "/api/ask/card"), 1);
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(body["id"], JSON("c/1"));
    EXPECT_EQ(body["action"], JSON("confirm"));
    EXPECT_EQ(body["chat"], JSON(""));
    EXPECT_EQ(body["payload"]["title"], JSON("Call Ana on Monday"));
    EXPECT_EQ(page->followUpCards().value(0), card);
    EXPECT_TRUE(card->isVisible());
    const Card& kept = page->model()->cards()->at(0);
    EXPECT_EQ(kept.state, "done");
    EXPECT_EQ(kept.receipt, "Added");
    EXPECT_EQ(kept.undoId, "u/1");
    // The page neither reloads nor drops the card for a decision.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 2);

    service.on("POST", "/api/undo/:id", Reply::json(200, "{}"));
    ASSERT_TRUE(card->undoButton());
    card->undoButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->model()->cards()->at(0).state == "undone"; }));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->path, "/api/undo/u%2F1");
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->body, R"({"chat":""})");

    // Asking for the summary again brings the button back and lets the cards go.
    service.on("POST", "/api/brain/:id/summarize", Reply::json(200, R"({"ok":true})"));
    QPointer<ActionCard> gone(card);
    page->model()->summarize();
    ASSERT_TRUE(spinUntil([&] { return page->cardsButton() != nullptr && !gone; }));
    EXPECT_TRUE(page->followUpCards().isEmpty());
}

TEST_F(EntryPageTest, AFailedFollowUpDecisionKeepsTheCardOpenWithItsError) {
    show(R"({"memory":{"summary":"S","action_items":[{"task":"Call Ana"}]},"can_write":true})");
    service.on("GET", "/api/brain/:id/cards",
               Reply::json(200, R"({"cards":"[{\"id\":\"c1\",\"title\":\"Call Ana\"}]"})"));
    page->cardsButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->followUpCards().size() == 1; }));
    ActionCard* card = page->followUpCards()[0];
    service.on("POST", "/api/ask/card", Reply::json(500, R"({"error":"The task could not be added."})"));
    card->confirmButton()->click();
    ASSERT_TRUE(
        spinUntil([&] { return service.count("POST", "/api/ask/card") == 1 && card->busy().isEmpty(); }));
    EXPECT_EQ(card->state(), "open");
    EXPECT_TRUE(card->confirmButton()->isEnabled());
    EXPECT_TRUE(card->cancelButton()->isEnabled());
    EXPECT_TRUE(hasToast(*model, "The action wasn't done. The task could not be added."));
    EXPECT_EQ(page->model()->cards()->at(0).state, "open");

    // Cancelling is a decision of its own, reported back as "off".
    service.on("POST", "/api/ask/card", Reply::json(200, R"({"ok":true})"));
    card->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->model()->cards()->at(0).state == "off"; }));
    const JSON body = JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/ask/card")->body));
    EXPECT_EQ(body["action"], JSON("cancel"));
    EXPECT_EQ(body["chat"], JSON(""));
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 1);
}

// Export's save dialog opens in the documents folder, or in the home folder where there is none.
TEST_F(EntryPageTest, TheExportDialogStartsInDocumentsElseAtHome) {
    Reply file;
    file.body = "# T";
    file.contentType = "text/markdown";
    service.on("GET", "/api/brain/:id/export", file);
    QTemporaryDir home;
    const QByteArray wasHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const bool withDocuments : {false, true}) {
        SCOPED_TRACE(withDocuments ? "with Documents" : "without");
        if (withDocuments) {
            ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
        }
        show(R"({"memory":{"title":"T"},"can_write":true,"share":null})");
        page->setNativeSaveDialog(false);
        page->model()->exportEntry("export:1:0:md");
        ASSERT_TRUE(spinUntil([&] { return page->saveDialog() && page->saveDialog()->isVisible(); }));
        const QString expected =
            withDocuments ? QDir(home.path()).filePath("Documents") : QDir(home.path()).absolutePath();
        EXPECT_EQ(QDir(page->saveDialog()->directory()).canonicalPath(), QDir(expected).canonicalPath());
        page->saveDialog()->reject();
    }
    qputenv("HOME", wasHome);
}
