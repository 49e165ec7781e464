// The sweep of the settings' account tab and routines: each change a person makes there, refused by
// nolvar-service, tried again, answered late after the person left, and late at sign-out (see Sweep.h).

#include "app/Sweep.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "settings/AccountTab.h"
#include "settings/AnswersPart.h"
#include "settings/PrivacyPart.h"
#include "settings/ProfileCard.h"
#include "settings/SettingsScreen.h"
#include "settings/kit/PictureField.h"
#include "settings/kit/RoutinesPart.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QUrl>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Null when the settings screen is not shown and also when another tab is open, since the cast
// fails then. The cases below use the result unchecked, so they rely on openAccount() having
// succeeded first.
AccountTab* accountTab(Sweep& s) {
    auto* screen = s.shownScreen<SettingsScreen>();
    return screen ? qobject_cast<AccountTab*>(screen->tabView()) : nullptr;
}

// The account tab, its profile and lists loaded.
void openAccount(Sweep& s) {
    ASSERT_TRUE(s.model().openLink("tesquaar://settings?tab=account"));
    ASSERT_TRUE(spinUntil([&] {
        // Looked up anew each round: right after the link is opened the screen or the tab may not
        // exist yet.
        AccountTab* tab = accountTab(s);
        return tab && tab->isVisible() && tab->profileCard()->isLoaded() && tab->passkeys() && tab->devices();
    }));
}

// Found by type among the tab's descendants, so it does not matter how deep the part sits. Null
// while no settings screen is shown or the open tab has no such part.
RoutinesPart* routinesPart(Sweep& s) {
    auto* screen = s.shownScreen<SettingsScreen>();
    QWidget* tab = screen ? screen->tabView() : nullptr;
    return tab ? tab->findChild<RoutinesPart*>() : nullptr;
}

void openRoutines(Sweep& s) {
    ASSERT_TRUE(s.model().openLink("tesquaar://settings?tab=nolvar"));
    ASSERT_TRUE(spinUntil([&] {
        RoutinesPart* part = routinesPart(s);
        // At least one row has to be listed, so a service without routines would run into the
        // timeout here. The row arrange() inserts guarantees one.
        return part && part->isVisible() && part->routines() && !Sweep::rowTitles(part->list()).isEmpty();
    }));
}

// A switch of the account tab, clicked; what it shows is its state.
SweepCase accountSwitch(std::string name, std::function<MSwitch*(AccountTab*)> of, std::string column,
                        std::string on) {
    // The functions stored here outlive this call, so they capture `of`, `column` and `on` by
    // value. `of` is asked for the switch at each use, so no widget pointer is kept between tries.
    SweepCase c;
    c.name = std::move(name);
    c.method = "PATCH";
    c.path = "/api/me";
    c.open = openAccount;
    // The try's number is unused: a click flips whatever state the switch is in, so there is no
    // wanted value per try.
    c.change = [of](Sweep& s, int) { click(of(accountTab(s))); };
    c.shown = [of](Sweep& s) { return Sweep::onOff(of(accountTab(s))->isChecked()); };
    // `column` goes into the SQL as it is and must be a plain column name. The stored text counts
    // as on only when it equals `on`: with "yes" for analytics, "yes" reads as on, and another
    // value, or no row at all, reads as off.
    c.held = [column, on](Sweep& s) {
        return Sweep::onOff(s.query("SELECT " + column + " FROM accounts WHERE id = 'local'") == on);
    };
    return c;
}

// A picture file a person picks, a different colour for each try.
QString pictureFile(Sweep& s, int attempt) {
    QImage photo(320, 240, QImage::Format_RGB32);
    // Tries 0 to 3 give the hues 0, 80, 160 and 240, all inside the 0 to 359 that fromHsv takes,
    // so no two pictures look alike.
    photo.fill(QColor::fromHsv(attempt * 80, 160, 200));
    const QString path = s.dir.filePath(QStringLiteral("portrait-%1.png").arg(attempt));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the path.
    EXPECT_TRUE(photo.save(path));
    return path;
}

void pickPicture(Sweep& s, const QString& path) {
    PictureField* field = accountTab(s)->profileCard()->pictureField();
    click(field->changeButton());
    QFileDialog* picker = nullptr;
    // The dialog is fetched inside the wait, as it need not exist yet when the click returns.
    // Selecting a file before it is visible would risk a null pointer.
    ASSERT_TRUE(spinUntil([&] { return (picker = field->picker()) && picker->isVisible(); }));
    picker->selectFile(path);
    // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The call
    // is virtual, so the file dialog's own accept() still runs and takes the selected file.
    static_cast<QDialog*>(picker)->accept();
}

std::vector<SweepCase> settingCases() {
    std::vector<SweepCase> all;

    {
        SweepCase c;
        c.name = "Profile name";
        c.method = "PATCH";
        c.path = "/api/me";
        c.open = openAccount;
        c.change = [](Sweep& s, int attempt) {
            // Indexed by the try, so `attempt` must stay within 0 to 3. The first two are equal
            // because the second try repeats the refused one.
            static const char* const names[] = {"Ada Refused", "Ada Refused", "Ada Late", "Ada Gone"};
            ProfileCard* card = accountTab(s)->profileCard();
            // After a refusal the field should still hold "Ada Refused", so the second try merely
            // presses save again. Typing happens when the text differs, as on the third try with
            // "Ada Late".
            if (card->nameField()->editor()->text() != names[attempt])
                typeInto(card->nameField()->editor(), names[attempt]);
            click(card->saveButton());
        };
        // The name the window shows is the signed-in account's, in the sidebar.
        c.shown = [](Sweep& s) { return s.rail()->accountRow()->displayName(); };
        c.held = [](Sweep& s) {
            return QString::fromStdString(s.query("SELECT name FROM accounts WHERE id = 'local'"));
        };
        c.typed = [](Sweep& s) { return accountTab(s)->profileCard()->nameField()->editor()->text(); };
        // Has to stay the same text as the first entry of `names`, which is what the refused try
        // leaves in the field.
        c.typedText = QStringLiteral("Ada Refused");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Profile picture";
        c.method = "PUT";
        c.path = "/api/media/avatar";
        c.open = openAccount;
        c.change = [](Sweep& s, int attempt) { pickPicture(s, pictureFile(s, attempt)); };
        c.shown = [](Sweep& s) {
            // Only the last part of the avatar's path is kept, so that "some/path/abc" becomes
            // "abc" and can be set against the media id read in `held`. A visible remove button is
            // what tells that the card shows a picture at all.
            const QString avatar = s.model().me() ? s.model().me()->account.avatar : QString();
            PictureField* field = accountTab(s)->profileCard()->pictureField();
            const bool removable = field && field->removeButton() && field->removeButton()->isVisible();
            return removable ? avatar.section('/', -1) : QStringLiteral("none");
        };
        c.held = [](Sweep& s) {
            const std::string id = s.query("SELECT id FROM media WHERE owner = 'local' AND what = 'avatar'");
            return id == "<none>" ? QStringLiteral("none") : QString::fromStdString(id);
        };
        all.push_back(c);
    }
    all.push_back(accountSwitch(
        "Show the model used", [](AccountTab* tab) { return tab->answersPart()->showModelSwitch(); },
        "show_model", "1"));
    all.push_back(accountSwitch(
        "Cookies", [](AccountTab* tab) { return tab->privacyPart()->cookiesSwitch(); }, "analytics", "yes"));
    all.push_back(accountSwitch(
        "Improve Nolvar for everyone", [](AccountTab* tab) { return tab->privacyPart()->improveSwitch(); },
        "improve", "1"));
    {
        // This service's passkeys are made on its account page: the app asks for the options, then opens
        // that page in the browser, and what the person sees of it is the browser's page.
        SweepCase c;
        c.name = "Add a passkey";
        c.method = "POST";
        c.path = "/api/auth/passkey/register/options";
        c.open = openAccount;
        c.change = [](Sweep& s, int) {
            // A click while the previous request is still under way would not be a new try, so the
            // tab has to be done adding first.
            ASSERT_TRUE(spinUntil([&] { return !accountTab(s)->adding(); }));
            clickFound([&]() -> QWidget* {
                auto* shown = accountTab(s);
                return shown ? shown->addButton() : nullptr;
            });
        };
        const auto pages = [](Sweep& s) {
            int opened = 0;
            // Only the path is compared, so host and query do not matter. Two account pages and
            // one other page opened give "account page opened 2 times".
            for (const QUrl& page : s.browser.opened)
                opened += page.path() == "/settings/account" ? 1 : 0;
            return QStringLiteral("account page opened %1 times").arg(opened);
        };
        // One reading serves for both sides, because the pages handed to the browser are the only
        // trace this case looks at.
        c.shown = pages;
        c.held = pages;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a passkey";
        c.method = "DELETE";
        c.path = "/api/auth/passkeys/:id";
        c.open = openAccount;
        c.change = [](Sweep& s, int attempt) {
            // The first try and the second remove the same passkey.
            static const char* const names[] = {"Key one", "Key one", "Key two", "Key three"};
            const QString name = QString::fromUtf8(names[attempt]);
            AccountTab* tab = accountTab(s);
            IconButton* remove = nullptr;
            // The rows are collected again each round, so a list rebuilt after an earlier answer
            // is no trouble. Hidden rows are skipped, and the name must match one that arrange()
            // stored.
            ASSERT_TRUE(spinUntil([&] {
                for (Row* row : tab->passkeyList()->findChildren<Row*>())
                    if (row->isVisible() && row->titleLabel()->text() == name)
                        remove = row->findChild<IconButton*>();
                return remove != nullptr;
            })) << name.toStdString();
            click(remove);
        };
        c.shown = [](Sweep& s) { return Sweep::rowTitles(accountTab(s)->passkeyList()); };
        // arrange() dates the keys a day apart, so this order is Key one, Key two, Key three, less
        // those removed.
        c.held = [](Sweep& s) { return s.column("SELECT name FROM passkeys ORDER BY created_at"); };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Sign a device out";
        c.method = "DELETE";
        c.path = "/api/devices/:id";
        c.open = openAccount;
        c.change = [](Sweep& s, int attempt) {
            // The same names arrange() issues tokens for; a name without a token would never get a
            // row, and the wait below would fail.
            static const char* const names[] = {"Old laptop", "Old laptop", "Office desktop", "Spare tablet"};
            const QString name = QString::fromUtf8(names[attempt]);
            AccountTab* tab = accountTab(s);
            MButton* signOut = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                for (Row* row : tab->deviceList()->findChildren<Row*>())
                    if (row->isVisible() && row->titleLabel()->text() == name)
                        signOut = row->findChild<MButton*>();
                return signOut != nullptr;
            })) << name.toStdString();
            click(signOut);
        };
        // This computer's own device goes at sign-out; the others are what the case is about.
        c.shown = [](Sweep& s) {
            // The separator goes with the name: "Test computer, Old laptop, Office desktop"
            // becomes "Old laptop, Office desktop". It matches only while another device follows
            // this one in the list.
            return Sweep::rowTitles(accountTab(s)->deviceList()).remove(QStringLiteral("Test computer, "));
        };
        c.held = [](Sweep& s) {
            // The tokens are issued in a quick loop and may share a created_at, so rowid settles
            // ties in the order they were issued.
            return s.column(
                "SELECT device FROM tokens WHERE device <> 'Test computer' ORDER BY created_at, rowid");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Pause a routine";
        c.method = "PATCH";
        c.path = "/api/routines/:id";
        c.open = openRoutines;
        // Matched by the end of the accessible name, so the words before the title may change with
        // the switch's state. Null when no such switch is visible.
        const auto toggle = [](Sweep& s) {
            MSwitch* found = nullptr;
            for (MSwitch* w : routinesPart(s)->findChildren<MSwitch*>())
                if (w->isVisible() && w->accessibleName().endsWith(QStringLiteral(" Monday plan")))
                    found = w;
            return found;
        };
        c.change = [toggle](Sweep& s, int) {
            MSwitch* found = nullptr;
            // Waits for the switch to be enabled too, since a click on a disabled one does
            // nothing.
            ASSERT_TRUE(spinUntil([&] { return (found = toggle(s)) && found->isEnabled(); }));
            click(found);
        };
        c.shown = [toggle](Sweep& s) {
            MSwitch* found = toggle(s);
            // The switch is on while the routine runs, but the column stores `paused`, so the
            // state is inverted here: a checked switch reads as off, the same as a stored paused
            // value other than "1".
            return found ? Sweep::onOff(!found->isChecked()) : QStringLiteral("no switch");
        };
        c.held = [](Sweep& s) {
            return Sweep::onOff(s.query("SELECT paused FROM routines WHERE id = 'rt-monday'") == "1");
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Delete a routine";
        c.method = "DELETE";
        c.path = "/api/routines/:id";
        c.open = openRoutines;
        c.change = [](Sweep& s, int attempt) {
            // Only "Daily digest" is inserted by arrange(); the other two must already be in the
            // fixture's data.
            static const char* const titles[] = {"Daily digest", "Daily digest", "Friday wrap-up",
                                                 "Monday plan"};
            IconButton* remove = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                // The button is told by its whole label, for instance "Delete Daily digest", and
                // must be enabled, or the click would be lost.
                for (IconButton* b : routinesPart(s)->findChildren<IconButton*>())
                    if (b->isVisible() && b->isEnabled() &&
                        b->label() == QStringLiteral("Delete ") + titles[attempt])
                        remove = b;
                return remove != nullptr;
            })) << titles[attempt];
            click(remove);
        };
        c.shown = [](Sweep& s) { return Sweep::rowTitles(routinesPart(s)->list()); };
        c.held = [](Sweep& s) {
            return s.column("SELECT title FROM routines WHERE space = 'personal-local' ORDER BY title");
        };
        all.push_back(c);
    }
    return all;
}

class SettingsSweep : public Sweep {
protected:
    void arrange() override {
        // Everything is written before startApp(), so the app's first load already finds it. Rows
        // added later would be missing from the lists until they are loaded again.
        auto& db = service->database();
        // Passkeys and devices to remove one by one, and a third routine.
        ASSERT_TRUE(db.exec("INSERT INTO passkeys (id, account, name, created_at) VALUES "
                            "('pk-1', 'local', 'Key one', '2026-03-04T09:00:00Z'), "
                            "('pk-2', 'local', 'Key two', '2026-03-05T09:00:00Z'), "
                            "('pk-3', 'local', 'Key three', '2026-03-06T09:00:00Z')"));
        // One token makes one device row; these names are the ones the sign-out case looks for.
        for (const char* name : {"Old laptop", "Office desktop", "Spare tablet"})
            service->issueToken(service::ServiceApp::localAccount, name);
        ASSERT_TRUE(db.exec("INSERT INTO routines (id, space, title, when_text, lands) VALUES "
                            "('rt-daily', 'personal-local', 'Daily digest', 'Every day at 8:00', 'Chat')"));
        startApp();
    }
};

TEST_P(SettingsSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

// gtest builds the cases before a test runs, when there is no window yet. That is why their
// functions take the Sweep and look widgets up when called.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsSweep, ::testing::ValuesIn(settingCases()), sweepCaseName);

} // namespace
