#pragma once

#include "support/Await.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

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

} // namespace nolvar::test
