#pragma once

#include "service/ServiceApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolvar::test {

// A stand-in service of the test's own, on a fresh database and a free port, and a device token of its
// local account.
class ServiceAppSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        startApp();
    }

    // Starts the service on the test's database: again after a restart, on what the last one stored.
    void startApp() {
        std::string error;
        m_app = service::ServiceApp::create(m_dir.filePath("state.db").toStdString(), error);
        ASSERT_TRUE(m_app) << error;
        ASSERT_TRUE(m_app->start(0, error)) << error;
        m_token = m_app->issueToken(service::ServiceApp::localAccount, "tests");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<service::ServiceApp> m_app;
    std::string m_token;
};

} // namespace nolvar::test
