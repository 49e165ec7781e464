// The consent banner over the app state and the stand-in service.
#include "ask/views/Consent.h"

#include "Pictures.h"
#include "design/ChipButton.h"
#include "session/SessionFixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class ConsentTest : public SessionFixture {
protected:
    // Boots with an empty analytics answer, which is the undecided state. The PATCH reply is left
    // to each test, and has to be set before a button is clicked.
    void bootUndecided() {
        signInStored();
        service.on("GET", "/api/me", Reply::json(200, profileJSON("")));
        service.on("GET", "/api/chats", Reply::json(200, recentsJSON));
        ASSERT_TRUE(awaitVoid(model->boot()));
    }
};

TEST_F(ConsentTest, AcceptSendsOnceAndStaysDisabled) {
    bootUndecided();
    Reply reply = Reply::json(200, profileJSON("yes"));
    // The delay holds the answer back while the busy state and the second click are checked.
    reply.delayMs = 200;
    service.on("PATCH", "/api/me", reply);
    Consent consent(model.get());
    consent.show();
    QTest::mouseClick(consent.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(consent.busy(), "yes");
    EXPECT_FALSE(consent.acceptButton()->isEnabled());
    EXPECT_FALSE(consent.refuseButton()->isEnabled());
    QTest::mouseClick(consent.refuseButton(), Qt::LeftButton);
    // The wait is on the model, because the banner itself does not change on success: it stays
    // busy, with its buttons disabled.
    ASSERT_TRUE(spinUntil([&] { return model->me() && model->me()->account.analytics == "yes"; }));
    // Gives a request from the click on the disabled button time to arrive before the count.
    settle();
    EXPECT_EQ(service.count("PATCH", "/api/me"), 1);
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PATCH", "/api/me")->body)),
              JSON::object({{"analytics", "yes"}, {"where", "composer"}}));
    EXPECT_EQ(consent.busy(), "yes");
    EXPECT_FALSE(consent.acceptButton()->isEnabled());
}

TEST_F(ConsentTest, AFailedAnswerShowsTheErrorAndCanBeGivenAgain) {
    bootUndecided();
    service.on("PATCH", "/api/me", Reply::json(500, R"({"error":"Try later."})"));
    Consent consent(model.get());
    consent.show();
    QTest::mouseClick(consent.refuseButton(), Qt::LeftButton);
    // The click sets busy at once, as the test above shows, so an empty value here means that the
    // failure has come back.
    ASSERT_TRUE(spinUntil([&] { return consent.busy().isEmpty(); }));
    EXPECT_TRUE(consent.acceptButton()->isEnabled());
    EXPECT_TRUE(consent.refuseButton()->isEnabled());
    EXPECT_EQ(toastTexts(), QStringList{"Your cookie choice wasn't saved. Try later."});
    EXPECT_EQ(model->me()->account.analytics, "");
}

TEST_F(ConsentTest, TheLinkOpensTheCookiePolicyAndNarrowWindowsWrap) {
    Consent consent(model.get());
    // At 150 wide the two buttons do not fit side by side, which forces the wrap checked at the
    // end.
    consent.resize(150, 300);
    consent.show();
    const QUrl policy = Consent::cookiePolicyURL();
    EXPECT_EQ(policy.scheme(), "https");
    EXPECT_EQ(policy.path(), "/privacy");
    EXPECT_EQ(policy.fragment(), "cookies");
    auto* link = consent.findChild<QAbstractButton*>(QString(), Qt::FindChildrenRecursively);
    QAbstractButton* policyLink = nullptr;
    for (auto* button : consent.findChildren<QAbstractButton*>())
        if (button->text() == "Cookie policy")
            policyLink = button;
    ASSERT_TRUE(link && policyLink);
    QTest::mouseClick(policyLink, Qt::LeftButton);
    EXPECT_EQ(browser.opened, QList<QUrl>{policy});
    // Lets pending layout events run before the buttons' positions are read.
    QCoreApplication::processEvents();
    EXPECT_GT(consent.acceptButton()->y(), consent.refuseButton()->y());
}

TEST_F(ConsentTest, Picture) {
    // savePicture calls the builder twice, for a light and a dark page, so it must return a new
    // widget each time; the page's layout takes ownership.
    EXPECT_TRUE(savePicture("consent", [&] { return new Consent(model.get()); }));
}

} // namespace
