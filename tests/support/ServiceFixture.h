#pragma once

#include "client/API.h"
#include "client/Track.h"
#include "service/standin/StandIn.h"
#include "support/Await.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace nolvar::test {

// A stand-in service on loopback as the service origin, a token store in memory and usage analytics with
// consent on a manual clock, so tests can look at what was queued without sending it.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("NOLVAR_ORIGIN", service.origin().toUtf8());
        API::setTokenStore(store);
        Track::shared().setScheduler(clock);
        Track::shared().reset();
    }
    void TearDown() override {
        // A failed call's report is queued when the call returns: it lands in this test's queue, never in the
        // next test's.
        QCoreApplication::sendPostedEvents();
        Track::shared().reset();
        qunsetenv("NOLVAR_ORIGIN");
    }

    // Events named `name` in the analytics queue.
    std::vector<Track::Event> queued(const QString& name) const {
        std::vector<Track::Event> out;
        for (const auto& e : Track::shared().queue())
            if (e.name == name)
                out.push_back(e);
        return out;
    }

    // Lets queued main-thread work (failure reports, notices) run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    standin::StandIn service;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
};

} // namespace nolvar::test
