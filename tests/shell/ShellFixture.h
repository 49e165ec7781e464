/*
 * Gives shell tests a fresh AppModel over canned service replies, and a way to bring it to the
 * signed-in phase.
 */
#pragma once

#include "client/TokenStore.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "support/BrowserPlayer.h"
#include "support/ServiceFixture.h"
#include "support/ShellProfile.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace nolvar::test {

// The app state over the stand-in service, with nothing cached and the settings emptied.
class ShellFixture : public ServiceFixture {
protected:
    // Settings and the cached profile go before the model is built, so nothing from an earlier
    // test can reach it.
    void SetUp() override {
        ServiceFixture::SetUp();
        QSettings().clear();
        ProfileCache::remove();
        model = std::make_unique<AppModel>(clock);
        model->setPageOpener(browser.opener());
    }
    // The model goes first, while what the base fixture set up for it still stands.
    void TearDown() override {
        model.reset();
        ProfileCache::remove();
        QSettings().clear();
        ServiceFixture::TearDown();
    }

    // The token and both replies must be in place before boot runs. A failed assertion here only
    // leaves this helper, so the calling test goes on.
    void signInAs(const std::string& profile = shellProfile()) {
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        service.on("GET", "/api/me", standin::Reply::json(200, profile));
        service.on("GET", "/api/chats", standin::Reply::json(200, shellRecents));
        ASSERT_TRUE(awaitVoid(model->boot()));
        ASSERT_EQ(model->phase(), AppModel::Phase::signedIn);
    }

    BrowserPlayer browser;
    std::unique_ptr<AppModel> model;
};

} // namespace nolvar::test

namespace nolvar::test {

// A JSON reply given after a delay.
inline standin::Reply delayed(int status, const std::string& body, int ms) {
    standin::Reply reply = standin::Reply::json(status, body);
    reply.delayMs = ms;
    return reply;
}

} // namespace nolvar::test
