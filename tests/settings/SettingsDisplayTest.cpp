// The settings as a person uses them in the app's real main window on a real X server, against the real
// nolvar-service (its routes and SQLite state, in process): settings opened from the sidebar and from a
// tesquaar://settings link, the name and time zone changed and saved, a profile picture picked, the séance
// language switched to English and used by the next séance, open at login turned on, a routine paused and
// another deleted, and every tab shot in light and dark.

#include "app/AppScreens.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Picture.h"
#include "design/RailRow.h"
#include "design/SelectField.h"
#include "platform/NotificationCenter.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/QuietSeance.h"
#include "seance/Seance.h"
#include "seance/SeanceSessionPort.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/SeanceRailRow.h"
#include "seance/screens/SeanceScreen.h"
#include "service/Database.h"
#include "service/ServiceApp.h"
#include "session/AppModel.h"
#include "session/ProfileCache.h"
#include "settings/AccountTab.h"
#include "settings/Autostart.h"
#include "settings/DeviceTab.h"
#include "settings/ProfileCard.h"
#include "settings/SettingsScreen.h"
#include "settings/TabLink.h"
#include "settings/kit/PictureField.h"
#include "settings/kit/RoutinesPart.h"
#include "settings/kit/ZoneField.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"
#include "support/ManualScheduler.h"
#include "support/MemoryTokenStore.h"
#include "support/MenuPick.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using C = SeanceState::Case;

// Runs the app's main window against the service in process. The audio and séance parts are shared
// by the whole suite, while the window, the service's state and the autostart entry are set up
// again for each test.
class SettingsDisplay : public ServiceWindowFixture {
protected:
    static void SetUpTestSuite() {
        audio = std::make_shared<FakeSeanceAudio>();
        // A static local, because the séance parts and noMeeting go on using it after this
        // function has returned.
        static NoMeeting calendar;
        seanceParts =
            quietSeance(audio, calendar, QDir::temp().filePath("nolvar-settings-display-seance.json"));
        noMeeting = &calendar;
    }
    // Lets go of the shared parts when the suite ends instead of leaving them to the end of the
    // process.
    static void TearDownTestSuite() { seanceParts = {}; }

    void SetUp() override {
        ServiceWindowFixture::SetUp();
        // A team space besides the personal one, so the space picker has a choice.
        ASSERT_NO_FATAL_FAILURE(ownStudio());
        // An entry left by an earlier run would show open at login as on, and the click meant to
        // turn it on would turn it off.
        QFile::remove(Autostart::entryPath());

        // The parts have to be in place before startApp(), which starts the app with them.
        engineParts.seance = seanceParts;
        engineParts.calendarPort = noMeeting;
        Start start;
        start.ports = true;
        startApp(start);
    }

    void TearDown() override {
        Seance& seance = engines->seance();
        // A test may end with the séance still listening, as the language test does. It is ended
        // and cleared before the base class takes down the engines it belongs to.
        if (!seance.state().is(C::idle) && !seance.state().is(C::failed))
            awaitVoid(seance.teardown(), 30000);
        seance.clear();
        ServiceWindowFixture::TearDown();
        QFile::remove(Autostart::entryPath());
    }

    SettingsScreen* screen() const { return shownScreen<SettingsScreen>(); }
    // Null while no settings are shown or another tab is, so a wait can use it as its condition
    // and the caller gets the right type.
    template <typename T> T* tabView() const {
        SettingsScreen* shown = screen();
        return shown ? qobject_cast<T*>(shown->tabView()) : nullptr;
    }
    // Finds the tab's link by its text. It is null without a settings screen, since callers also
    // ask while the screen is still on its way.
    TabLink* link(const QString& label) const {
        return screen()
                   ? shownChild<TabLink>(screen()->strip(), [&](TabLink* l) { return l->text() == label; })
                   : nullptr;
    }
    static inline std::shared_ptr<FakeSeanceAudio> audio;
    static inline CalendarPort* noMeeting = nullptr;
    static inline Seance::Dependencies seanceParts;
};

TEST_F(SettingsDisplay, AccountFromTheSidebarSavesTheProfileAndPicksAPicture) {
    click(rail()->settingsRow());
    ASSERT_TRUE(spinUntil([&] { return tabView<AccountTab>(); }));
    EXPECT_EQ(app->model().place(), Place::settings("account"));
    AccountTab* account = tabView<AccountTab>();
    ProfileCard* card = account->profileCard();
    // The profile, the passkeys and the devices may arrive at different moments, and the lists are
    // read through pointers below, so the test waits for the three together.
    ASSERT_TRUE(spinUntil([&] { return card->isLoaded() && account->passkeys() && account->devices(); }));
    EXPECT_TRUE(spinUntil([&] { return link("Account") && link("Account")->isOn(); }));
    EXPECT_EQ(account->passkeys()->size(), 1u);
    ASSERT_EQ(account->devices()->size(), 1u);

    // The name and the time zone, saved with one click.
    QLineEdit* name = card->nameField()->editor();
    // The click puts the focus in the field and selectAll() marks the old name, so the typed keys
    // replace it instead of adding to it.
    click(name);
    name->selectAll();
    QTest::keyClicks(name, "Ada Lovelace");
    card->zoneField()->setValue("Asia/Kolkata");
    click(card->saveButton());
    ASSERT_TRUE(spinUntil([&] { return hasToast("Saved"); }, 10000)) << toastTexts().toStdString();
    // Read from the database, so the save is proven in the service and not just in the window.
    EXPECT_EQ(query("SELECT name FROM accounts WHERE id = 'local'"), "Ada Lovelace");
    // Settings are stored as JSON, which is why the expected text has quotes of its own.
    EXPECT_EQ(query("SELECT value FROM space_settings WHERE space = 'personal-local' AND key = 'timezone'"),
              "\"Asia/Kolkata\"");
    EXPECT_EQ(app->model().me()->account.name, "Ada Lovelace");
    EXPECT_EQ(card->zoneField()->value(), "Asia/Kolkata");
    // With the changes stored there is nothing left to save, so the button goes back to disabled.
    EXPECT_FALSE(card->saveButton()->isEnabled());

    // A picture, picked in the file dialog, is squared and shows as the avatar.
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(QColor("#6E56CF"));
    // The square cut from 600 × 400 runs from x = 100 to 500, so this yellow block, from 200 to
    // 400, stays whole and in the middle.
    QPainter(&photo).fillRect(200, 100, 200, 200, QColor("#F5D90A"));
    const QString path = dir.filePath("portrait.png");
    ASSERT_TRUE(photo.save(path));
    click(card->pictureField()->changeButton());
    QFileDialog* picker = nullptr;
    // The dialog appears some time after the click; the condition fetches it and waits until it is
    // visible before a file is selected.
    ASSERT_TRUE(spinUntil([&] { return (picker = card->pictureField()->picker()) && picker->isVisible(); }));
    picker->selectFile(path);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base still runs the file dialog's own version.
    static_cast<QDialog*>(picker)->accept();
    ASSERT_TRUE(spinUntil([&] { return hasToast("Picture saved"); }, 10000));
    EXPECT_TRUE(app->model().me()->account.avatar.startsWith("/api/pictures/"));
    EXPECT_EQ(query("SELECT what FROM media WHERE owner = 'local'"), "avatar");
    // The field is asked for again on each turn, as the card may put a new one in its place once
    // there is a picture to remove.
    ASSERT_TRUE(spinUntil([&] { return card->pictureField() && card->pictureField()->removeButton(); }));
    // The square comes back from the service and shows in the avatar.
    EXPECT_TRUE(spinUntil([&] {
        Picture* picture = card->pictureField()->pictureButton()->findChild<Picture*>();
        return picture && picture->hasImage();
    }));
    shoot("settings", "account-saved-light.png", 600);
}

TEST_F(SettingsDisplay, DeviceTabFromALinkSetsTheLanguageForTheNextSeanceAndOpenAtLogin) {
    click(rail()->settingsRow());
    ASSERT_TRUE(spinUntil([&] { return screen(); }));
    // Kept to compare addresses later: the link has to change the tab inside the same screen, not
    // open a second one.
    SettingsScreen* kept = screen();
    ASSERT_TRUE(app->model().openLink("tesquaar://settings?tab=device"));
    ASSERT_TRUE(spinUntil([&] { return tabView<DeviceTab>(); }));
    EXPECT_EQ(screen(), kept) << "the settings screen stays across tabs";
    EXPECT_TRUE(spinUntil([&] { return link("This computer") && link("This computer")->isOn(); }));
    // This computer's settings belong to no space, so the tab has no space picker.
    EXPECT_FALSE(screen()->picker());
    DeviceTab* device = tabView<DeviceTab>();

    pick(openMenuOf(device->languageField()), "English");
    EXPECT_EQ(engines->seance().language(), SeanceLanguage::english);
    EXPECT_EQ(QSettings().value("seance.language"), QVariant("en-GB"));

    click(device->loginSwitch());
    EXPECT_TRUE(device->loginSwitch()->isChecked());
    QFile entry(Autostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line break in front makes sure that Exec starts a line and isn't part of another key or
    // value.
    EXPECT_TRUE(entry.readAll().contains("\nExec="));
    shoot("settings", "device-changed-light.png", 600);

    // The next séance is transcribed in English.
    auto* seanceRow = qobject_cast<SeanceRailRow*>(rail()->seanceRow());
    ASSERT_TRUE(seanceRow);
    click(seanceRow->row());
    SeanceScreen* seance = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (seance = shownScreen<SeanceScreen>()); }));
    // Emptied first, so the entry checked below has to come from this start.
    audio->log.clear();
    click(seance->bar()->startButton());
    ASSERT_TRUE(spinUntil([this] { return engines->seance().state().is(C::listening); }, 10000));
    // The fake audio logs what it is started with, so the language is checked where it is used and
    // not just where it is stored.
    EXPECT_TRUE(audio->log.contains("start Me en-GB")) << audio->log.join(" | ").toStdString();
}

TEST_F(SettingsDisplay, RoutinesArePausedAndDeleted) {
    ASSERT_TRUE(app->model().openLink("tesquaar://settings?tab=nolvar"));
    RoutinesPart* routines = nullptr;
    // The part can exist before its list has loaded; routines() is null until then and is read
    // through a pointer below.
    ASSERT_TRUE(spinUntil([&] {
        return screen() && screen()->tabView() &&
               (routines = screen()->tabView()->findChild<RoutinesPart*>()) && routines->routines();
    }));
    // Two spaces: the picker shows; the personal space holds the routines.
    ASSERT_TRUE(screen()->picker());
    // The picker exists before it is laid out, so its final width is waited for as well.
    EXPECT_TRUE(
        spinUntil([&] { return screen()->picker()->isVisible() && screen()->picker()->width() == 192; }));
    EXPECT_EQ(screen()->route().chosen.id, "personal-local");
    EXPECT_EQ(routines->routines()->size(), 2u);

    // The rows show a moment after the list loads: on a slow machine, not yet when it has.
    MSwitch* pause = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (pause = shownChild<MSwitch>(
                    routines, [](MSwitch* s) { return s->accessibleName() == "Pause Monday plan"; }));
    }));
    click(pause);
    // The switch's name tells what a click would do next, so "Resume" in place of "Pause" shows
    // that the pause has taken effect.
    ASSERT_TRUE(spinUntil([&] {
        return shownChild<MSwitch>(routines,
                                   [](MSwitch* s) { return s->accessibleName() == "Resume Monday plan"; });
    }));
    // Asks the database itself for a typed value, so paused is compared as a 64-bit integer and
    // not as text.
    EXPECT_EQ(service->database().query("SELECT paused FROM routines WHERE id = 'rt-monday'")->front()[0],
              service::Database::Value(std::int64_t(1)));

    IconButton* remove = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (remove = shownChild<IconButton>(
                    routines, [](IconButton* b) { return b->label() == "Delete Friday wrap-up"; }));
    }));
    click(remove);
    ASSERT_TRUE(spinUntil([&] { return routines->routines()->size() == 1u; }));
    EXPECT_EQ(query("SELECT id FROM routines WHERE id = 'rt-friday'"), "<none>");
    shoot("settings", "nolvar-changed-light.png", 600);

    // Another space on the picker: a new tab view, with that space's (empty) list.
    pick(openMenuOf(screen()->picker()), "Studio");
    // The old view's part may already be deleted, so `routines` is only compared as an address
    // here. A different part with a loaded, empty list is the new space's.
    ASSERT_TRUE(spinUntil([&] {
        RoutinesPart* part = screen()->tabView()->findChild<RoutinesPart*>();
        return part && part != routines && part->routines() && part->routines()->empty();
    }));
    EXPECT_EQ(screen()->route().chosen.id, "team-studio");
}

// With a team space all nine tabs show; at the window's default size they stand on one line, whichever is
// the shown one.
TEST_F(SettingsDisplay, TheTabsFitOnOneLineAtTheDefaultSize) {
    // The result depends on the width, so the test stops here if the window opened at another
    // size.
    ASSERT_EQ(window->size(), MainWindow::defaultSize);
    // The shown tab is changed because its link may take another width than the rest; account
    // comes last, and the shot at the end relies on that.
    for (const char* key : {"integrations", "usage", "account"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(app->model().openLink(QStringLiteral("tesquaar://settings?tab=%1").arg(key)));
        QList<TabLink*> links;
        // The links are collected anew on each turn until their number is right and the route has
        // the new key, so none from an earlier strip is measured.
        ASSERT_TRUE(spinUntil([&] {
            links = screen() ? screen()->strip()->findChildren<TabLink*>() : QList<TabLink*>();
            return links.size() == SettingsTab::all().size() && screen()->route().key == key;
        }));
        // Places read before the layout has come to rest could pass or fail by chance.
        ASSERT_TRUE(settled([&] {
            QList<QRect> places;
            for (TabLink* link : links)
                places.append(link->geometry());
            return places;
        }));
        for (TabLink* link : links)
            EXPECT_EQ(link->y(), links.first()->y()) << link->text().toStdString() << " wrapped";
        // The same y isn't enough: a single line could still run out of the strip on the right.
        EXPECT_LE(links.last()->geometry().right(), screen()->strip()->width());
    }
    ASSERT_TRUE(spinUntil([&] {
        auto* account = tabView<AccountTab>();
        return account && account->profileCard()->isLoaded() && account->devices();
    }));
    shootBoth("settings", "tabs-one-line", 600);
}

TEST_F(SettingsDisplay, EveryTabInLightAndDark) {
    ASSERT_TRUE(app->model().openLink("tesquaar://settings?tab=account"));
    ASSERT_TRUE(spinUntil([&] { return tabView<AccountTab>(); }));
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // The theme is the outer loop, so it is switched once and the tabs are then visited in it
        // one after the other.
        storeTheme(theme);
        for (const SettingsTab& tab : SettingsTab::all()) {
            TabLink* tabLink = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (tabLink = link(tab.label)); })) << tab.key.toStdString();
            click(tabLink);
            ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::settings(tab.key); }));
            // The model's place can change before the screen follows, so the route and the marked
            // link are waited for too; otherwise the shot could show the tab before.
            ASSERT_TRUE(spinUntil([&] {
                TabLink* shown = link(tab.label);
                return screen()->route().key == tab.key && shown && shown->isOn();
            }));
            // The account tab fills in after it opens, and a shot taken too early would show it
            // still loading.
            if (tab.key == "account") {
                ASSERT_TRUE(spinUntil([&] {
                    auto* account = tabView<AccountTab>();
                    return account && account->profileCard()->isLoaded() && account->devices();
                }));
            }
            // The names join tab and theme, as in "account-dark.png", so the two passes don't
            // overwrite each other's pictures.
            shoot("settings", tab.key + "-" + theme + ".png", 600);
        }
    }
}
