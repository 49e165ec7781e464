// The receipt lines the keep queue shows: what each says and offers, and their pictures.
#include "ask/views/ReceiptView.h"
#include "ask/model/Keeping.h"

#include "Pictures.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "support/Await.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

TEST(ReceiptLine, WhatEachReceiptSays) {
    using Tone = Settled::Tone;
    using Action = ReceiptLine::Action;
    // Title and error are filled in whatever the state, so a line that shows the wrong one of them
    // fails the comparison.
    const auto receipt = [](const char* kind, const char* state, bool ok = true, const char* memoryId = "m") {
        Keeping::Receipt r;
        r.kind = kind;
        r.state = state;
        r.ok = ok;
        r.memoryId = memoryId;
        r.title = "Standup";
        r.error = "It broke.";
        return r;
    };
    // An unknown kind reads as a note while busy and gets the notebook icon when failed, but takes
    // the séance wording once kept. An unknown state such as "x" counts as done.
    const std::vector<std::pair<Keeping::Receipt, ReceiptLine>> cases = {
        {receipt("seance", "busy"), {Tone::busy, "check", "Keeping the séance", Action::none}},
        {receipt("note", "busy"), {Tone::busy, "check", "Keeping the note", Action::none}},
        {receipt("other", "busy"), {Tone::busy, "check", "Keeping the note", Action::none}},
        {receipt("seance", "failed"), {Tone::off, "file-audio", "It broke.", Action::retry}},
        {receipt("other", "failed"), {Tone::off, "notebook-pen", "It broke.", Action::retry}},
        {receipt("note", "done"), {Tone::done, "check", "Note kept: Standup", Action::open}},
        {receipt("seance", "done"),
         {Tone::done, "check", "Séance kept and summarized: Standup", Action::open}},
        {receipt("seance", "done", false),
         {Tone::done, "check", "Séance kept, without its summary: Standup", Action::open}},
        {receipt("other", "x"), {Tone::done, "check", "Séance kept and summarized: Standup", Action::open}},
        // No entry id: nothing to open.
        {receipt("note", "done", true, ""), {Tone::done, "check", "Note kept: Standup", Action::none}},
    };
    for (const auto& [r, line] : cases) {
        EXPECT_EQ(ReceiptLine::of(r), line) << line.text.toStdString();
        // The comparison above would pass if both sides held the same misspelt icon name; the
        // lookup makes sure that the icon exists.
        EXPECT_TRUE(Lucide::find(line.icon)) << line.icon.toStdString();
    }
}

TEST(ReceiptView, ButtonsCallBack) {
    Keeping::Receipt r;
    r.kind = "note";
    r.state = "failed";
    r.error = "Offline.";
    ReceiptView view(r);
    view.show();
    QSignalSpy retries(&view, &ReceiptView::retryRequested);
    QSignalSpy opens(&view, &ReceiptView::openRequested);
    auto buttons = view.findChildren<MButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Try again");
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(retries.count(), 1);

    r.state = "done";
    r.memoryId = "m 1";
    r.title = "Groceries";
    view.setReceipt(r);
    // Fetched afresh, since the earlier list holds the buttons as they were before setReceipt.
    buttons = view.findChildren<MButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Open");
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_EQ(opens.count(), 1);
    // The signal carries the memory id unchanged, space included.
    EXPECT_EQ(opens[0][0].toString(), "m 1");

    // A kept receipt without an id has nothing to open, so the button has to go from a view that
    // already showed one.
    r.memoryId.clear();
    view.setReceipt(r);
    EXPECT_TRUE(view.findChildren<MButton*>().isEmpty());
}

TEST(ReceiptView, Picture) {
    EXPECT_TRUE(savePicture(
        "receipts",
        [] {
            // Has no parent here: savePicture adds it to a page, which then owns it, and runs this
            // builder once for each colour scheme.
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);
            // The rows are kind, state, ok and memory id, and cover the busy, off and done tones.
            // The third, for example, gives "Séance kept, without its summary: Weekly sync" with
            // an Open button.
            for (const auto& [kind, state, ok, id] :
                 std::vector<std::tuple<const char*, const char*, bool, const char*>>{
                     {"seance", "busy", true, ""},
                     {"note", "failed", true, ""},
                     {"seance", "done", false, "m1"},
                     {"note", "done", true, "m2"}}) {
                Keeping::Receipt r;
                r.kind = kind;
                r.state = state;
                r.ok = ok;
                r.memoryId = id;
                r.title = "Weekly sync";
                r.error = "We couldn't reach Nolvar. Check your connection and try again.";
                // With an alignment the layout leaves the receipt at its own preferred width
                // instead of stretching it across the column.
                layout->addWidget(new ReceiptView(r), 0, Qt::AlignLeft);
            }
            return column;
        },
        560));
}

} // namespace
