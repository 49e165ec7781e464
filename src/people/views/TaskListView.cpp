/*
 * Shows grouped tasks as one list of header and task rows and turns clicks, keys and menus into
 * signals; it changes no task itself. Two numberings run side by side: a row counts headers too,
 * while a record indexes m_rows and m_own and is -1 for a header. setGroups() rebuilds both, and
 * lookAt() turns a record into the TaskLine used for layout, painting and hit-testing alike. Ticks
 * are kept by task id, so they outlast a rebuild, and a timer repaints the list while they run.
 */
#include "people/views/TaskListView.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "design/wording/Format.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

namespace {

QFont headerFont() {
    QFont font = systemFont(11, semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
    return font;
}

// Measured with the font the header is painted in, so the two stay in step.
int headerHeight() {
    return int(std::ceil(QFontMetricsF(headerFont()).height()));
}

} // namespace

TaskListView::TaskListView(QWidget* parent) : ListView(Sizing::fitsRows, parent) {
    setAccessibleName(QStringLiteral("Tasks"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The delegate reads the rows through this pointer, so it is set before the delegate is put to
    // use.
    m_look.list = this;
    setModel(&m_model);
    setDelegate(&m_look);
    // Pressed by an assistive technology, a line edits its task, as Return does.
    connect(this, &ListView::activated, this, [this](int row) {
        const int line = m_model.line(row).record;
        // A header has record -1 and is passed over.
        if (line >= 0)
            emit editRequested(m_rows[line]);
    });
    // About 60 frames a second.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &TaskListView::tickFrame);
}

// Replaces the whole content. An empty `own` marks no task as own.
void TaskListView::setGroups(const QList<TaskGroup>& groups, const std::function<bool(const TaskRow&)>& own,
                             const QString& today) {
    // Read before the lists are cleared, while the keyboard's record still points at its old task.
    const int keyboard = keyboardLine();
    const QString had = keyboard >= 0 ? m_rows.value(keyboard).id : QString();
    m_today = today;
    m_headers.clear();
    m_rows.clear();
    m_own.clear();
    m_index.clear();
    QList<ListRows::Line> lines;
    for (const TaskGroup& group : groups) {
        m_headers.append(group.name);
        lines.append({group.name, true, -1});
        for (const TaskRow& row : group.rows) {
            // A task listed in two groups gets two lines, but lookups by id find the first.
            if (!m_index.contains(row.id))
                m_index.insert(row.id, int(m_rows.size()));
            // The size before the append is the record this task is about to get, so the line has
            // to be added first.
            lines.append({row.title, false, int(m_rows.size()), TaskLine::description(row, today)});
            m_rows.append(row);
            m_own.append(own ? own(row) : false);
        }
    }
    // Comes after the rows and flags are filled, because the new lines refer to them by record.
    m_model.reset(std::move(lines));
    // The keyboard stays on its place in the list, or the last line when the list got shorter; a task taken
    // from under it and listed again (its deletion undone) gets it back.
    if (keyboard < 0 || m_rows.isEmpty())
        return;
    // If the keyboard is on record 2 of three and that task goes, it lands on min(2, 1) = 1 and
    // the id is kept in m_taken. If the next call lists the task again, the keyboard returns to
    // it; if not, that call forgets it as long as the task now under the keyboard is still listed.
    const int at = m_index.value(m_taken, std::min(keyboard, int(m_rows.size()) - 1));
    m_taken = m_index.contains(had) ? QString() : had;
    setCurrentRow(m_model.rowOf(at), false);
}

// Ids that stay keep their timers, so passing the same set again does not restart an animation.
void TaskListView::setTicking(const QSet<QString>& ids) {
    for (auto it = m_ticking.begin(); it != m_ticking.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_ticking.erase(it);
    for (const QString& id : ids) {
        if (m_ticking.contains(id))
            continue;
        QElapsedTimer started;
        started.start();
        m_ticking.insert(id, started);
        // Read when a tick starts and shared by the ticks that are running.
        m_still = Appearance::shared().reducedMotion();
    }
    if (!m_ticking.isEmpty() && !m_frames.isActive())
        m_frames.start();
    update();
}

// Stops the timer once all ticks have played out, with one last repaint for their final state. The
// ids stay until setTicking() drops them, so a finished line keeps its faded look and its tick
// stays disabled.
void TaskListView::tickFrame() {
    bool running = false;
    for (const QElapsedTimer& started : std::as_const(m_ticking))
        running = running || started.elapsed() <= TaskLine::animationMs();
    if (!running)
        m_frames.stop();
    update();
}

// Gives one rect for each line of the model, in the same order. The gaps only move y on and belong
// to no rect.
QList<QRectF> TaskListView::Look::layOut(const QAbstractItemModel&, int width) const {
    QList<QRectF> out;
    int y = 0;
    bool first = true;
    for (const ListRows::Line& line : list->m_model.lines()) {
        if (line.header) {
            if (!first)
                y += sectionGap;
            first = false;
            out.append(QRect(0, y, width, headerHeight()));
            y += headerHeight() + headerGap;
        } else {
            // Depends on the width, since facts and quotes wrap; rounding up keeps the next line
            // clear of a fractional height.
            const int h = int(std::ceil(list->lookAt(line.record).geometry(width).height));
            out.append(QRect(0, y, width, h));
            y += h;
        }
    }
    return out;
}

// Takes a record, not a row, and it must lie within m_rows. The elapsed time is read here, so each
// call gives the animation as it stands now.
TaskLine TaskListView::lookAt(int line) const {
    TaskLine look;
    look.row = m_rows[line];
    look.own = m_own[line];
    look.today = m_today;
    look.hover = hoveredRow() >= 0 && hoveredRow() == m_model.rowOf(line);
    const auto ticking = m_ticking.constFind(look.row.id);
    if (ticking != m_ticking.constEnd()) {
        look.ticking = true;
        look.tickMs = double(ticking->elapsed());
        look.still = m_still;
    }
    return look;
}

QStringList TaskListView::sectionNames() const {
    return m_headers;
}

std::optional<TaskLine> TaskListView::line(const QString& id) const {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return std::nullopt;
    return lookAt(*at);
}

QList<TaskRow> TaskListView::rows() const {
    return m_rows;
}

// An unknown id gives an empty rect, which contains no point, so the hit tests built on it simply
// fail.
QRect TaskListView::lineRect(const QString& id) const {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return {};
    return itemRect(m_model.rowOf(*at)).toRect();
}

QRect TaskListView::partRect(const QString& id, QRectF TaskLine::Geometry::*part) const {
    const QRect frame = lineRect(id);
    if (frame.isEmpty())
        return {};
    // Can be dereferenced because a frame that is not empty shows the id is listed.
    const TaskLine look = *line(id);
    // Rounds outwards to whole pixels, so the hit area is no smaller than the part drawn.
    return (look.geometry(frame.width()).*part).translated(frame.topLeft()).toAlignedRect();
}

QRect TaskListView::tickRect(const QString& id) const {
    return partRect(id, &TaskLine::Geometry::tick);
}

QRect TaskListView::optionsRect(const QString& id) const {
    return partRect(id, &TaskLine::Geometry::options);
}

// The link is one of the facts and has no member of its own, so partRect() cannot reach it. A task
// without an entry has link -1 and gets an empty rect.
QRect TaskListView::linkRect(const QString& id) const {
    const QRect frame = lineRect(id);
    if (frame.isEmpty())
        return {};
    const TaskLine::Geometry g = line(id)->geometry(frame.width());
    if (g.link < 0 || g.link >= g.facts.size())
        return {};
    return g.facts[g.link].translated(frame.topLeft()).toAlignedRect();
}

void TaskListView::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                               const ListItemState&, const QWidget* on) const {
    const ListRows::Line& line = list->m_model.line(index.row());
    if (line.header) {
        painter.setFont(headerFont());
        // Compares the group's name as it was given; the capitals are made only for drawing.
        painter.setPen((line.text == QLatin1String("Late") ? Palette::danger : Palette::textFaint).on(on));
        painter.drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, line.text.toUpper());
        return;
    }
    list->lookAt(line.record).paint(painter, rect, on);
}

QPainterPath TaskListView::Look::ring(const QModelIndex&, const QRectF& rect) const {
    QPainterPath path;
    // Drawn in by 0.75, so a stroke up to 1.5 wide stays inside the line.
    path.addRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), TaskLine::radius, TaskLine::radius);
    return path;
}

void TaskListView::mouseMoveEvent(QMouseEvent* event) {
    // Goes first, so the hovered row is up to date for the test below.
    ListView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    bool clickable = false;
    if (hoveredRow() >= 0) {
        const QString& id = m_rows[m_model.line(hoveredRow()).record].id;
        clickable = tickRect(id).contains(at) || optionsRect(id).contains(at) || linkRect(id).contains(at);
    }
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TaskListView::clickRow(int row, const QPointF& point) {
    const QPoint at = point.toPoint();
    // A copy, since a receiver of the signals may call setGroups() and clear m_rows while the task
    // is in use.
    const TaskRow task = m_rows[m_model.line(row).record];
    if (tickRect(task.id).contains(at)) {
        // The tick is disabled while it plays.
        if (!m_ticking.contains(task.id))
            emit toggleRequested(task);
    } else if (optionsRect(task.id).contains(at)) {
        showOptions(task.id);
    } else if (linkRect(task.id).contains(at)) {
        emit openRequested(task);
    }
}

QList<ListView::RowControl> TaskListView::rowControls(int row) const {
    if (row < 0 || row >= m_model.rowCount())
        return {};
    // Headers get no controls, as their record is -1.
    const int record = m_model.line(row).record;
    if (record < 0 || record >= m_rows.size())
        return {};
    const TaskRow task = m_rows[record];
    QPointer<TaskListView> self(const_cast<TaskListView*>(this));
    RowControl tick{task.isOpen() ? QStringLiteral("Mark done") : QStringLiteral("Mark not done"),
                    tickRect(task.id),
                    [self, task] {
                        // Checked again when pressed, because a tick may have started since the
                        // controls were handed out.
                        if (self && !self->m_ticking.contains(task.id))
                            emit self->toggleRequested(task);
                    },
                    !m_ticking.contains(task.id),
                    true,
                    !task.isOpen()};
    // Keeps only the id, so the menu is built from the task as it is listed at that moment.
    RowControl options{QStringLiteral("Task options"), optionsRect(task.id), [self, id = task.id] {
                           if (self)
                               self->showOptions(id);
                       }};
    return {tick, options};
}

void TaskListView::openRowMenu(int row, const QPoint& at) {
    showContextMenu(m_rows[m_model.line(row).record].id, mapToGlobal(at));
}

// Keeps one menu open at a time. The call returns while the menu is still showing, and the menu
// deletes itself when closed.
void TaskListView::popup(QMenu* menu, const QPoint& at) {
    if (m_menu)
        m_menu->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    menu->popup(at);
}

void TaskListView::showOptions(const QString& id) {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return;
    // The menu's actions carry this copy, so they still name the same task if the list is rebuilt
    // while the menu is open.
    const TaskRow row = m_rows[*at];
    auto* menu = new QMenu(this);
    QPointer<TaskListView> self(this);
    MenuItem::add(menu, QStringLiteral("Edit"), &Lucide::named(u"pencil"), MenuItem::Role::plain,
                  [self, row] {
                      if (self)
                          emit self->editRequested(row);
                  });
    MenuItem::add(menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self, row] {
                      if (self)
                          emit self->deleteRequested(row);
                  });
    // Taken from the geometry and not from the hover state, so the menu key opens it in the same
    // place when no button is drawn.
    const QRect button = optionsRect(id);
    popup(menu, mapToGlobal(button.bottomLeft()));
}

// Like the options menu, with the tick's action on top, and opened at the given point instead of
// under the button.
void TaskListView::showContextMenu(const QString& id, const QPoint& globalPos) {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return;
    const TaskRow row = m_rows[*at];
    auto* menu = new QMenu(this);
    QPointer<TaskListView> self(this);
    MenuItem::add(menu, lookAt(*at).tickLabel(), &Lucide::named(u"circle-check"), MenuItem::Role::plain,
                  [self, row] {
                      if (self)
                          emit self->toggleRequested(row);
                  });
    MenuItem::add(menu, QStringLiteral("Edit"), &Lucide::named(u"pencil"), MenuItem::Role::plain,
                  [self, row] {
                      if (self)
                          emit self->editRequested(row);
                  });
    MenuItem::add(menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self, row] {
                      if (self)
                          emit self->deleteRequested(row);
                  });
    popup(menu, globalPos);
}

// Without a line under the keyboard, everything goes to the base list. The keys handled here stop
// here, even a space that does nothing because the task is already ticking.
void TaskListView::keyPressEvent(QKeyEvent* event) {
    const int line = keyboardLine();
    if (line < 0)
        return ListView::keyPressEvent(event);
    const TaskRow row = m_rows[line];
    switch (event->key()) {
    case Qt::Key_Space:
        if (!m_ticking.contains(row.id))
            emit toggleRequested(row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editRequested(row);
        return;
    case Qt::Key_Delete:
        emit deleteRequested(row);
        return;
    case Qt::Key_Menu:
        showOptions(row.id);
        return;
    default:
        ListView::keyPressEvent(event);
    }
}

} // namespace nolvar

#include "moc_TaskListView.cpp"
