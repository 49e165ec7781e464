// The one question before browser pages are read, against a fake accessibility launcher on a private bus:
// the desktop's switch is set only after a yes, the question comes once, and a no keeps the reader off.
#include "keep/PageConsent.h"
#include "client/Settings.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "support/Await.h"
#include "support/FakeAtspi.h"

#include <QSettings>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace nolvar;
using nolvar::test::FakeAtspi;

namespace {

// Drives PageConsent through its coroutine answer, its dialog's buttons and the stored settings.
// SetUp clears both stored answers, so a test starts as if nobody was asked. Those settings
// outlive a PageConsent, which lets a second object from consent() stand in for a later run.
class PageConsentTest : public test::FakeAtspiTest {
protected:
    void SetUp() override {
        FakeAtspiTest::SetUp();
        settings::pageConsentAsked.remove();
        settings::pageConsentAllowed.remove();
        window.resize(900, 700);
    }

    std::unique_ptr<PageConsent> consent() {
        auto made = std::make_unique<PageConsent>(fake.session);
        made->setWindow([this] { return &window; });
        return made;
    }
    // An await that ends without a value counts as true, so it fails the EXPECT_FALSE checks
    // instead of passing for a no.
    bool trusted(PageConsent& c) { return test::await(c.trusted()).value_or(true); }
    bool asked() const { return settings::pageConsentAsked.read(); }

    QWidget window;
    // Declared after window, so it is built on an existing widget and destroyed before it.
    DialogHost host{&window};
};

TEST_F(PageConsentTest, TheSwitchIsTurnedOnOnlyAfterAYes) {
    auto c = consent();
    EXPECT_FALSE(trusted(*c)) << "the call that asks answers no";
    ASSERT_TRUE(c->dialog());
    EXPECT_TRUE(c->dialog()->isPresented());
    EXPECT_EQ(host.topId(), c->dialog()->id());
    EXPECT_TRUE(asked());
    // The condition never holds, so this runs the event loop for the whole timeout, giving a late
    // write to the switch time to show.
    test::spinUntil([] { return false; }, 200);
    EXPECT_EQ(fake.switchSets, 0) << "asking sets nothing";
    EXPECT_FALSE(trusted(*c)) << "a question that waits is not asked twice";

    // Connected before the click, so an answer emitted during the click is counted too.
    QSignalSpy answered(c.get(), &PageConsent::answered);
    c->allowButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return fake.enabled; }));
    EXPECT_EQ(fake.switchSets, 1);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_TRUE(answered.first().first().toBool());
    EXPECT_TRUE(host.topId().isEmpty()) << "the question closes";
    EXPECT_TRUE(trusted(*c));
    // A later run remembers the yes and follows the switch.
    auto later = consent();
    EXPECT_TRUE(trusted(*later));
    // The stored yes stays while the switch goes off, so the no below comes from the switch alone.
    fake.enabled = false;
    EXPECT_FALSE(trusted(*later)) << "switched off on the desktop: not read, and not switched on again";
    EXPECT_FALSE(later->dialog());
    EXPECT_EQ(fake.switchSets, 1);
}

TEST_F(PageConsentTest, ANoOrAClosedQuestionKeepsTheReaderOffForGood) {
    const struct {
        const char* name;
        std::function<void(PageConsent&, DialogHost&)> close;
    } cases[] = {
        {"no", [](PageConsent& c, DialogHost&) { c.declineButton()->click(); }},
        {"closed", [](PageConsent&, DialogHost& h) { h.dismissTop(); }},
    };
    for (const auto& each : cases) {
        // SetUp runs once for the whole test, so without this the first case's no would silence
        // the second case's question.
        settings::pageConsentAsked.remove();
        settings::pageConsentAllowed.remove();
        // The desktop's accessibility may already be on: a no still keeps pages unread.
        fake.enabled = true;
        auto c = consent();
        EXPECT_FALSE(trusted(*c)) << each.name;
        ASSERT_TRUE(c->dialog()) << each.name;
        each.close(*c, host);
        ASSERT_TRUE(test::spinUntil([&] { return !c->dialog(); })) << each.name;
        EXPECT_FALSE(trusted(*c)) << each.name;
        // A new object has seen no dialog, so its no comes from the stored answer.
        EXPECT_FALSE(trusted(*consent())) << each.name;
        EXPECT_FALSE(c->dialog()) << each.name << ": asked once only";
        EXPECT_EQ(fake.switchSets, 0) << each.name;
    }
}

TEST_F(PageConsentTest, WithNoWindowToAskInItAsksLater) {
    // Built without consent(), which would already give it a window.
    PageConsent c(fake.session);
    EXPECT_FALSE(trusted(c));
    EXPECT_FALSE(asked());
    QWidget bare; // no dialog host
    c.setWindow([&] { return &bare; });
    EXPECT_FALSE(trusted(c));
    // Had this failed attempt been stored as asked, the question would not come once a proper
    // window exists.
    EXPECT_FALSE(asked());
    c.setWindow([this] { return &window; });
    EXPECT_FALSE(trusted(c));
    EXPECT_TRUE(asked());
    EXPECT_EQ(fake.switchSets, 0);
}

} // namespace
