/*
 * Tests the stack of toasts at the bottom of a window, a row's wrapping and the icons and actions
 * of menu items. A small model stands in for the session: it changes its list, signals, and the
 * bound host brings its rows into line. A row whose toast is gone stays in the host for a while,
 * marked as leaving. Model and host share one manual clock, so removals happen only when a test
 * advances it, while movement on screen is waited for separately.
 */
#include "design/ToastHost.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MenuItem.h"
#include "design/ToastRow.h"

#include "support/Await.h"
#include "support/ManualScheduler.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A toast model with the session's rules: at most three, removed after 3.5 s (7 s with a button).
class Model : public QObject {
    Q_OBJECT
public:
    explicit Model(std::shared_ptr<Scheduler> clock) : m_clock(std::move(clock)) {}
    // Tests fill this by position (id, text, danger, action, run), so the order of the fields
    // matters. The defaults let a plain toast give only the first two.
    struct Toast {
        QUuid id = QUuid::createUuid();
        QString text;
        bool danger = false;
        std::optional<QString> action = std::nullopt;
        std::function<void()> run = nullptr;
    };
    const QList<Toast>& items() const { return m_items; }
    void present(Toast toast) {
        // Leaves at most two toasts, so the one appended next makes three.
        while (m_items.size() >= 3)
            m_items.removeFirst();
        m_items.append(toast);
        const QUuid id = toast.id;
        // The timer finds its toast by id, so one still due for a toast already pushed out removes
        // nothing. It captures the model, which must be alive whenever the clock advances.
        m_clock->schedule(toast.action ? 7000 : 3500, [this, id] { dismiss(id); });
        emit itemsChanged();
    }
    void dismiss(const QUuid& id) {
        m_items.removeIf([&](const Toast& t) { return t.id == id; });
        emit itemsChanged();
    }
    // Does nothing, so the removal times in these tests stay fixed.
    void hold(const QUuid&, bool) {}
signals:
    void itemsChanged();

private:
    std::shared_ptr<Scheduler> m_clock;
    QList<Toast> m_items;
};

// Lists the rows' texts from top to bottom. Pass false to skip the rows on their way out, which
// leaves what the model still holds.
QStringList texts(const ToastHost& host, bool withLeaving = true) {
    QStringList out;
    for (ToastRow* row : host.rows())
        if (withLeaving || !row->isLeaving())
            out.append(row->item().text);
    return out;
}

TEST(ToastHost, stackLimitsAndTiming) {
    auto clock = std::make_shared<test::ManualScheduler>();
    QWidget window;
    window.resize(900, 600);
    auto* host = new ToastHost(&window, clock);
    Model model(clock);
    bindToasts(host, &model);
    window.show();
    EXPECT_FALSE(host->isVisible());

    model.present({QUuid::createUuid(), QStringLiteral("one")});
    // Sets "one" apart in time: it comes at 0, the next two at 1000.
    clock->advance(1000);
    model.present({QUuid::createUuid(), QStringLiteral("two"), true});
    model.present({QUuid::createUuid(), QStringLiteral("three")});
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(texts(*host), QStringList({"one", "two", "three"}));
    // The second toast was made with danger set, which turns the check into an x.
    EXPECT_EQ(host->rows()[1]->iconName(), QStringLiteral("x"));
    EXPECT_EQ(host->rows()[0]->iconName(), QStringLiteral("check"));

    // A fourth pushes the oldest out: it sinks away for 150 ms, then goes.
    clock->advance(500);
    model.present({QUuid::createUuid(), QStringLiteral("four")});
    EXPECT_EQ(texts(*host, false), QStringList({"two", "three", "four"}));
    EXPECT_EQ(texts(*host), QStringList({"one", "two", "three", "four"}));
    clock->advance(149);
    // One millisecond short of the 150, the leaving row still counts.
    EXPECT_EQ(host->rows().size(), 4);
    clock->advance(1);
    EXPECT_EQ(texts(*host), QStringList({"two", "three", "four"}));

    // Newest lowest, 8 points apart, 24 above the window's edge.
    test::spinUntil([&] { return host->rows().last()->presence() == 1; }, 2000);
    // Positions are read only now that the newest row has fully come in, as they could still be
    // changing before.
    const QList<ToastRow*> rows = host->rows();
    // A row's geometry is relative to the host, so the host's position is added to get window
    // coordinates.
    const QRect last = rows.last()->geometry().translated(host->pos());
    // QRect's bottom is the last row of pixels inside it, hence the 1 added here and taken off in
    // the gap below.
    EXPECT_EQ(last.bottom() + 1, window.height() - 24);
    EXPECT_EQ(rows[1]->geometry().top() - rows[0]->geometry().bottom() - 1, 8);
    EXPECT_EQ(last.width(), 512);

    // "two" and "three" go 3.5 s after they came, "four" half a second later.
    clock->advance(2850);
    // The clock reads 1000 + 500 + 150 + 2850 = 4500, just when the two that came at 1000 are due.
    // They are still sinking away, so leaving rows are skipped.
    EXPECT_EQ(texts(*host, false), QStringList({"four"}));
    // "four" came at 1500 and is due at 5000; at 8500 its way out is over too, and the empty host
    // hides itself.
    clock->advance(4000);
    EXPECT_TRUE(host->rows().isEmpty());
    EXPECT_FALSE(host->isVisible());
}

TEST(ToastHost, actionRunsThenDismissesAtOnce) {
    auto clock = std::make_shared<test::ManualScheduler>();
    QWidget window;
    window.resize(400, 300);
    auto* host = new ToastHost(&window, clock);
    Model model(clock);
    bindToasts(host, &model);
    window.show();
    int undone = 0;
    model.present({QUuid::createUuid(), QStringLiteral("Chat deleted"), false, QStringLiteral("Undo"),
                   [&] { ++undone; }});
    model.present({QUuid::createUuid(), QStringLiteral("Saved")});
    ASSERT_NE(host->rows()[0]->actionButton(), nullptr);
    EXPECT_EQ(host->rows()[1]->actionButton(), nullptr);
    // A narrow window: the pill is as wide as the room allows.
    EXPECT_EQ(host->rows()[0]->width(), 400 - 32);
    host->rows()[0]->actionButton()->click();
    EXPECT_EQ(undone, 1);
    // The clock has not moved, so it was the click and not the 7 s timer that took the toast away.
    EXPECT_EQ(texts(*host, false), QStringList({"Saved"}));
}

TEST(ToastHost, neverCoversAPrimaryButton) {
    auto clock = std::make_shared<test::ManualScheduler>();
    QWidget window;
    window.resize(800, 600);
    auto* host = new ToastHost(&window, clock);
    // A secondary button at the bottom centre does not move the stack; a primary one does.
    auto* other =
        new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::secondary, ControlSize::md, &window);
    other->setGeometry(250, 550, 120, 36);
    auto* send =
        new MButton(QStringLiteral("Send"), nullptr, ButtonVariant::primary, ControlSize::md, &window);
    // Spans 380 to 500 across, right over the window's centre at 400, and reaches down to 586,
    // below the line where the stack would normally end (576).
    send->setGeometry(380, 550, 120, 36);
    window.show();
    auto rowRect = [&] {
        ToastRow* row = host->rows().last();
        return QRect(row->mapTo(&window, QPoint(0, 0)), row->size());
    };
    // Waits for a single row with no offset left, so that rectangles are not measured in
    // mid-movement.
    auto settled = [&] {
        return test::spinUntil([&] { return host->rows().size() == 1 && host->rows()[0]->offset() == 0; });
    };
    host->setItems({ToastItem{QUuid::createUuid(), QStringLiteral("Couldn't send. Try again.")}});
    ASSERT_TRUE(settled());
    EXPECT_FALSE(rowRect().intersects(send->geometry()));
    EXPECT_LE(rowRect().bottom(), send->geometry().top() - ToastHost::rowGap);

    // Out of the way of the stack, the primary button changes nothing.
    send->setGeometry(10, 550, 80, 36);
    host->setItems({ToastItem{QUuid::createUuid(), QStringLiteral("Saved")}});
    // The new item has another id, so the first row has to leave. Without this step two rows would
    // remain and the wait would fail.
    clock->advance(ToastHost::leaveMs);
    ASSERT_TRUE(settled());
    // The secondary button is still at the bottom near the centre, so this also shows that it does
    // not lift the stack.
    EXPECT_EQ(rowRect().bottom() + 1, 600 - ToastHost::bottomGap);
}

TEST(ToastRow, longTextWraps) {
    ToastRow shortRow({QUuid::createUuid(), QStringLiteral("Done")});
    // Forty spaces, each replaced by "word ", make 200 characters, too long for one line of 512.
    ToastRow longRow({QUuid::createUuid(),
                      QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word "))});
    EXPECT_GT(longRow.heightForWidth(512), shortRow.heightForWidth(512));
}

TEST(MenuItem, iconsAreCachedByNameAndWholeSize) {
    const Lucide& pencil = Lucide::named(u"pencil");
    // Equal cache keys mean the same icon is shared: 16.5 counts as 16.
    EXPECT_EQ(menuIcon(pencil, 16).cacheKey(), menuIcon(pencil, 16.5).cacheKey());
    EXPECT_NE(menuIcon(pencil, 16).cacheKey(), menuIcon(pencil, 18).cacheKey());
    EXPECT_FALSE(menuIcon(pencil, 16).pixmap(16, 16).isNull());

    QMenu menu;
    int renamed = 0;
    QAction* plain =
        MenuItem::add(&menu, QStringLiteral("Rename"), &pencil, MenuItem::Role::plain, [&] { ++renamed; });
    QAction* bare = MenuItem::add(&menu, QStringLiteral("Share"), nullptr, MenuItem::Role::plain, {});
    QAction* removal = MenuItem::add(&menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"),
                                     MenuItem::Role::destructive, {});
    plain->trigger();
    EXPECT_EQ(renamed, 1);
    // Without a glyph the action gets no icon at all, not an empty placeholder.
    EXPECT_TRUE(bare->icon().isNull());
    EXPECT_TRUE(removal->property("destructive").toBool());
}

} // namespace

#include "ToastHostTest.moc"
