#include "client/Track.h"
#include "client/AppInfo.h"
#include "support/ServiceFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

class TrackTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        service.on("POST", "/api/analytics", Reply::json(200, R"({"ok":true})"));
        // This token is the one expected later in the authorization header as "Bearer tok".
        store->items.insert(TokenStore::deviceTokenKey, "tok");
    }

    // The batches the service received so far, each as the list of its event names.
    std::vector<JSON> batches() {
        settle();
        std::vector<JSON> out;
        for (const auto& r : service.requests())
            if (r.path == "/api/analytics")
                out.push_back(JSON::parse(QByteArray::fromStdString(r.body)));
        return out;
    }

    // Running out of time is not reported here: fewer batches come back, so callers check the size
    // before indexing.
    std::vector<JSON> waitForBatches(size_t n) {
        service.waitForRequests(int(n), 3000);
        spinUntil([&] { return service.count("POST", "/api/analytics") >= int(n); }, 3000);
        return batches();
    }

    // Names start again at e0 on each call.
    void events(int n) {
        for (int i = 0; i < n; ++i)
            Track::event(QString("e%1").arg(i));
    }
};

} // namespace

TEST_F(TrackTest, OnlyYesIsConsent) {
    // Consent is matched exactly, so other letter case or a leading space counts as refusal.
    for (const char* consent : {"", "no", "Yes", "YES", " yes"}) {
        Track::setConsent(consent);
        Track::event("tapped");
        Track::screen("/brain");
        EXPECT_TRUE(Track::shared().queue().empty()) << consent;
    }
    Track::setConsent("yes");
    Track::screen("/brain");
    EXPECT_EQ(Track::shared().queue().size(), 1u);
}

TEST_F(TrackTest, BatchIsSentTenSecondsAfterItsFirstEvent) {
    Track::setConsent("yes");
    events(1);
    // The wait runs from the first event and later ones do not extend it: 9000 and 999 ms leave it
    // one millisecond short, and the last one sends.
    clock->advance(9000);
    events(18); // 19 in all, queued within the first batch's wait
    EXPECT_TRUE(batches().empty());
    clock->advance(999);
    EXPECT_TRUE(batches().empty());
    clock->advance(1);
    auto sent = waitForBatches(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["events"].arrayValue().size(), 19u);
    EXPECT_EQ(sent[0]["surface"].text(), "mac");
    EXPECT_EQ(sent[0]["version"].text(), appShortVersion());
    const JSON first = sent[0]["events"].arrayValue()[0];
    EXPECT_EQ(first["name"].text(), "e0");
    EXPECT_TRUE(first["props"].isObject());
    EXPECT_EQ(first["at"].text(), "2026-03-01T09:30:00.000Z");
    // Events carry the time they happened, not the time of sending, so the second is nine seconds
    // after the first.
    EXPECT_EQ(sent[0]["events"].arrayValue()[1]["at"].text(), "2026-03-01T09:30:09.000Z");
    auto req = service.last("POST", "/api/analytics");
    EXPECT_EQ(req->header("authorization"), "Bearer tok");
    EXPECT_FALSE(req->header("x-nolvar-space"));

    // An event after the send opens a new batch with a new wait.
    events(1);
    clock->advance(9999);
    EXPECT_EQ(batches().size(), 1u);
    clock->advance(1);
    EXPECT_EQ(waitForBatches(2).size(), 2u);
}

TEST_F(TrackTest, TwentiethEventSendsAtOnceAndCancelsTheWait) {
    Track::setConsent("yes");
    events(20);
    auto sent = waitForBatches(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["events"].arrayValue().size(), 20u);
    // The full batch must take its timer with it; advancing past ten seconds then shows that no
    // second batch follows.
    EXPECT_EQ(clock->pendingCount(), 0u);
    clock->advance(20000);
    EXPECT_EQ(batches().size(), 1u);
}

TEST_F(TrackTest, ScreenRepeatsAreDroppedUntilConsentIsGivenAgain) {
    Track::setConsent("yes");
    Track::screen("/brain");
    Track::screen("/brain");
    EXPECT_EQ(Track::shared().queue().size(), 1u);
    // Just a repeat of the latest screen is dropped, so returning to /brain after /tasks counts,
    // making three.
    Track::screen("/tasks");
    Track::screen("/brain");
    EXPECT_EQ(Track::shared().queue().size(), 3u);
    // Withdrawing consent empties the queue and also forgets the latest screen, so /brain is
    // recorded again afterwards.
    Track::setConsent("no");
    EXPECT_TRUE(Track::shared().queue().empty());
    Track::setConsent("yes");
    Track::screen("/brain");
    ASSERT_EQ(Track::shared().queue().size(), 1u);
    EXPECT_EQ(Track::shared().queue()[0].props.value("path").text(), "/brain");
}

TEST_F(TrackTest, FlushOnAnEmptyQueueSendsNothing) {
    Track::setConsent("yes");
    Track::flush();
    EXPECT_TRUE(batches().empty());
}

TEST_F(TrackTest, AppLeavingTheForegroundSendsAtOnce) {
    Track::setConsent("yes");
    events(3);
    QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // The signal is emitted by hand, so the test needs no real change of focus.
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    auto sent = waitForBatches(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["events"].arrayValue().size(), 3u);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(TrackTest, AFailedBatchIsLostAndNotReported) {
    // Takes the place of the successful reply registered in SetUp.
    service.on("POST", "/api/analytics", Reply::json(500, R"({"error":"down"})"));
    Track::setConsent("yes");
    events(20);
    waitForBatches(1);
    settle();
    // The failed events are not put back for another try, and the failure must not create an event
    // of its own.
    EXPECT_TRUE(Track::shared().queue().empty());
    EXPECT_TRUE(queued("client_error").empty());
}

TEST_F(TrackTest, TheBatchSentAtQuitReachesTheServiceBeforeTheLoopEnds) {
    Track::setConsent("yes");
    events(3);
    // The application's loop ends as it does when the user quits: the last batch has gone out by the time
    // the loop has returned, without any later spinning of events.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The zero timer fires once this loop is running, so quitting takes the normal path.
    QCoreApplication::exec();
    // Counted before batches() is called, since that settles first and could hide a late delivery.
    EXPECT_EQ(service.count("POST", "/api/analytics"), 1);
    EXPECT_TRUE(Track::shared().queue().empty());
    const auto sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["events"].arrayValue().size(), 3u);
}
