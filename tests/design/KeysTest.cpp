// The kit's controls worked from the keyboard alone: Return presses a focused button once, as Space does,
// and a multi-line field hands the focus on with Tab.

#include "design/ButtonKeys.h"
#include "design/ChipButton.h"
#include "design/IconButton.h"
#include "design/ListRows.h"
#include "design/ListView.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/MenuKeys.h"
#include "design/TextArea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A holder that acts on Return itself, as a card or a form may.
class ReturnHolder : public QWidget {
public:
    int returns = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            ++returns;
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// Sends the key as the keyboard does: to whatever has the focus.
void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        ButtonKeys::install();
        window.resize(400, 300);
        new QVBoxLayout(&window);
    }

    void showWith(QWidget* widget) {
        window.layout()->addWidget(widget);
        window.show();
        QApplication::setActiveWindow(&window);
        widget->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    ReturnHolder window;
};

TEST_F(Keys, ReturnPressesTheFocusedButtonOnceAsSpaceDoes) {
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> make;
        Qt::Key key;
    };
    const Case cases[] = {
        {"labelled button", [] { return new MButton(QStringLiteral("Share")); }, Qt::Key_Return},
        {"labelled button, keypad Enter", [] { return new MButton(QStringLiteral("Export")); },
         Qt::Key_Enter},
        {"icon button", [] { return new IconButton(Lucide::named(u"ellipsis"), QStringLiteral("More")); },
         Qt::Key_Return},
        {"chip", [] { return new ChipButton(nullptr, QStringLiteral("Yes, go on")); }, Qt::Key_Return},
        {"switch", [] { return new MSwitch(QStringLiteral("Remember it")); }, Qt::Key_Return},
        {"plain Qt button", [] { return new QPushButton(QStringLiteral("Start")); }, Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractButton* button = c.make();
        showWith(button);
        ASSERT_TRUE(button->hasFocus());
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        const int returnsBefore = window.returns;
        keyToFocus(c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(button->isDown());
        // The key stops at the button: the holder's own Return does not act too.
        EXPECT_EQ(window.returns, returnsBefore);
        keyToFocus(Qt::Key_Space);
        EXPECT_EQ(clicks, 2) << "Space still presses it";
        delete button;
    }
}

// In a window with a default button, Return on another focused button presses that one only.
TEST_F(Keys, ReturnOnAButtonLeavesTheDefaultButtonAlone) {
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    auto* cancel = new MButton(QStringLiteral("Cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setDefault(true);
    column->addWidget(cancel);
    column->addWidget(save);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    cancel->setFocus(Qt::TabFocusReason);
    int cancels = 0;
    int saves = 0;
    QObject::connect(cancel, &QAbstractButton::clicked, [&] { ++cancels; });
    QObject::connect(save, &QAbstractButton::clicked, [&] { ++saves; });
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(saves, 0);
    // With a modifier the key is not the button's.
    keyToFocus(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(cancels, 1);
}

// Tab in a multi-line field goes to the next control and Shift+Tab back; no tab is typed into the text.
TEST_F(Keys, TabLeavesAMultiLineField) {
    auto* before = new QLineEdit;
    auto* notes = new TextArea(QStringLiteral("Notes"));
    auto* after = new MButton(QStringLiteral("Save"));
    window.layout()->addWidget(before);
    showWith(notes);
    window.layout()->addWidget(after);
    QCoreApplication::processEvents();
    notes->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(notes->editor()->hasFocus());
    QTest::keyClicks(notes->editor(), QStringLiteral("Met at the fair"));
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(notes->text(), QStringLiteral("Met at the fair"));
    EXPECT_TRUE(after->hasFocus()) << (QApplication::focusWidget()
                                           ? QApplication::focusWidget()->metaObject()->className()
                                           : "nothing");
    keyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(notes->editor()->hasFocus());
    keyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_FALSE(notes->text().contains(QLatin1Char('\t')));
}

// Rows of 30 points, drawn as nothing.
class PlainRows : public ListDelegate {
public:
    QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override {
        QList<QRectF> out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(QRectF(0, 30 * i, width, 30));
        return out;
    }
    void paint(QPainter&, const QModelIndex&, const QRectF&, const ListItemState&,
               const QWidget*) const override {}
};

// A list that says which row's menu it opened.
class MenuList : public ListView {
public:
    MenuList() : ListView(Sizing::scrolls) {}

    QList<int> opened;

protected:
    void openRowMenu(int row, const QPoint&) override { opened.append(row); }
};

// A control that opens its menu on the Menu key itself, as the task list does.
class OwnMenuKey : public QWidget {
public:
    int menuKeys = 0;
    int contextMenus = 0;

    OwnMenuKey() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Menu) {
            ++menuKeys;
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
};

// Shift+F10, sent to the window as the keyboard sends it, opens the focused control's menu as the Menu key
// does: a list's keyboard row, a control's own menu, one that acts on the Menu key itself (once).
TEST_F(Keys, ShiftF10OpensTheMenuAsTheMenuKeyDoes) {
    MenuKeys::install();
    const auto shiftF10 = [this] {
        QTest::keyClick(window.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    };

    static PlainRows look;
    auto* list = new MenuList;
    auto* rows = new ListRows;
    rows->setParent(list);
    rows->reset({{QStringLiteral("Quarterly plan"), false, 0}, {QStringLiteral("Launch notes"), false, 1}});
    list->setModel(rows);
    list->setDelegate(&look);
    list->setMinimumHeight(120);
    showWith(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->setCurrentRow(1, true);
    shiftF10();
    EXPECT_EQ(list->opened, QList<int>{1});

    auto* custom = new QWidget;
    custom->setFocusPolicy(Qt::StrongFocus);
    custom->setContextMenuPolicy(Qt::CustomContextMenu);
    int asked = 0;
    QObject::connect(custom, &QWidget::customContextMenuRequested, [&] { ++asked; });
    showWith(custom);
    shiftF10();
    EXPECT_EQ(asked, 1);

    auto* own = new OwnMenuKey;
    showWith(own);
    shiftF10();
    EXPECT_EQ(own->menuKeys, 1);
    EXPECT_EQ(own->contextMenus, 0);

    // F10 alone is no menu key.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.windowHandle(), Qt::Key_F10);
    EXPECT_EQ(list->opened, QList<int>{1});
}

} // namespace
