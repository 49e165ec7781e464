#include "client/Settings.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

} // namespace

// An empty file reads every setting as its default, and nothing is stored by reading.
TEST_F(SettingsTest, AbsentKeysReadAsTheirDefaults) {
    EXPECT_EQ(settings::theme.read(), "system");
    EXPECT_FALSE(settings::chimeMuted.read());
    EXPECT_FALSE(settings::railFolded.read());
    EXPECT_TRUE(settings::seanceTranscript.read());
    EXPECT_TRUE(settings::captureSystemAudio.read());
    EXPECT_TRUE(settings::notifyToSend.read());
    EXPECT_TRUE(settings::seanceCalendars.read().isEmpty());
    EXPECT_EQ(settings::profile.stored(), std::nullopt);
    EXPECT_FALSE(settings::theme.isStored());
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// Values go into the file under the keys other versions of the app read, in the file's own forms, and read
// back the same.
TEST_F(SettingsTest, ValuesRoundTripUnderTheirKeys) {
    settings::theme.write("dark");
    settings::chimeMuted.write(true);
    settings::seanceCalendars.write({"home", "work"});
    settings::profile.write(R"({"name":"Ada"})");
    settings::notifyReminders.write(false);

    QSettings file;
    EXPECT_EQ(file.value("nolvar-theme"), QVariant("dark"));
    EXPECT_EQ(file.value("chime.muted"), QVariant(true));
    EXPECT_EQ(file.value("seance.calendars").toStringList(), QStringList({"home", "work"}));
    EXPECT_EQ(file.value("notify.reminders"), QVariant(false));

    EXPECT_EQ(settings::theme.read(), "dark");
    EXPECT_TRUE(settings::chimeMuted.read());
    EXPECT_EQ(settings::seanceCalendars.read(), QStringList({"home", "work"}));
    EXPECT_EQ(settings::profile.stored(), QByteArray(R"({"name":"Ada"})"));
    EXPECT_FALSE(settings::notifyReminders.read());

    settings::theme.remove();
    EXPECT_EQ(settings::theme.read(), "system");
    EXPECT_FALSE(QSettings().contains("nolvar-theme"));
}

// Values as the file gives them back after a restart: Booleans as text, a one-element list as text, and
// values of the wrong kind, which read as the default.
TEST_F(SettingsTest, StoredFormsReadAsBefore) {
    struct Case {
        QVariant stored;
        bool on;
    };
    for (const Case& c : {Case{false, false}, Case{"false", false}, Case{true, true}, Case{"true", true},
                          Case{0, true}, Case{"off", true}}) {
        QSettings().setValue("notify.stillListening", c.stored);
        EXPECT_EQ(settings::notifyStillListening.read(), c.on) << c.stored.toString().toStdString();
    }

    QSettings().setValue("chime.muted", "true");
    EXPECT_TRUE(settings::chimeMuted.read());
    QSettings().setValue("seance.calendars", "work");
    EXPECT_EQ(settings::seanceCalendars.read(), QStringList{"work"});
    QSettings().setValue("seance.calendars", 3);
    EXPECT_TRUE(settings::seanceCalendars.read().isEmpty());
    QSettings().setValue("seance.language", QStringList({"fr-FR", "en-GB"}));
    EXPECT_EQ(settings::seanceLanguage.read(), "");
}
