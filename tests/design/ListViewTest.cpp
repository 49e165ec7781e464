#include "design/ListView.h"
#include "design/ListRows.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// Rows of 30 points under 20-point headers, or cards of 100 × `cardHeight(i)` in `columns` columns, each line
// as tall as its tallest card.
class TestLook : public ListDelegate {
public:
    int columns = 1;
    std::function<double(int)> cardHeight = [](int) { return 60.0; };
    mutable QList<int> painted;

    QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override {
        const auto& rows = static_cast<const ListRows&>(model);
        QList<QRectF> out;
        double y = 0;
        if (columns == 1) {
            for (const ListRows::Line& line : rows.lines()) {
                const double h = line.header ? 20 : 30;
                out.append(QRectF(0, y, width, h));
                y += h;
            }
            return out;
        }
        for (int start = 0; start < rows.rowCount(); start += columns) {
            double tallest = 0;
            for (int i = start; i < std::min(start + columns, rows.rowCount()); ++i) {
                out.append(QRectF((i - start) * 110, y, 100, cardHeight(i)));
                tallest = std::max(tallest, cardHeight(i));
            }
            y += tallest;
        }
        return out;
    }
    void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect, const ListItemState&,
               const QWidget*) const override {
        painted.append(index.row());
        painter.drawRect(rect);
    }
};

QList<ListRows::Line> lines(const QStringList& texts) {
    QList<ListRows::Line> out;
    int record = 0;
    for (const QString& text : texts) {
        const bool header = text.startsWith(u'#');
        out.append({header ? text.mid(1) : text, header, header ? -1 : record++});
    }
    return out;
}

struct Fixture {
    ListRows rows;
    TestLook look;
    ListView* view = nullptr;
    QWidget window;

    explicit Fixture(ListView::Sizing sizing = ListView::Sizing::scrolls) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ListView(sizing);
        view->setModel(&rows);
        view->setDelegate(&look);
        layout->addWidget(view);
        window.resize(400, 200);
    }
    void show() {
        window.show();
        QCoreApplication::processEvents();
    }
};

// Each key from a starting row: the row it lands on. Headers (# lines) are passed over.
TEST(ListView, movesTheKeyboardRowByKeyAndPassesHeaders) {
    Fixture f;
    QStringList texts{"#Today", "a", "b", "#Yesterday", "c"};
    for (int i = 0; i < 20; ++i)
        texts.append(QStringLiteral("old %1").arg(i));
    f.rows.reset(lines(texts));
    f.show();
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const int last = int(texts.size()) - 1;
    const Case cases[] = {
        {-1, Qt::Key_Down, 1}, {1, Qt::Key_Down, 2},       {2, Qt::Key_Down, 4},   {4, Qt::Key_Up, 2},
        {1, Qt::Key_Up, 1},    {last, Qt::Key_Down, last}, {4, Qt::Key_Home, 1},   {1, Qt::Key_End, last},
        {1, Qt::Key_Left, 1},  {1, Qt::Key_PageDown, 8},   {8, Qt::Key_PageUp, 1},
    };
    for (const Case& c : cases) {
        f.view->setCurrentRow(c.from, false);
        QTest::keyClick(f.view, c.key);
        EXPECT_EQ(f.view->currentRow(), c.to) << "from " << c.from << " key " << c.key;
    }
    // The row moved to scrolls into view.
    QTest::keyClick(f.view, Qt::Key_End);
    EXPECT_GT(f.view->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(f.view->rect().contains(f.view->itemRect(last).toAlignedRect()));
}

TEST(ListView, activatesTheKeyboardRowWithReturnEnterSpaceOrAClick) {
    Fixture f;
    f.rows.reset(lines({"#Today", "a", "b"}));
    f.show();
    QSignalSpy activated(f.view, &ListView::activated);
    QTest::keyClick(f.view, Qt::Key_Return);
    EXPECT_EQ(activated.size(), 0) << "no row yet";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        f.view->setCurrentRow(2, false);
        QTest::keyClick(f.view, key);
    }
    ASSERT_EQ(activated.size(), 3);
    EXPECT_EQ(activated.last().at(0).toInt(), 2);
    QTest::mouseClick(f.view, Qt::LeftButton, {}, f.view->itemRect(1).center().toPoint());
    ASSERT_EQ(activated.size(), 4);
    EXPECT_EQ(activated.last().at(0).toInt(), 1);
    // A header takes no click.
    QTest::mouseClick(f.view, Qt::LeftButton, {}, f.view->itemRect(0).center().toPoint());
    EXPECT_EQ(activated.size(), 4);
    // A press that leaves its row does not activate.
    QTest::mousePress(f.view, Qt::LeftButton, {}, f.view->itemRect(1).center().toPoint());
    QTest::mouseRelease(f.view, Qt::LeftButton, {}, f.view->itemRect(2).center().toPoint());
    EXPECT_EQ(activated.size(), 4);
}

// A double click, through the window as the window system hands it over, activates its row once: also
// when the first click made another row come under the pointer.
TEST(ListView, activatesOnceForADoubleClick) {
    Fixture f;
    f.rows.reset(lines({"a", "b", "c"}));
    f.show();
    QWindow* window = f.window.windowHandle();
    ASSERT_TRUE(window);
    const auto at = [&](int row) {
        return f.view->mapTo(&f.window, f.view->itemRect(row).center().toPoint());
    };
    QSignalSpy activated(f.view, &ListView::activated);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at(1));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.last().at(0).toInt(), 1);
    // The row picked goes to the top as the first click picks it.
    QObject::connect(
        f.view, &ListView::activated, &f.rows,
        [&] {
            f.rows.reset(lines({"c", "a", "b"}));
        },
        Qt::SingleShotConnection);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at(2));
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.last().at(0).toInt(), 2);
    // Two clicks far enough apart are two.
    QTest::mouseClick(window, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(window, Qt::LeftButton, {}, at(0));
    EXPECT_EQ(activated.size(), 4);
}

// The ring shows where the keyboard is: after Tab or an arrow, never after a click.
TEST(ListView, ringsTheRowOnlyForTheKeyboard) {
    Fixture f;
    f.rows.reset(lines({"a", "b", "c"}));
    auto* before = new QWidget;
    before->setFocusPolicy(Qt::StrongFocus);
    f.window.layout()->addWidget(before);
    QWidget::setTabOrder(before, f.view);
    f.show();
    f.window.activateWindow();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(f.view->hasFocus());
    EXPECT_EQ(f.view->currentRow(), 0);
    EXPECT_TRUE(f.view->ringShown());

    QTest::mouseClick(f.view, Qt::LeftButton, {}, f.view->itemRect(2).center().toPoint());
    EXPECT_EQ(f.view->currentRow(), 2);
    EXPECT_FALSE(f.view->ringShown());
    QTest::keyClick(f.view, Qt::Key_Up);
    EXPECT_EQ(f.view->currentRow(), 1);
    EXPECT_TRUE(f.view->ringShown());
}

// The keyboard's row removed while the list has the keys: the keys stay on the list, on the row now in its
// place, the first of the next section, or the row before when it was the last; a list emptied for a moment
// (a reload) finds that place again once filled.
TEST(ListView, handsTheKeysToTheNeighbourOfARemovedRow) {
    struct Case {
        const char* what;
        QStringList before;
        int on;
        // The rows after the removal, for a moment none first when `emptied`.
        QStringList after;
        bool emptied;
        QString lands;
    };
    const Case cases[] = {
        {"the next row", {"#Today", "a", "b", "c"}, 2, {"#Today", "a", "c"}, false, "c"},
        {"the last row: the one before", {"#Today", "a", "b", "c"}, 3, {"#Today", "a", "b"}, false, "b"},
        {"the last of its section: the next section's first",
         {"#Today", "a", "b", "#Yesterday", "c"},
         2,
         {"#Today", "a", "#Yesterday", "c"},
         false,
         "c"},
        {"through an empty reload", {"#Today", "a", "b", "c"}, 2, {"#Today", "a", "c"}, true, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.rows.reset(lines(c.before));
        f.show();
        f.window.activateWindow();
        // The keys were used last: the list took the focus from them.
        QTest::keyClick(&f.window, Qt::Key_Shift);
        f.view->clearFocus();
        f.view->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(f.view->hasFocus());
        f.view->setCurrentRow(c.on, false);
        if (c.emptied)
            f.rows.reset({});
        f.rows.reset(lines(c.after));
        ASSERT_GE(f.view->currentRow(), 0);
        EXPECT_EQ(f.rows.lines().value(f.view->currentRow()).text, c.lands);
        EXPECT_TRUE(f.view->ringShown());
    }
}

// Cards of a grid: sideways along a line, up and down to the card of the next line nearest in x.
TEST(ListView, movesThroughAGridByItsGeometry) {
    Fixture f(ListView::Sizing::fitsRows);
    f.look.columns = 3;
    f.look.cardHeight = [](int i) { return i % 2 ? 90.0 : 60.0; };
    f.rows.reset(lines({"p0", "p1", "p2", "p3", "p4", "p5", "p6"}));
    f.show();
    EXPECT_EQ(f.view->height(), 90 + 90 + 60);
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {{0, Qt::Key_Right, 1}, {2, Qt::Key_Right, 2}, {3, Qt::Key_Left, 3},
                          {1, Qt::Key_Down, 4},  {4, Qt::Key_Down, 6},  {5, Qt::Key_Down, 6},
                          {6, Qt::Key_Up, 3},    {2, Qt::Key_Up, 2},    {6, Qt::Key_Down, 6}};
    for (const Case& c : cases) {
        f.view->setCurrentRow(c.from, false);
        QTest::keyClick(f.view, c.key);
        EXPECT_EQ(f.view->currentRow(), c.to) << "from " << c.from << " key " << c.key;
    }
    EXPECT_EQ(f.view->rowAt(QPointF(150, 85)), 1) << "a tall card of the first line";
    EXPECT_EQ(f.view->rowAt(QPointF(50, 85)), -1) << "below a short card";
}

// A list as tall as its rows in a page: only the rows in the exposed part are drawn, and the keyboard's row
// is scrolled into the page's view.
TEST(ListView, drawsOnlyExposedRowsAndKeepsTheRowInThePagesView) {
    ListRows rows;
    TestLook look;
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts.append(QStringLiteral("row %1").arg(i));
    rows.reset(lines(texts));
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* view = new ListView(ListView::Sizing::fitsRows);
    view->setModel(&rows);
    view->setDelegate(&look);
    column->addWidget(view);
    area.setWidget(page);
    area.resize(400, 300);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->height(), 30000);
    look.painted.clear();
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    view->render(&image, QPoint(), QRegion(0, 15000, 400, 60));
    EXPECT_EQ(look.painted, (QList<int>{500, 501}));

    view->setFocus(Qt::TabFocusReason);
    view->setCurrentRow(0, false);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentRow(), 40);
    const QPoint top = view->mapTo(page, view->itemRect(40).topLeft().toPoint());
    EXPECT_LE(area.verticalScrollBar()->value(), top.y());
    EXPECT_GE(area.verticalScrollBar()->value() + area.viewport()->height(), top.y() + 30);
}

// In process: the view is a list whose items are its rows, named by their text, with their place and states.
TEST(ListView, showsEveryRowToAssistiveTechnologies) {
    Fixture f;
    f.rows.reset(lines({"#Today", "Plan the launch", "Weekly sync"}));
    f.view->setAccessibleName(QStringLiteral("Recent chats"));
    f.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Recent chats"));
    ASSERT_EQ(list->childCount(), 3);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        names.append(item->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList{"Today", "Plan the launch", "Weekly sync"}));
    QAccessibleInterface* second = list->child(2);
    EXPECT_EQ(second->rect().topLeft(), f.view->mapToGlobal(f.view->itemRect(2).topLeft().toPoint()));
    EXPECT_FALSE(list->child(0)->state().focusable) << "a header";
    EXPECT_TRUE(second->state().focusable);
    f.view->setCurrentRow(2);
    EXPECT_TRUE(second->state().selected);
    EXPECT_EQ(list->childAt(second->rect().center().x(), second->rect().center().y()), second);

    // Pressing an item activates its row.
    QSignalSpy activated(f.view, &ListView::activated);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().at(0).toInt(), 2);

    // New rows are new items.
    f.rows.reset(lines({"Only one"}));
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Only one"));
}

} // namespace
