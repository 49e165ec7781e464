// What main() hands the app through its engines: the séance behind the model's port and in the séance
// screen, and the tray's stop. Two apps in one process, each with engines of its own, share no séance.

#include "app/AppEngines.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/SeanceScreen.h"
#include "session/SeancePort.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceScreens.h"

#include "ShellFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace nolvar;
using namespace nolvar::test;

// Builds two sets of engines side by side, types a title into one, and checks that it turns up in
// that app's model and screen while the other app's stay blank. The engines come first, their
// screens go into the app's constructor, and install then takes the finished app.
class AppEnginesTest : public ShellFixture {
protected:
    // Each call makes new audio and names its own snapshot file, but the calendar is the
    // fixture's, lent by raw pointer; as a fixture member it outlives the engines in the test
    // body.
    AppEngines::Parts parts(const QString& snapshot) {
        AppEngines::Parts made;
        made.seance.audio = std::make_shared<FakeSeanceAudio>();
        made.seance.calendar = &noMeeting;
        made.seance.snapshotPath = dir.filePath(snapshot);
        made.calendarPort = &noMeeting;
        return made;
    }

    QTemporaryDir dir;
    NoMeeting noMeeting;
};

TEST_F(AppEnginesTest, EachAppShowsTheSeanceOfItsOwnEngines) {
    // Locals go in reverse order, so each app is destroyed before its engines.
    AppEngines first(parts("first.json"));
    AppEngines second(parts("second.json"));
    NolvarApp one(clock, first.screens());
    NolvarApp two(clock, second.screens());
    first.install(one);
    second.install(two);

    first.seance().setTypedTitle(QStringLiteral("Standup"));
    EXPECT_EQ(one.model().seance().typedTitle(), "Standup");
    EXPECT_EQ(two.model().seance().typedTitle(), "");
    EXPECT_EQ(second.seance().typedTitle(), "");
    // Compares addresses: the model must hold this very calendar.
    EXPECT_EQ(&one.model().calendar(), &noMeeting);
    EXPECT_TRUE(one.hooks().stopSeance);

    // Without a parent widget, the unique_ptr alone owns the screen and deletes it before the app
    // goes.
    std::unique_ptr<QWidget> shown(one.screens().make(Place::seance(), one.model(), {}, nullptr));
    auto* screen = qobject_cast<SeanceScreen*>(shown.get());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleField()->toPlainText(), "Standup");
    std::unique_ptr<QWidget> other(two.screens().make(Place::seance(), two.model(), {}, nullptr));
    ASSERT_TRUE(qobject_cast<SeanceScreen*>(other.get()));
    EXPECT_EQ(qobject_cast<SeanceScreen*>(other.get())->titleField()->toPlainText(), "");
}
