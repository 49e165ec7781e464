#pragma once

// The keyboard walk (support/FocusWalk.h) through the places of the real main window against nolvar-service:
// what the walk tests of the places, the settings and the panels share.

#include "shell/MainView.h"
#include "shell/PlaceView.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace nolvar::test {

class WalkWindow : public ServiceWindowFixture {
protected:
    // Waits until what `root` shows holds still (the rows a load brings, fades), so the walk meets the
    // place as a person does.
    static void waitStill(QWidget* root) {
        settled(
            [root] {
                int shown = 0;
                for (QWidget* widget : root->findChildren<QWidget*>())
                    shown += widget->isVisible() ? 1 : 0;
                return shown;
            },
            10000);
        QTest::qWait(200);
    }

    // The local account works in a team space, "Studio", that Bea belongs to as well.
    void workInStudio() {
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', "
                            "'Studio', 'studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('bea', 'bea@studio.example', 'Bea Moreau', 'team-studio')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', "
                            "'owner'), ('team-studio', 'bea', 'member')"));
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
    }

    // A place's walk: its content, then the sidebar.
    WalkPlan placePlan() const {
        WalkPlan plan;
        plan.root = window;
        plan.regions = {mainView()->placeView(), mainView()->side()};
        return plan;
    }

    // Walks the window from `start` (the place's row in the sidebar when none) and says what is wrong.
    void expectSoundWalk(const WalkPlan& plan, QWidget* start) {
        waitStill(plan.root);
        FocusWalk walk;
        const QStringList failures = walk.walk(plan, start);
        EXPECT_TRUE(failures.isEmpty())
            << failures.join("\n").toStdString() << "\nTab went: " << walk.forwardNames().toStdString();
    }
};

} // namespace nolvar::test
