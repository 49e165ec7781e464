#pragma once

#include "people/TaskGroups.h"
#include "people/views/TaskLine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace nolvar {

// The task list's sections and lines, drawn by one painter: only the lines in view are painted, so a long
// list costs no more than a short one. Each section is its name in small capitals (the late one in the danger
// colour), 8 points above its lines; 32 points part the sections. The view reports what the user asked of a
// line (tick, edit, delete, open its entry); the screen does the work.
class TaskListView : public QWidget {
    Q_OBJECT
public:
    explicit TaskListView(QWidget* parent = nullptr);

    static constexpr int headerGap = 8;
    static constexpr int sectionGap = 32;

    // `own` tells which rows get the lock of the personal space.
    void setGroups(const QList<TaskGroup>& groups, const std::function<bool(const TaskRow&)>& own);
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
    int keyboardLine() const { return m_focus; }
    // The menu opened last, while it is open.
    QMenu* openMenu() const { return m_menu; }
    // Opens the options menu of a line under its button, or its context menu at a global point.
    void showOptions(const QString& id);
    void showContextMenu(const QString& id, const QPoint& globalPos);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    void toggleRequested(const nolvar::TaskRow& row);
    void editRequested(const nolvar::TaskRow& row);
    void deleteRequested(const nolvar::TaskRow& row);
    void openRequested(const nolvar::TaskRow& row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Item {
        // A section header when `header` is set, else the index of a line.
        std::optional<QString> header;
        int line = -1;
        QRect rect;
    };
    void relayout();
    QList<Item> layoutFor(int width, int* total) const;
    TaskLine lookAt(int line) const;
    int lineAt(const QPoint& point) const;
    QRect partRect(const QString& id, QRectF TaskLine::Geometry::*part) const;
    void setHover(int line);
    void popup(QMenu* menu, const QPoint& at);
    void tickFrame();

    QList<QString> m_headers;
    QList<TaskRow> m_rows;
    QList<bool> m_own;
    QHash<QString, int> m_index;
    QList<Item> m_items;
    QString m_today;
    QHash<QString, QElapsedTimer> m_ticking;
    bool m_still = false;
    QTimer m_frames;
    int m_hover = -1;
    int m_pressed = -1;
    int m_focus = -1;
    QPointer<QMenu> m_menu;
};

} // namespace nolvar
