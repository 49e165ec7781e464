// Quick clicks on a list's rows on a real X server, sent by xdotool: the server stamps them and Qt's own
// double-click detection turns the second of two quick, near presses into a double click, as for a person.

#include "design/MButton.h"
#include "support/Await.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A list of rows, each its title and a "Remove" button, 2 px apart: the buttons of two neighbouring rows
// are as near as the two presses of a double click may be.
class RowList : public QWidget {
public:
    RowList() {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(2);
        m_column->setSizeConstraint(QLayout::SetFixedSize);
    }

    // Makes every row again, laid out at once: by the next press a reload has been laid out.
    void fill(const QStringList& titles) {
        for (QWidget* row : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            drop(row);
        for (const QString& title : titles) {
            auto* row = new QWidget(this);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(title, row);
            label->setFixedWidth(120);
            line->addWidget(label);
            auto* remove = new MButton(QStringLiteral("Remove"));
            line->addWidget(remove);
            connect(remove, &QAbstractButton::clicked, this, [this, title] {
                removed << title;
                if (onRemove)
                    onRemove(title);
            });
            m_column->addWidget(row);
            // Shown now, not on the layout's later turn: the next press may come first.
            row->show();
        }
        m_column->activate();
    }

    // Takes the row of `title` away; the rows below move up.
    void drop(const QString& title) {
        for (QWidget* row : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (row->findChild<QLabel*>()->text() == title)
                drop(row);
        m_column->activate();
    }

    MButton* removeOf(const QString& title) const {
        for (QWidget* row : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (row->isVisible() && row->findChild<QLabel*>()->text() == title)
                return row->findChild<MButton*>();
        return nullptr;
    }

    // The rows whose "Remove" was pressed, in order, and what the list does after each.
    QStringList removed;
    std::function<void(const QString&)> onRemove;

private:
    void drop(QWidget* row) {
        // The press may still be running inside it.
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }

    QVBoxLayout* m_column;
};

// Counts the mouse button releases a window is handed.
class PairReleases : public QObject {
public:
    explicit PairReleases(QWindow* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

} // namespace

// "Remove" on a row, then at once "Remove" on the row below, as near as a double click. The first press
// reloads the list: the second lands where the next row's button stood, and presses only the button that
// stood there, or that button made again as it stood; another row's button that came there (the rows below
// moved up, or the list made again without the removed row) is not pressed.
TEST(StrayPressDisplay, AQuickPressOnTheNextRowPressesOnlyTheButtonThatStoodThere) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool presses the buttons";
    const QStringList titles{"Alpha", "Bravo", "Charlie", "Delta"};
    struct Reload {
        const char* how;
        std::function<void(RowList&, const QString&)> after;
        QStringList removed;
    };
    const Reload reloads[] = {
        {"the row goes, the rows below move up",
         [](RowList& list, const QString& title) { list.drop(title); },
         {"Alpha"}},
        {"the list is made again without the row",
         [&](RowList& list, const QString& title) {
             QStringList rest = titles;
             rest.removeAll(title);
             list.fill(rest);
         },
         {"Alpha"}},
        {"the list is made again as it stood",
         [&](RowList& list, const QString&) { list.fill(titles); },
         {"Alpha", "Bravo"}},
    };
    for (const Reload& reload : reloads) {
        SCOPED_TRACE(reload.how);
        RowList list;
        list.fill(titles);
        list.move(200, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.onRemove = [&](const QString& title) { reload.after(list, title); };
        MButton* first = list.removeOf("Alpha");
        MButton* next = list.removeOf("Bravo");
        const QPoint onFirst = first->mapToGlobal(QPoint(first->width() / 2, first->height() - 1));
        const QPoint onNext = next->mapToGlobal(QPoint(next->width() / 2, 0));
        ASSERT_LE((onNext - onFirst).manhattanLength(),
                  QGuiApplication::styleHints()->mouseDoubleClickDistance())
            << "the two clicks would not make a double click";
        PairReleases releases(list.windowHandle());
        const auto at = [](QPoint point) {
            return QStringList{"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                               "1"};
        };
        ASSERT_TRUE(sendInput(at(onFirst) + at(onNext)));
        ASSERT_TRUE(spinUntil([&] { return releases.count == 2; }));
        EXPECT_EQ(list.removed.join(", ").toStdString(), reload.removed.join(", ").toStdString());
    }
}
