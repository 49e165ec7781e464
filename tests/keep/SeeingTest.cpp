// The on-device description: this build has no model, so a keep asks nothing and goes on with its own
// title; what a model would write is cleaned to its limits, and a description shown on the card wins.

#include "keep/Seeing.h"
#include "keep/ScreenKeep.h"
#include "support/Await.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(Seeing, WithoutAModelADescriptionIsNoneAtOnce) {
    EXPECT_FALSE(Seeing::available());
    Seeing::prewarm();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const auto seen =
        await(Seeing::describe(picture, "Plan", {"Desk"}, "Notes", BrowserPage::Result()), 1000);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(*seen);
}

TEST(Seeing, WhatAModelWroteIsCleanedToItsLimits) {
    const struct {
        QString title;
        QString description;
        std::optional<Seeing::Result> result;
    } cases[] = {
        {" The studio plan.\n", "  A list of tasks.  \n",
         Seeing::Result{"The studio plan", "A list of tasks."}},
        {"..Title..", "x", Seeing::Result{"Title", "x"}},
        {"Title", " \n ", std::nullopt},
        {QString(200, u'a'), QString(2000, u'b'), Seeing::Result{QString(120, u'a'), QString(1500, u'b')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Seeing::cleaned(c.title, c.description), c.result) << c.title.toStdString();
}

TEST(Seeing, ASeenTitleAndDescriptionWinOnTheCard) {
    ScreenKeep::Capture capture;
    capture.text = "Plan the studio launch\nCall the printer";
    capture.labels = {"Desk"};
    capture.page.title = "Launch plan";
    capture.seenTitle = "Studio launch checklist";
    capture.seen = "A checklist for the studio launch.";
    EXPECT_EQ(ScreenKeep::pickTitle(capture), "Studio launch checklist");
    EXPECT_EQ(ScreenKeep::detailOf(capture), (ScreenKeep::Detail{"A checklist for the studio launch.", {}}));
}
