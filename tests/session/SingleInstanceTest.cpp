#include "platform/SingleInstance.h"
#include "support/Await.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

TEST(SingleInstanceTest, SecondLaunchHandsOverAndTheFirstKeepsRunning) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nolvar.socket");
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    // The socket is the user's alone.
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    SingleInstance second(path);
    EXPECT_FALSE(second.listen());

    QSignalSpy links(&first, &SingleInstance::linkReceived);
    QSignalSpy activations(&first, &SingleInstance::activated);
    const QString link = "tesquaar://auth?code=a%20b&x=é";
    EXPECT_EQ(await(SingleInstance::handOff(path, link)), true);
    EXPECT_EQ(await(SingleInstance::handOff(path, QString())), true);
    ASSERT_TRUE(spinUntil([&] { return links.count() == 1 && activations.count() == 1; }));
    EXPECT_EQ(links[0][0].toString(), link);

    // A link that would break the message is refused before it is sent.
    EXPECT_EQ(await(SingleInstance::handOff(path, "tesquaar://a\nopen tesquaar://b")), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(links.count(), 1);
}

TEST(SingleInstanceTest, NobodyListeningAndLeftOverSockets) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nolvar.socket");
    EXPECT_EQ(await(SingleInstance::handOff(path, "tesquaar://brain", 500)), false);

    // A socket file left by an instance that ended is replaced.
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    EXPECT_EQ(await(SingleInstance::handOff(path, "tesquaar://brain")), true);
    ASSERT_TRUE(spinUntil([&] { return links.count() == 1; }));
}
