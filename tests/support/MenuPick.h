#pragma once

#include "support/Await.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace nolvar::test {

// Clicks the item of an open menu whose text is `text`, as a user would, and waits for the menu to close.
inline void pick(QMenu* menu, const QString& text) {
    ASSERT_TRUE(menu);
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); })) << text.toStdString();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == text)
            chosen = a;
    ASSERT_TRUE(chosen) << text.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    EXPECT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
}

// Picks `text` in the next menu that opens, from inside the loop that shows it: a click that opens a menu
// with exec() comes back only once the menu has closed, so the pick is armed before the click. It acts once
// the menu shows, however long the click waits before it presses; `look` sees the menu first.
class PickInNextMenu {
public:
    explicit PickInNextMenu(QString text, std::function<void(QMenu*)> look = {})
        : m_text(std::move(text)), m_look(std::move(look)) {
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            m_watch.stop();
            if (m_look)
                m_look(menu);
            pick(menu, m_text);
            m_picked = true;
        });
        m_watch.start(10);
    }

    bool picked() const { return m_picked; }

private:
    QString m_text;
    std::function<void(QMenu*)> m_look;
    QTimer m_watch;
    bool m_picked = false;
};

} // namespace nolvar::test
