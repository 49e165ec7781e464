// Where the keys go in the real main window, as a person uses it with the mouse: a click anywhere on the
// ask box types into it, the place just opened takes the keys in its main field, and no focus ring shows
// after a click, on the sidebar's controls or anywhere else.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/screens/ChatScreen.h"
#include "design/FocusRing.h"
#include "design/RailRow.h"
#include "shell/Rail.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class FocusDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/home", standin::Reply::json(200, R"({"chips":[]})"));
        startApp();
    }

    Composer* askBox() const {
        auto* chat = shownScreen<ChatScreen>();
        return chat ? chat->composer() : nullptr;
    }

    // Types as a person does: into whatever has the keys.
    static void typeKeys(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing takes the keys";
        QTest::keyClicks(target, text);
    }

    // No control shows a ring, neither the shared one nor one the control draws itself.
    static void expectNoRing(const char* after) {
        EXPECT_EQ(FocusRing::shared().target(), nullptr) << after;
        EXPECT_FALSE(FocusRing::showsKeyboardFocus(QApplication::focusWidget()))
            << after << ": "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    }
};

// The lower half of an empty ask box is the field's too: a click there and the typing shows in it.
TEST_F(FocusDisplay, AClickOnTheLowerHalfOfTheAskBoxTypesIntoIt) {
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->isVisible(); }));
    QTest::qWait(100);
    box->messageField()->clearFocus();
    ASSERT_FALSE(box->messageField()->hasFocus());

    // Below the field's first line, above the row of buttons, in the middle of the card.
    const QRect field = box->messageField()->geometry();
    const QPoint fieldBottom = box->messageField()->parentWidget()->mapTo(box, field.bottomLeft());
    const QPoint rowTop = box->addButton()->mapTo(box, QPoint(0, 0));
    const QPoint lower(box->width() / 2, (std::max(fieldBottom.y(), rowTop.y() - 20) + rowTop.y()) / 2);
    ASSERT_GT(lower.y(), box->height() / 2) << "the point is in the lower half";
    QTest::mouseClick(box, Qt::LeftButton, {}, lower);
    ASSERT_TRUE(spinUntil([&] { return box->messageField()->hasFocus(); }, 1000));
    typeKeys(QStringLiteral("hello"));
    EXPECT_EQ(box->field().text, QStringLiteral("hello"));
    expectNoRing("a click on the ask box");
}

// Moving between places with the mouse leaves the keys with the place just opened: no ring, nothing on the
// workspace switcher, and a new chat types into its ask box.
TEST_F(FocusDisplay, MouseNavigationGivesTheKeysToThePlace) {
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }, 3000));

    // The chat screen goes with the focus in it; the keys do not fall to the sidebar's first control.
    for (const char* place : {"Calendar", "Tasks", "People", "Brain"}) {
        SCOPED_TRACE(place);
        openFromSidebar(QString::fromLatin1(place));
        QTest::qWait(150);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_FALSE(qobject_cast<WorkspaceSwitch*>(focused)) << "the workspace switcher took the keys";
        EXPECT_TRUE(focused && shownScreen() &&
                    (focused == shownScreen() || shownScreen()->isAncestorOf(focused)))
            << (focused ? focused->metaObject()->className() : "none");
        expectNoRing(place);
    }

    click(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }, 3000));
    expectNoRing("New chat");
    typeKeys(QStringLiteral("plans"));
    EXPECT_EQ(box->field().text, QStringLiteral("plans"));

    // From the keyboard the ring shows again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] { return FocusRing::shared().target() != nullptr; }, 1000));
}

// Tab goes from "New chat" to "New séance", then to "Search", as the sidebar shows them.
TEST_F(FocusDisplay, TabReachesNewSeanceInTheSidebar) {
    RailRow* newChat = rail()->newChatRow();
    newChat->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spinUntil([&] { return newChat->hasFocus(); }, 1000));
    QTest::keyClick(newChat, Qt::Key_Tab);
    auto* next = qobject_cast<RailRow*>(QApplication::focusWidget());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->label(), QStringLiteral("New séance"));
    QTest::keyClick(next, Qt::Key_Tab);
    next = qobject_cast<RailRow*>(QApplication::focusWidget());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->label(), QStringLiteral("Search"));
}

} // namespace
