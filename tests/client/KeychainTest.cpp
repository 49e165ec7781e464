/*
 * Runs save, read and remove against a live Secret Service over D-Bus. The fixture first checks
 * that the service is there, then works under a key of its own, which it clears before and after
 * the test.
 */
#include "client/Keychain.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The real Secret Service; the test command starts one on a private session bus. Elsewhere the test is
// skipped, unless NOLVAR_REQUIRE_KEYRING says it must run.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bus = QDBusConnection::sessionBus();
        // The connection is tested first because a disconnected bus may have no interface to ask.
        const bool available =
            bus.isConnected() && bus.interface()->isServiceRegistered("org.freedesktop.secrets").value();
        if (!available) {
            if (qEnvironmentVariableIsSet("NOLVAR_REQUIRE_KEYRING"))
                FAIL() << "no Secret Service on the session bus";
            GTEST_SKIP() << "no Secret Service on the session bus";
        }
        // The process id keeps runs going on at the same time off each other's entry.
        keyFor = QString("test-%1").arg(QCoreApplication::applicationPid());
        awaitVoid(keychain.remove(keyFor));
    }
    void TearDown() override {
        // TearDown also runs after a skip or failure in SetUp, when no key was set.
        if (!keyFor.isEmpty())
            awaitVoid(keychain.remove(keyFor));
    }
    // A timeout gets a text of its own, so a hung call is not taken for an absent secret, which is
    // nullopt.
    std::optional<QString> read() { return await(keychain.read(keyFor)).value_or(QString("<timeout>")); }

    Keychain keychain;
    QString keyFor;
};

} // namespace

TEST_F(KeychainTest, SaveReadReplaceDelete) {
    EXPECT_EQ(read(), std::nullopt);
    ASSERT_TRUE(awaitVoid(keychain.save("first", keyFor)));
    EXPECT_EQ(read(), QString("first"));
    ASSERT_TRUE(awaitVoid(keychain.save(QString::fromUtf8("sécond-✓"), keyFor)));
    EXPECT_EQ(read(), QString::fromUtf8("sécond-✓"));
    ASSERT_TRUE(awaitVoid(keychain.remove(keyFor)));
    EXPECT_EQ(read(), std::nullopt);
    // Deleting what is not there does nothing.
    EXPECT_TRUE(awaitVoid(keychain.remove(keyFor)));
    EXPECT_EQ(read(), std::nullopt);
}
