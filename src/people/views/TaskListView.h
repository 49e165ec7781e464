#pragma once

#include "design/ListRows.h"
#include "design/ListView.h"
#include "design/wording/Format.h"
#include "people/TaskGroups.h"
#include "people/views/TaskLine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

namespace nolvar {

// The task list's sections and lines, drawn by one painter: only the lines in view are painted, so a long
// list costs no more than a short one. Each section is its name in small capitals (the late one in the danger
// colour), 8 points above its lines; 32 points part the sections. The view reports what the user asked of a
// line (tick, edit, delete, open its entry); the screen does the work.
class TaskListView : public ListView {
    Q_OBJECT
public:
    explicit TaskListView(QWidget* parent = nullptr);

    static constexpr int headerGap = 8;
    static constexpr int sectionGap = 32;

    // `own` tells which rows get the lock of the personal space.
    // `today` is the day key the due days are worded against.
    void setGroups(const QList<TaskGroup>& groups, const std::function<bool(const TaskRow&)>& own,
                   const QString& today = todayKey());
    // The ids being ticked off; a new one starts its animation, one that leaves shows its line again at once.
    void setTicking(const QSet<QString>& ids);

    QStringList sectionNames() const;
    bool contains(const QString& id) const { return m_index.contains(id); }
    // The line of a task as it is drawn now; none when it is not listed.
    std::optional<TaskLine> line(const QString& id) const;
    // The rows in the order shown.
    QList<TaskRow> rows() const;
    // Frames in the view's coordinates; empty when the task is not listed.
    QRect lineRect(const QString& id) const;
    QRect tickRect(const QString& id) const;
    QRect optionsRect(const QString& id) const;
    QRect linkRect(const QString& id) const;
    // The line the keyboard is on (-1 for none): arrows move it, Space ticks, Return edits, Delete deletes
    // and the menu key opens the options.
    int keyboardLine() const { return currentRow() >= 0 ? m_model.line(currentRow()).record : -1; }
    // The menu opened last, while it is open.
    QMenu* openMenu() const { return m_menu; }
    // Opens the options menu of a line under its button, or its context menu at a global point.
    void showOptions(const QString& id);
    void showContextMenu(const QString& id, const QPoint& globalPos);
    // A task's tick ("Mark done", "Mark not done") and its options ("Task options"), as named controls.
    QList<RowControl> rowControls(int row) const override;

signals:
    void toggleRequested(const nolvar::TaskRow& row);
    void editRequested(const nolvar::TaskRow& row);
    void deleteRequested(const nolvar::TaskRow& row);
    void openRequested(const nolvar::TaskRow& row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void clickRow(int row, const QPointF& at) override;
    void openRowMenu(int row, const QPoint& at) override;

private:
    struct Look : ListDelegate {
        const TaskListView* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
        QPainterPath ring(const QModelIndex& index, const QRectF& rect) const override;
    };
    TaskLine lookAt(int line) const;
    QRect partRect(const QString& id, QRectF TaskLine::Geometry::*part) const;
    void popup(QMenu* menu, const QPoint& at);
    void tickFrame();

    QList<QString> m_headers;
    QList<TaskRow> m_rows;
    QList<bool> m_own;
    QHash<QString, int> m_index;
    // The task the keyboard was on when the last load took it away.
    QString m_taken;
    ListRows m_model;
    Look m_look;
    QString m_today;
    QHash<QString, QElapsedTimer> m_ticking;
    bool m_still = false;
    QTimer m_frames;
    QPointer<QMenu> m_menu;
};

} // namespace nolvar
