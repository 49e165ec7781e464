// The device tab's calendars in the app's real main window: the desktop's calendar store (a real
// evolution-data-server on a private session bus, with its own folders) beside a folder of .ics files, each
// calendar with its switch, and the folder's line; shot in light and dark.

#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "platform/NotificationCenter.h"
#include "seance/Calendrier.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSessionPort.h"
#include "session/AppModel.h"
#include "settings/DeviceTab.h"
#include "settings/SettingsScreen.h"
#include "shell/NolvarApp.h"
#include "support/Await.h"
#include "support/EdsWriter.h"
#include "support/MainWindowFixture.h"
#include "support/PrivateEds.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

MSwitch* calendarSwitch(QWidget* root, const QString& label) {
    for (MSwitch* s : root->findChildren<MSwitch*>())
        if (s->accessibleName() == label && s->isVisible())
            return s;
    return nullptr;
}

QString calendarSubOf(QWidget* root, const QString& title) {
    for (Row* row : root->findChildren<Row*>())
        if (row->isVisible() && row->titleLabel()->text() == title && row->subLabel())
            return row->subLabel()->text();
    return {};
}

} // namespace

class CalendarsDisplay : public ServiceWindowFixture {
protected:
    static void SetUpTestSuite() {
        // Before anything reaches the session bus: GLib reads its address once.
        if (!EdsCalendars::built() || !PrivateEds::installed())
            return;
        eds = new PrivateEds;
        reason = eds->start();
        if (!reason.isEmpty())
            return;
        try {
            writer = new EdsWriter;
            writer->addCalendar("nolvar-work", "Work", "#e01b24");
            writer->addCalendar("nolvar-family", "Family", "#2ec27e");
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        static NoMeeting calendar;
        seanceParts = quietSeance(std::make_shared<FakeSeanceAudio>(), calendar,
                                  QDir::temp().filePath("nolvar-calendars-display-seance.json"));
    }

    // The writer leaves the bus first, so the private bus can end without ending the process.
    static void TearDownTestSuite() {
        seanceParts = {};
        delete writer;
        writer = nullptr;
        delete eds;
        eds = nullptr;
    }

    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (!eds)
            GTEST_SKIP() << "built without libecal, or evolution-data-server is not installed";
        ASSERT_TRUE(reason.isEmpty()) << reason.toStdString();
        // A folder the way vdirsyncer keeps one: a calendar per folder, an .ics file per event.
        for (const char* file : {"trips/a.ics", "trips/b.ics"}) {
            QDir(folder.path()).mkpath("trips");
            QFile ics(folder.filePath(file));
            ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
        }
        QFile name(folder.filePath("trips/displayname"));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write("Trips");
        name.close();
        QSettings().setValue("calendar.folder", folder.path());
        QSettings().setValue("seance.calendars", QStringList{"eds:nolvar-work", "trips"});

        engineParts.seance = seanceParts;
        Start start;
        // The app starts the watcher once signed in, as it does outside tests.
        start.ports = true;
        startApp(start);
    }

    static inline PrivateEds* eds = nullptr;
    static inline EdsWriter* writer = nullptr;
    static inline QString reason;
    QTemporaryDir folder;
    static inline Seance::Dependencies seanceParts;
};

TEST_F(CalendarsDisplay, TheStoresCalendarsAndTheFoldersTogether) {
    ASSERT_TRUE(app->model().openLink("tesquaar://settings?tab=device"));
    DeviceTab* device = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        SettingsScreen* screen = shownScreen<SettingsScreen>();
        return screen && (device = qobject_cast<DeviceTab*>(screen->tabView()));
    }));
    ASSERT_TRUE(spinUntil(
        [&] {
            QWidget* section = device->calendarSection();
            return calendarSwitch(section, "Work") && calendarSwitch(section, "Family") &&
                   calendarSwitch(section, "Trips");
        },
        30000));
    QWidget* section = device->calendarSection();
    EXPECT_TRUE(calendarSwitch(section, "Work")->isChecked());
    EXPECT_FALSE(calendarSwitch(section, "Family")->isChecked());
    EXPECT_TRUE(calendarSwitch(section, "Trips")->isChecked());
    EXPECT_EQ(calendarSubOf(section, "Work"), "Desktop calendar");
    EXPECT_EQ(calendarSubOf(section, "Trips"), "From the folder");
    EXPECT_EQ(calendarSubOf(section, "Calendar folder"), "1 calendar, 2 .ics files.");

    // A switch of the store's calendar is kept like the folder's.
    click(calendarSwitch(section, "Family"));
    EXPECT_TRUE(Calendrier::shared().selected().contains("eds:nolvar-family"));
    ASSERT_TRUE(spinUntil([&] {
        MSwitch* family = calendarSwitch(device->calendarSection(), "Family");
        return family && family->isChecked();
    }));
    // The calendars in sight, down to the folder's line.
    for (QWidget* up = device; up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(device->folderButton(), 0, 24);
            break;
        }
    shootBoth("settings", "device-calendars", 300);
}
