/*
 * Checks how launches of the app on one socket path agree on which one runs and pass links to it,
 * with all launches played inside one process. The object that listens first keeps the path; a
 * later one fails to listen, and the static hand-off makes the first emit linkReceived or, for an
 * empty link, activated. The tests spin the event loop after a hand-off before they count signals,
 * because its result alone does not show that they were emitted.
 */
#include "platform/SingleInstance.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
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
    // The escape, the ampersand and the é must arrive exactly as sent, neither decoded nor encoded
    // again on the way.
    const QString link = "tesquaar://auth?code=a%20b&x=é";
    EXPECT_EQ(await(SingleInstance::handOff(path, link)), true);
    EXPECT_EQ(await(SingleInstance::handOff(path, QString())), true);
    ASSERT_TRUE(spinUntil([&] { return links.count() == 1 && activations.count() == 1; }));
    EXPECT_EQ(links[0][0].toString(), link);

    // Links the running instance could not read are refused before they are sent, each with its sentence.
    struct Case {
        QString link;
        SingleInstance::HandOff outcome;
        QString sentence;
    };
    // The first link carries a second "open" behind its break, which must not reach the running
    // instance as a link of its own. A lone carriage return is a break as well, and the last link
    // is 20 characters over maxMessage.
    const Case cases[] = {
        {"tesquaar://a\nopen tesquaar://b", SingleInstance::HandOff::lineBreak,
         "Nolvar can't open this link: it has line breaks."},
        {"tesquaar://a\r", SingleInstance::HandOff::lineBreak,
         "Nolvar can't open this link: it has line breaks."},
        {"tesquaar://search?q=" + QString(SingleInstance::maxMessage, 'x'), SingleInstance::HandOff::tooLong,
         "Nolvar can't open this link: it is too long."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(await(SingleInstance::handOffLink(path, c.link)), c.outcome);
        EXPECT_EQ(SingleInstance::refusalText(c.outcome), c.sentence);
    }
    // Lets anything that was sent after all arrive; the count must stay at the 1 from the accepted
    // link.
    QCoreApplication::processEvents();
    EXPECT_EQ(links.count(), 1);
}

// A later launch hands over the desktop's activation with its link or its plain activation, so the running
// app can bring its window forward; one the running app could not read is left out, the link still taken.
TEST(SingleInstanceTest, TheLaunchsDesktopActivationGoesWithItsLink) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nolvar.socket");
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    QString link;
    DesktopActivation heard;
    // Counts both signals. The values in link and heard survive from the row before, so only a
    // rise by one shows that this row's message came.
    int handed = 0;
    QObject::connect(&first, &SingleInstance::linkReceived,
                     [&](const QString& l, const DesktopActivation& a) {
                         link = l;
                         heard = a;
                         ++handed;
                     });
    QObject::connect(&first, &SingleInstance::activated, [&](const DesktopActivation& a) {
        // Marks which of the two signals fired, since a plain activation has no link to compare.
        link = "(activated)";
        heard = a;
        ++handed;
    });

    struct Case {
        const char* what;
        QString link;
        DesktopActivation sent;
        // Differs from sent only where a token is dropped: the one with a line break goes while
        // its startup id still arrives, and the one of 4096 bytes leaves both fields empty.
        DesktopActivation heard;
    };
    const QByteArray x11Id = "browser-1234-host-xdg-open-1_TIME5678";
    const Case cases[] = {
        {"a sign-in link from X11", "tesquaar://auth?code=c-1", {{}, x11Id}, {{}, x11Id}},
        {"a connector's link from Wayland",
         "tesquaar://connect?state=s&code=c",
         {"wl-token-1", {}},
         {"wl-token-1", {}}},
        {"both", "tesquaar://auth?code=c-2", {"wl-token-2", x11Id}, {"wl-token-2", x11Id}},
        {"a plain activation", "", {{}, x11Id}, {{}, x11Id}},
        {"none", "tesquaar://tasks", {}, {}},
        {"a token with a line break",
         "tesquaar://auth?code=c-3",
         {"wl\nopen tesquaar://evil", x11Id},
         {{}, x11Id}},
        {"a token too long", "tesquaar://auth?code=c-4", {QByteArray(4096, 'x'), {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = handed;
        EXPECT_EQ(await(SingleInstance::handOffLink(path, c.link, 2000, c.sent)),
                  SingleInstance::HandOff::taken);
        ASSERT_TRUE(spinUntil([&] { return handed == before + 1; }));
        EXPECT_EQ(link, c.link.isEmpty() ? QString("(activated)") : c.link);
        EXPECT_EQ(heard.xdgToken, c.heard.xdgToken);
        EXPECT_EQ(heard.startupId, c.heard.startupId);
    }
}

TEST(SingleInstanceTest, TheLockDecidesWhoIsFirstEvenWhenTheFirstIsBusy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nolvar.socket");
    auto first = std::make_unique<SingleInstance>(path);
    ASSERT_TRUE(first->listen());
    ASSERT_TRUE(first->isFirst());
    // The first is busy: its socket takes connections but nothing answers them.
    QLocalServer::removeServer(path);
    // Nothing takes the waiting connections from this server, so asking the socket brings no
    // reply. The first instance still holds the lock, and that has to be enough to refuse the
    // second.
    QLocalServer busy;
    ASSERT_TRUE(busy.listen(path));

    SingleInstance second(path);
    EXPECT_FALSE(second.listen());
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.listening());
    // The hand-off finds a server but gets no reply, so its limit of 300 runs out.
    EXPECT_EQ(await(SingleInstance::handOffLink(path, "tesquaar://brain", 300)),
              SingleInstance::HandOff::noAnswer);
    EXPECT_EQ(SingleInstance::refusalText(SingleInstance::HandOff::noAnswer),
              "Nolvar is running but didn't answer in time. Open the link again in a moment.");

    // Once the first has ended, the next launch is first.
    busy.close();
    // Destroying the first instance releases the lock; closing the busy server alone would leave
    // the third refused.
    first.reset();
    SingleInstance third(path);
    EXPECT_TRUE(third.listen());
    EXPECT_TRUE(third.isFirst());
}

TEST(SingleInstanceTest, NobodyListeningAndLeftOverSockets) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nolvar.socket");
    EXPECT_EQ(await(SingleInstance::handOff(path, "tesquaar://brain", 500)), false);

    // A socket file left by an instance that ended is replaced.
    {
        // An ordinary empty file plays the left-over socket. The block closes it before listen
        // runs, and no instance holds the lock, so it can be replaced.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    QSignalSpy links(&instance, &SingleInstance::linkReceived);
    EXPECT_EQ(await(SingleInstance::handOff(path, "tesquaar://brain")), true);
    ASSERT_TRUE(spinUntil([&] { return links.count() == 1; }));
}
