#pragma once

#include "people/TaskRow.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace nolvar {

class IconButton;
class TickLeave;

// One task of the list: the tick button, the title (struck through once done, erasing while it is ticked
// off), the facts (owner, due day, project, the Brain entry it came from, when it was done), the quote it was
// taken from, and an options menu that shows while the pointer is over the line. The line only reports what
// the user asked for; the list does the work.
class TaskLine : public QWidget {
    Q_OBJECT
public:
    TaskLine(const TaskRow& row, bool ticking, bool own, QWidget* parent = nullptr);

    const TaskRow& row() const { return m_row; }
    bool isTicking() const { return m_ticking; }
    bool isOwn() const { return m_own; }
    bool isHovered() const { return m_hover; }
    // Rebuilds the line when the row or its lock changed.
    void setRow(const TaskRow& row, bool own);
    // Ticking plays the tick, the erasing title and, half a second later, the leave; it stops at once.
    void setTicking(bool ticking);

    QAbstractButton* tickButton() const;
    IconButton* optionsButton() const { return m_options; }
    // The facts shown under the title, in order.
    QStringList facts() const;
    // The fact of the due day ("Today", "Monday 5 January", ...) and whether it is drawn as late.
    bool dueIsLate() const;
    // The menu opened last by the options button or the context menu, while it is open.
    QMenu* openMenu() const { return m_menu; }
    // Opens the options menu under its button, as a click does.
    void showOptions();

    // The texts of the facts for a row; `today` is a day key.
    static QStringList factsOf(const TaskRow& row, const QString& today);

signals:
    void toggleRequested();
    void editRequested();
    void deleteRequested();
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class TickButton;
    void rebuild();
    QWidget* makeTitle() const;
    void setHover(bool hover);
    void popup(QMenu* menu, const QPoint& at);

    TaskRow m_row;
    bool m_ticking;
    bool m_own;
    bool m_hover = false;
    QString m_today;
    TickButton* m_tick = nullptr;
    IconButton* m_options = nullptr;
    QWidget* m_body = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    QWidget* m_title = nullptr;
    TickLeave* m_leave;
    QPointer<QMenu> m_menu;
};

} // namespace nolvar
