// The keyboard walk through the dialogs the settings open, in the real main window against nolvar-service:
// each opened by Return on its button puts the keys on its first control; Tab and Shift+Tab go round its
// controls only (every one shown, named and in screen order); Escape closes it and gives the keys back to
// the button that opened it.

#include "app/Walk.h"
#include "design/DialogHost.h"
#include "session/SettingsTab.h"
#include "settings/SettingsScreen.h"

#include <QAbstractButton>
#include <QPointer>

using namespace nolvar;
using namespace nolvar::test;

namespace {

struct DialogCase {
    const char* name;
    bool team;
    // The settings tab that holds the button, and the button's accessible name.
    const char* tab;
    const char* opener;
};

class WalkDialogs : public WalkWindow, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        if (GetParam().team) {
            auto& db = service->database();
            ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', "
                                "'Studio', 'studio', 'team')"));
            ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                                "('bea', 'bea@studio.example', 'Bea Moreau', 'team-studio')"));
            ASSERT_TRUE(
                db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', "
                        "'owner'), ('team-studio', 'bea', 'member')"));
            ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
        }
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // The shown control under `root` named `name` that Tab stops at (a button, a card a press opens).
    static QWidget* controlNamed(QWidget* root, const QString& name) {
        for (auto* control : root->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
                (control->accessibleName() == name || (button && button->text() == name)))
                return control;
        }
        return nullptr;
    }
};

TEST_P(WalkDialogs, HoldsTheKeysAndGivesThemBack) {
    const DialogCase& c = GetParam();
    const QString key = QString::fromLatin1(c.tab);
    openSettingsTab(model(), *std::find_if(SettingsTab::all().begin(), SettingsTab::all().end(),
                                           [&](const SettingsTab& tab) { return tab.key == key; }));
    QPointer<QWidget> opener;
    const auto find = [&] {
        auto* screen = shownScreen<SettingsScreen>();
        // Under the screen: a list laid out wider than its part is laid in the page's column.
        opener = screen && screen->tabView() ? controlNamed(screen, QString::fromUtf8(c.opener)) : nullptr;
        return opener != nullptr;
    };
    ASSERT_TRUE(spinUntil(find)) << "no button " << c.opener;
    // The tab may build its view again as the rest loads.
    waitStill(window);
    ASSERT_TRUE(spinUntil(find)) << "no button " << c.opener;
    DialogHost* host = DialogHost::of(window->root());
    ASSERT_TRUE(host);

    // Return on the button, as a keyboard user opens it.
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return opener->hasFocus(); }, 5000));
    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !host->topId().isEmpty() && !host->stops().isEmpty(); }))
        << "Return on " << c.opener << " opened no dialog";
    waitStill(host);
    QWidget* first = QApplication::focusWidget();
    EXPECT_TRUE(first && host->stops().contains(first))
        << "opening put the keys on " << FocusWalk::describe(first).toStdString();
    const QList<QWidget*> stops = host->stops();
    const auto field = std::find_if(stops.begin(), stops.end(),
                                    [](QWidget* w) { return !qobject_cast<QAbstractButton*>(w); });
    if (field != stops.end()) {
        EXPECT_EQ(first, *field) << "the keys went to " << FocusWalk::describe(first).toStdString()
                                 << ", not the dialog's first field";
    }

    WalkPlan plan;
    plan.root = host;
    FocusWalk walk;
    const QStringList failures = walk.walk(plan);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString()
                                    << "\nTab went: " << walk.forwardNames().toStdString();

    // Escape from the last control closes it; the keys go back to the button.
    if (!walk.forward.isEmpty() && walk.forward.constLast().widget)
        walk.forward.constLast().widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return host->topId().isEmpty(); })) << "Escape left the dialog open";
    EXPECT_TRUE(spinUntil([&] { return opener && opener->hasFocus(); }, 5000))
        << "closing gave the keys to " << FocusWalk::describe(QApplication::focusWidget()).toStdString();
}

const DialogCase cases[] = {
    {"ConnectANotebook", false, "integrations", "Connect Notion"},
    {"SlackOptions", false, "integrations", "Slack"},
    {"AConnectorsSettings", false, "integrations", "Settings Veskan"},
    {"AProject", false, "integrations", "Atlas web"},
    {"AProjectByHand", false, "integrations", "Use the API instead"},
    {"AddSomeone", true, "workspace", "Add someone"},
    {"LeaveTheSpace", true, "workspace", "Leave Studio"},
};

INSTANTIATE_TEST_SUITE_P(Settings, WalkDialogs, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
