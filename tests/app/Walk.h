#pragma once

// The keyboard walk (support/FocusWalk.h) through the places of the real main window against nolvar-service:
// what the walk tests of the places, the settings and the panels share.

#include "ask/composer/Composer.h"
#include "client/API.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "service/routes/ChatStore.h"
#include "shell/MainView.h"
#include "shell/PlaceView.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace nolvar::test {

class WalkWindow : public ServiceWindowFixture {
protected:
    // Whether a reply of the service is still awaited: a place loading shows what it had until it comes.
    static bool awaitingReply() {
        const auto replies = API::sharedSession().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        return std::any_of(replies.begin(), replies.end(),
                           [](QNetworkReply* reply) { return !reply->isFinished(); });
    }

    // Waits until every reply the place asked for has come and what `root` shows holds still after it (the
    // rows a load brings, fades), so the walk meets the place loaded, as a person does. A quiet spell alone
    // may end before a slow reply comes.
    static void waitStill(QWidget* root) {
        QElapsedTimer still;
        int last = -1;
        spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            int shown = 0;
            for (QWidget* widget : root->findChildren<QWidget*>())
                shown += widget->isVisible() ? 1 : 0;
            if (awaitingReply() || shown != last) {
                last = shown;
                still.start();
                return false;
            }
            return still.elapsed() >= 60;
        });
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

    // A stored chat, "card-chat", of `count` answers that each propose a task ("Call Ana 1"...), all open.
    void storeCardChat(int count) {
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES "
                            "('card-chat', 'personal-local', 'Tasks to add', '')"));
        for (int i = 0; i < count; ++i) {
            const QString task = QStringLiteral("Call Ana %1").arg(i + 1);
            ASSERT_TRUE(service::chatstore::put(db, "card-chat", 2 * i,
                                                QJsonObject{{"role", "u"}, {"text", "Remind me: " + task}}));
            const QJsonObject card{
                {"id", QStringLiteral("k%1").arg(i + 1)},
                {"verb", "create_task"},
                {"title", "Add a task"},
                {"confirm", "Add it"},
                {"fields", QJsonArray{QJsonObject{
                               {"key", "title"}, {"label", "Task"}, {"edit", "text"}, {"value", task}}}},
                {"state", "open"}};
            ASSERT_TRUE(service::chatstore::put(db, "card-chat", 2 * i + 1,
                                                QJsonObject{{"role", "m"}, {"text", ""}, {"card", card}}));
        }
    }

    // Quick ask opened and active, the keys in its ask box: its view.
    PanelView* openQuickAsk() {
        QuickAsk& quick = engines->quickAsk();
        quick.start(model(), [this] { app->openMain(); });
        quick.show();
        auto* controller = dynamic_cast<PanelController*>(&quick.panel());
        EXPECT_TRUE(controller);
        if (!controller)
            return nullptr;
        PanelView* view = controller->view();
        EXPECT_TRUE(spinUntil([&] { return controller->isVisible() && view->composer(); }));
        QWidget* panel = view->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel, patientMs));
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel, 2000))
            QApplication::setActiveWindow(panel);
        EXPECT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && view->composer() && view->composer()->isAncestorOf(focus);
        })) << "the ask box does not take the keys";
        return view;
    }

    // A place's walk: its content, then the sidebar.
    WalkPlan placePlan() const {
        WalkPlan plan;
        plan.root = window;
        plan.regions = {mainView()->placeView(), mainView()->side()};
        return plan;
    }

    // `other` stands for another program's window: shown, and active in the main window's place.
    static void activateOther(QWidget& other) {
        other.setWindowTitle(QStringLiteral("Another program"));
        other.resize(300, 200);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, patientMs));
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, patientMs)) << "the other window never became active";
    }

    // Gives `control` the keys as Tab would, a key having been pressed since the pointer was used.
    static void tabInto(QWidget* control) {
        ASSERT_TRUE(control);
        ASSERT_TRUE(spinUntil([&] { return readyToClick(control); })) << "never shown";
        QTest::keyClick(control, Qt::Key_Shift);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return control->hasFocus(); }));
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

    // Picks `text` in the menu just opened, from the keyboard.
    static void pickByKeys(const QString& text) {
        // A menu opened through its anchor is deleted once it closes.
        QPointer<QMenu> menu = openedMenu();
        ASSERT_TRUE(menu) << "no menu for " << text.toStdString();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                chosen = action;
        ASSERT_TRUE(chosen) << text.toStdString();
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !menu || !menu->isVisible(); }));
    }

    // Presses `key` where the keys are, as the window hands it on.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at) << "nothing has the keys";
        QTest::keyClick(at->window()->windowHandle(), key, modifiers);
    }

    // The keys land on the control `where` accepts (`what`, for messages) and stay there while what set
    // them off settles; a reader is told so over the bus: the focused object is that control, shown, named
    // and focused.
    static void expectKeysOn(const std::function<bool(QWidget*)>& where, const std::string& what) {
        const auto there = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->isVisible() && where(focus);
        };
        FocusWalk walk;
        FocusStop stop;
        QString failure;
        // A landing may be under way (the keys are with nothing for a moment), and a late reply may rebuild
        // where they landed while they are read: they land again, and are read again.
        bool read = false;
        for (int attempt = 0; attempt < 3 && !read; ++attempt) {
            spinUntil(there, 10000);
            settled([] { return QApplication::focusWidget(); }, 5000);
            spinUntil(there, 10000);
            read = walk.readFocus(stop, failure);
        }
        ASSERT_TRUE(read) << what << ": " << failure.toStdString();
        EXPECT_TRUE(stop.widget && there() && stop.widget == QApplication::focusWidget())
            << "the keys should be on " << what << "; they are on " << stop.what().toStdString() << " "
            << FocusWalk::describe(stop.widget).toStdString();
        EXPECT_TRUE(stop.has(FocusWalk::focusedState))
            << "the reader is not told " << what << " has the keys";
        EXPECT_TRUE(stop.has(FocusWalk::showingState)) << what << " is not shown";
        EXPECT_FALSE(stop.name.trimmed().isEmpty()) << what << " has no name";
    }

    // Walks the window from `start` (the place's row in the sidebar when none) and says what is wrong; the
    // stops Tab went through.
    QList<FocusStop> expectSoundWalk(const WalkPlan& plan, QWidget* start) {
        waitStill(plan.root);
        FocusWalk walk;
        const QStringList failures = walk.walk(plan, start);
        EXPECT_TRUE(failures.isEmpty())
            << failures.join("\n").toStdString() << "\nTab went: " << walk.forwardNames().toStdString();
        return walk.forward;
    }

    // A reader tells each stop from the others by what it hears: no two read the same.
    static void expectStopsReadApart(const QList<FocusStop>& stops) {
        QSet<QString> heard;
        QStringList alike;
        for (const FocusStop& stop : stops) {
            const QString said = stop.name + QStringLiteral(" | ") + stop.description;
            if (heard.contains(said))
                alike.append(said);
            heard.insert(said);
        }
        EXPECT_TRUE(alike.isEmpty()) << "read alike: " << alike.join(", ").toStdString();
    }

    // Each row the walk stops on in the place's content says what it shows after its title.
    void expectRowsDescribed(const QList<FocusStop>& stops) {
        int rows = 0;
        for (const FocusStop& stop : stops) {
            if (stop.role != QLatin1String("list item") ||
                !mainView()->placeView()->isAncestorOf(stop.widget))
                continue;
            ++rows;
            EXPECT_FALSE(stop.description.isEmpty())
                << "the row " << stop.name.toStdString() << " says nothing more";
        }
        EXPECT_GT(rows, 0) << "the walk met no row";
    }
};

} // namespace nolvar::test
