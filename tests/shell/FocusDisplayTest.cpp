// Where the keys go in the real main window, as a person uses it with the mouse: a click anywhere on the
// ask box types into it, the place just opened takes the keys in its main field, and no focus ring shows
// after a click, on the sidebar's controls or anywhere else.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/screens/ChatScreen.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/RailRow.h"
#include "shell/AccountRow.h"
#include "shell/MainWindow.h"
#include "shell/PaletteList.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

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
    box->messageField()->clearFocus();
    ASSERT_FALSE(box->messageField()->hasFocus());

    // Just under the field's first line, and between the buttons at the bottom of the card, where the box
    // is laid out.
    QWidget* field = box->messageField();
    ASSERT_TRUE(settled([&] {
        return QList<QRect>{box->geometry(), field->geometry(), box->addButton()->geometry()};
    }));
    const QPoint underField = field->mapTo(box, QPoint(field->width() / 2, field->height() + 6));
    const QPoint row = box->addButton()->mapTo(box, QPoint(0, box->addButton()->height() / 2));
    const QPoint betweenButtons(box->width() / 2, row.y());
    ASSERT_GT(betweenButtons.y(), box->height() / 2) << "the lower half of the box";
    for (const QPoint& at : {underField, betweenButtons}) {
        field->clearFocus();
        ASSERT_FALSE(field->hasFocus());
        // As the X server delivers it: to the widget under the pointer.
        QWidget* hit = box->childAt(at);
        ASSERT_TRUE(hit) << at.x() << "," << at.y();
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(box, at));
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }))
            << at.x() << "," << at.y() << " on " << hit->metaObject()->className() << ", the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    }
    typeKeys(QStringLiteral("hello"));
    EXPECT_EQ(box->field().text, QStringLiteral("hello"));
    expectNoRing("a click on the ask box");
}

// Moving between places with the mouse leaves the keys with the place just opened: no ring, nothing on the
// workspace switcher, and a new chat types into its ask box.
TEST_F(FocusDisplay, MouseNavigationGivesTheKeysToThePlace) {
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }));

    // The chat screen goes with the focus in it; the keys do not fall to the sidebar's first control.
    for (const char* place : {"Calendar", "Tasks", "People", "Brain"}) {
        SCOPED_TRACE(place);
        const QPointer<QWidget> before = shownScreen();
        openFromSidebar(QString::fromLatin1(place));
        // The new place's screen has come and taken the keys.
        spinUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            QWidget* now = shownScreen();
            return now && now != before && focused && (focused == now || now->isAncestorOf(focused));
        });
        QWidget* focused = QApplication::focusWidget();
        EXPECT_FALSE(qobject_cast<WorkspaceSwitch*>(focused)) << "the workspace switcher took the keys";
        EXPECT_TRUE(focused && shownScreen() &&
                    (focused == shownScreen() || shownScreen()->isAncestorOf(focused)))
            << (focused ? focused->metaObject()->className() : "none");
        expectNoRing(place);
    }

    click(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }));
    expectNoRing("New chat");
    typeKeys(QStringLiteral("plans"));
    EXPECT_EQ(box->field().text, QStringLiteral("plans"));
}

// The search palette holds the keys as a dialog does: Tab goes from its field to "Close" and on to the
// scopes, whose arrows pick the scope beside; Escape closes it from any of them and hands the keys back to
// what had them when it opened: the ask box types again, and the sidebar's first control does not take them.
TEST_F(FocusDisplay, EscapeFromThePaletteGivesTheKeysBack) {
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }));
    QWidget* field = box->messageField();
    const auto keysAt = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString("none");
    };
    struct Case {
        int tabs;
        QString stop;
    };
    for (const Case& c : {Case{0, "Search"}, Case{1, "Close"}, Case{2, "Search in"}, Case{3, "Search"}}) {
        SCOPED_TRACE(c.stop.toStdString());
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return window->root()->searching(); }));
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        ASSERT_TRUE(palette);
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at && palette->isAncestorOf(at)) << "Tab left the palette for " << keysAt().toStdString();
        EXPECT_EQ(at->accessibleName(), c.stop);
        EXPECT_EQ(palette->tab(), "all") << "Tab switched the scope";
        if (at == palette->tabStrip()) {
            QTest::keyClick(at, Qt::Key_Right);
            EXPECT_EQ(palette->tab(), "chats");
            EXPECT_TRUE(at->hasFocus());
        }
        QTest::keyClick(at, Qt::Key_Escape);
        ASSERT_FALSE(window->root()->searching());
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }))
            << "the keys went to " << keysAt().toStdString();
    }
    typeKeys(QStringLiteral("back"));
    EXPECT_EQ(box->field().text, QStringLiteral("back"));
}

// The palette opened and escaped by the keys gives them back to a control that shows its ring, as a dialog
// does; closed by a click on its backdrop, it gives them back without one.
TEST_F(FocusDisplay, ThePaletteGivesTheRingBackWithTheKeys) {
    QWidget* toggle = nullptr;
    for (auto* button : window->findChildren<IconButton*>())
        if (button->isVisible() && button->accessibleName() == QLatin1String("Hide the sidebar"))
            toggle = button;
    ASSERT_TRUE(toggle);
    QWindow* handle = window->windowHandle();
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "Escape" : "a click on the backdrop");
        QTest::keyClick(handle, Qt::Key_Shift);
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return toggle->hasFocus(); }));
        ASSERT_EQ(FocusRing::shared().target(), toggle);
        QTest::keyClick(handle, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return window->root()->searching(); }));
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        ASSERT_TRUE(palette);
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        if (byKeys)
            QTest::keyClick(handle, Qt::Key_Escape);
        else
            QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(4, window->height() - 4));
        ASSERT_TRUE(spinUntil([&] { return !window->root()->searching() && toggle->hasFocus(); }));
        if (byKeys)
            EXPECT_EQ(FocusRing::shared().target(), toggle) << "no ring where the keys came back";
        else
            expectNoRing("a click on the backdrop");
    }
}

// Rename from a recent chat's menu: the field holds the title with the caret after it and nothing selected,
// so typing adds to it; a mouse-opened dialog shows no ring.
TEST_F(FocusDisplay, RenameStartsAtTheEndOfTheTitle) {
    RecentList* recents = rail()->recentList();
    ASSERT_TRUE(spinUntil([&] { return recents->chats().size() == 2; }));
    // A right click on the first row.
    int first = 0;
    while (!recents->isEnabledRow(first))
        ++first;
    const QPoint at = recents->itemRect(first).center().toPoint();
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at, recents->mapToGlobal(at));
    QApplication::sendEvent(recents, &menuAsked);
    pick(QStringLiteral("Rename"));
    RenameForm* form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (form = rail()->renameForm()) && form->field()->editor()->hasFocus();
    })) << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QLineEdit* field = form->field()->editor();
    ASSERT_TRUE(spinUntil(
        [&] { return !field->hasSelectedText() && field->cursorPosition() == field->text().size(); }, 2000))
        << "selected: " << field->selectedText().toStdString() << ", caret at " << field->cursorPosition();
    QTest::keyClicks(field, QStringLiteral(" 2"));
    EXPECT_EQ(form->text(), QStringLiteral("Quarterly plan 2"));
    expectNoRing("the rename dialog");
}

// Tab from the sidebar's last control goes to a control of the place, which has a name: the place's content
// area is no unnamed stop of its own.
TEST_F(FocusDisplay, TabFromTheSidebarLandsOnANamedControlOfThePlace) {
    for (const char* place : {"Brain", "Tasks", "People", "Calendar", "Settings"}) {
        SCOPED_TRACE(place);
        if (QString::fromLatin1(place) == QLatin1String("Settings"))
            click(rail()->settingsRow());
        else
            openFromSidebar(QString::fromLatin1(place));
        ASSERT_TRUE(spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }));
        QTest::qWait(150);
        AccountRow* last = rail()->accountRow();
        last->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spinUntil([&] { return last->hasFocus(); }, 1000));
        // Past the sidebar's own button that hides it, into the place.
        QWidget* landed = last;
        for (int tabs = 0; tabs < 3 && !shownScreen()->isAncestorOf(landed); ++tabs) {
            QTest::keyClick(landed, Qt::Key_Tab);
            landed = QApplication::focusWidget();
            ASSERT_TRUE(landed);
        }
        EXPECT_TRUE(shownScreen()->isAncestorOf(landed))
            << "the keys went to " << landed->metaObject()->className() << " "
            << landed->accessibleName().toStdString();
        EXPECT_FALSE(qobject_cast<QScrollArea*>(landed))
            << "a content area: " << landed->metaObject()->className();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(landed);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty()) << landed->metaObject()->className();
    }
}

// Tab goes from "New chat" to "New séance", then to "Search", as the sidebar shows them, with the ring.
TEST_F(FocusDisplay, TabReachesNewSeanceInTheSidebar) {
    RailRow* newChat = rail()->newChatRow();
    newChat->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spinUntil([&] { return newChat->hasFocus(); }));
    QTest::keyClick(newChat, Qt::Key_Tab);
    auto* next = qobject_cast<RailRow*>(QApplication::focusWidget());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->label(), QStringLiteral("New séance"));
    // From the keyboard, the ring shows.
    EXPECT_EQ(FocusRing::shared().target(), next);
    QTest::keyClick(next, Qt::Key_Tab);
    next = qobject_cast<RailRow*>(QApplication::focusWidget());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->label(), QStringLiteral("Search"));
}

// Every control that takes the keys while it lives, as a reader hears it: its class, whether it was on
// screen, and whether it was the workspace switcher.
class FocusLog : public QObject {
public:
    struct Stop {
        QString what;
        bool shown;
        bool switcher;
    };
    FocusLog() { qApp->installEventFilter(this); }
    ~FocusLog() override { qApp->removeEventFilter(this); }
    QList<Stop> stops;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            bool switcher = false;
            for (QWidget* up = widget; up; up = up->parentWidget())
                switcher = switcher || qobject_cast<WorkspaceSwitch*>(up);
            stops.append({QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                              widget->accessibleName(),
                          widget->isVisible(), switcher});
        }
        return false;
    }
};

// A place picked from the keyboard (Return on its sidebar row) takes the keys on its first control, which
// shows the ring; on the way they touch neither the workspace switcher nor a hidden control.
TEST_F(FocusDisplay, APlacePickedFromTheKeyboardTakesTheKeysOnItsFirstControl) {
    for (const char* place : {"Brain", "Tasks", "People", "Calendar"}) {
        SCOPED_TRACE(place);
        RailRow* row = sidebarRow(QString::fromLatin1(place));
        ASSERT_TRUE(row);
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return row->hasFocus(); }, 1000));
        const QPointer<QWidget> before = shownScreen();
        FocusLog log;
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] {
            QWidget* now = shownScreen();
            QWidget* focused = QApplication::focusWidget();
            return now && now != before && focused && now->isAncestorOf(focused);
        })) << "the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused->focusPolicy() & Qt::TabFocus)
            << "no control: " << focused->metaObject()->className();
        EXPECT_TRUE(!FocusRing::wantsRing(focused) || FocusRing::shared().target() == focused)
            << "no ring on " << focused->metaObject()->className();
        for (const FocusLog::Stop& stop : log.stops) {
            EXPECT_FALSE(stop.switcher) << "through the workspace switcher: " << stop.what.toStdString();
            EXPECT_TRUE(stop.shown) << "through a hidden control: " << stop.what.toStdString();
        }
    }
}

// The rename dialog holds the keys in the real window: Tab and Shift+Tab stay on its controls, Escape from
// any of them closes it, and the keys go back to the chat's ask box that had them.
TEST_F(FocusDisplay, TheRenameDialogHoldsTheKeys) {
    Composer* box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = askBox()) && box->messageField()->hasFocus(); }));
    RecentList* recents = rail()->recentList();
    ASSERT_TRUE(spinUntil([&] { return recents->chats().size() == 2; }));
    int first = 0;
    while (!recents->isEnabledRow(first))
        ++first;
    DialogHost* host = DialogHost::of(window->root());
    ASSERT_TRUE(host);
    for (int start = 0;; ++start) {
        SCOPED_TRACE(start);
        box->messageField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spinUntil([&] { return box->messageField()->hasFocus(); }, 1000));
        emit recents->renameRequested(recents->chats().at(first));
        ASSERT_TRUE(spinUntil([&] { return rail()->renameForm() && !host->stops().isEmpty(); }));
        const QList<QWidget*> stops = host->stops();
        ASSERT_GE(stops.size(), 2);
        const QRect card = host->cardRect();
        for (const bool forward : {true, false})
            for (qsizetype i = 0; i <= stops.size(); ++i) {
                QTest::keyClick(static_cast<QWidget*>(nullptr), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                                forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget* now = QApplication::focusWidget();
                ASSERT_TRUE(now && stops.contains(now))
                    << (forward ? "Tab" : "Shift+Tab") << " went behind the scrim, to "
                    << (now ? now->metaObject()->className() : "none");
                EXPECT_TRUE(card.contains(QRect(now->mapTo(host, QPoint(0, 0)), now->size()).center()));
            }
        stops.at(start)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !rail()->renameForm() || host->topId().isEmpty(); }));
        EXPECT_TRUE(host->topId().isEmpty()) << "Escape on stop " << start;
        EXPECT_TRUE(spinUntil([&] { return box->messageField()->hasFocus(); }, 2000))
            << "the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        if (start + 1 >= stops.size())
            break;
    }
}

} // namespace
