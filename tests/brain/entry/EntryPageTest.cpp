// The entry page's blocks from the stand-in's replies, on the offscreen platform: which blocks show, in
// which order, for a reader and a writer, a note, a kept piece of the screen and a reply without an entry.

#include "brain/entry/EntryPage.h"
#include "brain/entry/EntryModel.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/RowSurfaceFlat.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "shell/ShellFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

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

TEST_F(EntryPageTest, OnlyWebPageLinksAndRowsWithAnIdOpen) {
    show(
        R"({"memory":{"kind":"note","picture":"/p","page_url":"tesquaar://seance?start=1","page_title":"Trap"},
             "trail":[{"title":"No id"},{"id":"k2","title":"Kept"}]})");
    EXPECT_FALSE(buttonTexts().contains("Trap"));
    ASSERT_EQ(page->keptRows().size(), 2);
    EXPECT_FALSE(page->keptRows()[0]->isEnabled());
    EXPECT_TRUE(page->keptRows()[1]->isEnabled());
    show(
        R"({"memory":{"kind":"note","picture":"/p","page_url":"https://www.example.com/a","page_title":"Docs"}})");
    EXPECT_TRUE(buttonTexts().contains("Docs"));
    show(R"({"memory":{"kind":"note","picture":"/p","page_url":"https://www.example.com/a"}})");
    EXPECT_TRUE(buttonTexts().contains("example.com"));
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
