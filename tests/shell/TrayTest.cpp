/*
 * Checks that the tray menu's entries track the séance's state and that the tray icon contrasts
 * with its panel. Changes enter through the test séance's set(), whose notifier signal runs the
 * callback registered by watch(). The tests then read the entries back from the tray's menu
 * straight away, with no event loop turn. Icon contrast is measured separately, by painting it
 * onto a plain image.
 */
#include "session/AppModel.h"
#include "session/SeancePort.h"
#include "shell/ShellHooks.h"
#include "shell/TrayMenu.h"
#include "support/Await.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A séance whose state and content the test sets, telling its watchers as the real one does.
class WatchedSeance final : public SeancePort {
public:
    State state() const override { return current; }
    bool hasUnsent() const override { return unsent; }
    void watch(QObject* context, std::function<void()> changed) override {
        QObject::connect(&notifier, &QObject::objectNameChanged, context, changed);
    }
    void set(State state, bool withUnsent) {
        current = state;
        unsent = withUnsent;
        // Qt emits objectNameChanged only when the name differs, so it grows by one letter each
        // time. The fields are set first because watchers run inside this call.
        notifier.setObjectName(notifier.objectName() + "x");
    }

    State current = State::idle;
    bool unsent = false;
    QObject notifier;
};

QStringList seanceEntries(const TrayMenu& tray) {
    QStringList texts;
    for (QAction* action : tray.menu()->actions())
        if (action->text().contains(QStringLiteral("séance")))
            texts << action->text();
    return texts;
}

// The share of the icon's pixels that stand out from a panel of the given colour.
double standingOut(const QColor& panel) {
    const int side = 22;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(panel);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, trayIcon().pixmap(side, side));
    painter.end();
    int distinct = 0;
    // Both values run from 0 to 255. On white (255) a pixel counts when its grey is below 155; on
    // 0x30 (48), above 148.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            distinct += std::abs(qGray(image.pixel(x, y)) - panel.lightness()) > 100;
    return double(distinct) / (side * side);
}

} // namespace

TEST(TrayTest, TheMenuFollowsTheSeanceWithoutBeingOpened) {
    AppModel model;
    WatchedSeance seance;
    model.setSeancePort(&seance);
    ShellHooks hooks;
    TrayMenu tray(model, hooks, [] {});
    EXPECT_EQ(seanceEntries(tray), QStringList{"Record a séance"});
    seance.set(SeancePort::State::listening, false);
    EXPECT_EQ(seanceEntries(tray), QStringList{"Stop the séance"});
    seance.set(SeancePort::State::idle, true);
    EXPECT_EQ(seanceEntries(tray), QStringList{"Send or delete the séance"});
    seance.set(SeancePort::State::idle, false);
    EXPECT_EQ(seanceEntries(tray), QStringList{"Record a séance"});
    // The séance is declared after the model and so destroyed before it; clearing the port leaves
    // no dangling pointer.
    model.setSeancePort(nullptr);
}

TEST(TrayTest, TheIconIsReadableOnLightAndDarkPanels) {
    for (const QColor& panel :
         {QColor(Qt::white), QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
        SCOPED_TRACE(panel.name().toStdString());
        // Of the 484 pixels, at least 97 must stand out.
        EXPECT_GT(standingOut(panel), 0.2);
    }
}

// "Stop the séance" changes the menu's entries from inside its own action's signal: whoever else listens to
// that action still hears it, with the action there.
TEST(TrayTest, APickThatChangesTheEntriesIsHeardToTheEnd) {
    AppModel model;
    WatchedSeance seance;
    model.setSeancePort(&seance);
    ShellHooks hooks;
    // Runs while the action's triggered signal is still being delivered, so the menu changes its
    // entries mid-signal.
    hooks.stopSeance = [&] { seance.set(SeancePort::State::finishing, false); };
    TrayMenu tray(model, hooks, [] {});
    seance.set(SeancePort::State::listening, false);
    QAction* stop = nullptr;
    for (QAction* action : tray.menu()->actions())
        if (action->text() == QStringLiteral("Stop the séance"))
            stop = action;
    ASSERT_TRUE(stop);
    // QPointer turns null if the action is deleted, which makes heard false in the listener below.
    QPointer<QAction> picked(stop);
    bool heard = false;
    QObject::connect(stop, &QAction::triggered, &tray, [&] { heard = bool(picked); });
    stop->trigger();
    EXPECT_TRUE(heard);
    // Compares the pointer's value only, so it holds even if the action is gone by now.
    EXPECT_FALSE(tray.menu()->actions().contains(stop)) << "the menu shows the new entries at once";
    EXPECT_FALSE(seanceEntries(tray).contains(QStringLiteral("Stop the séance")));
    model.setSeancePort(nullptr);
}
