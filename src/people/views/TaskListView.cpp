#include "people/views/TaskListView.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Palette.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

namespace nolvar {

namespace {

QFont headerFont() {
    QFont font = systemFont(11, semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
    return font;
}

int headerHeight() {
    return int(std::ceil(QFontMetricsF(headerFont()).height()));
}

QString todayKey() {
    return dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

} // namespace

TaskListView::TaskListView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &TaskListView::tickFrame);
}

void TaskListView::setGroups(const QList<TaskGroup>& groups, const std::function<bool(const TaskRow&)>& own) {
    m_today = todayKey();
    m_headers.clear();
    m_rows.clear();
    m_own.clear();
    m_index.clear();
    for (const TaskGroup& group : groups) {
        m_headers.append(group.name);
        for (const TaskRow& row : group.rows) {
            if (!m_index.contains(row.id))
                m_index.insert(row.id, int(m_rows.size()));
            m_rows.append(row);
            m_own.append(own ? own(row) : false);
        }
    }
    // The groups and their sizes, for the layout: kept in the items.
    QList<Item> items;
    int line = 0;
    for (const TaskGroup& group : groups) {
        items.append(Item{group.name, -1, {}});
        for (qsizetype i = 0; i < group.rows.size(); ++i)
            items.append(Item{std::nullopt, line++, {}});
    }
    m_items = items;
    m_hover = -1;
    m_pressed = -1;
    if (m_focus >= m_rows.size())
        m_focus = m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1;
    relayout();
}

void TaskListView::setTicking(const QSet<QString>& ids) {
    for (auto it = m_ticking.begin(); it != m_ticking.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_ticking.erase(it);
    for (const QString& id : ids) {
        if (m_ticking.contains(id))
            continue;
        QElapsedTimer started;
        started.start();
        m_ticking.insert(id, started);
        m_still = Appearance::shared().reducedMotion();
    }
    if (!m_ticking.isEmpty() && !m_frames.isActive())
        m_frames.start();
    update();
}

void TaskListView::tickFrame() {
    bool running = false;
    for (const QElapsedTimer& started : std::as_const(m_ticking))
        running = running || started.elapsed() <= TaskLine::animationMs();
    if (!running)
        m_frames.stop();
    update();
}

QList<TaskListView::Item> TaskListView::layoutFor(int width, int* total) const {
    QList<Item> out = m_items;
    int y = 0;
    bool first = true;
    for (Item& item : out) {
        if (item.header) {
            if (!first)
                y += sectionGap;
            first = false;
            item.rect = QRect(0, y, width, headerHeight());
            y += headerHeight() + headerGap;
        } else {
            const int h = int(std::ceil(lookAt(item.line).geometry(width).height));
            item.rect = QRect(0, y, width, h);
            y += h;
        }
    }
    if (total)
        *total = y;
    return out;
}

TaskLine TaskListView::lookAt(int line) const {
    TaskLine look;
    look.row = m_rows[line];
    look.own = m_own[line];
    look.today = m_today;
    look.hover = line == m_hover;
    const auto ticking = m_ticking.constFind(look.row.id);
    if (ticking != m_ticking.constEnd()) {
        look.ticking = true;
        look.tickMs = double(ticking->elapsed());
        look.still = m_still;
    }
    return look;
}

void TaskListView::relayout() {
    m_items = layoutFor(width(), nullptr);
    updateGeometry();
    update();
}

void TaskListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_items = layoutFor(width(), nullptr);
}

int TaskListView::heightForWidth(int width) const {
    int total = 0;
    layoutFor(width, &total);
    return total;
}

QSize TaskListView::sizeHint() const {
    return {600, heightForWidth(600)};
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

QRect TaskListView::lineRect(const QString& id) const {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return {};
    for (const Item& item : m_items)
        if (!item.header && item.line == *at)
            return item.rect;
    return {};
}

QRect TaskListView::partRect(const QString& id, QRectF TaskLine::Geometry::*part) const {
    const QRect frame = lineRect(id);
    if (frame.isEmpty())
        return {};
    const TaskLine look = *line(id);
    return (look.geometry(frame.width()).*part).translated(frame.topLeft()).toAlignedRect();
}

QRect TaskListView::tickRect(const QString& id) const {
    return partRect(id, &TaskLine::Geometry::tick);
}

QRect TaskListView::optionsRect(const QString& id) const {
    return partRect(id, &TaskLine::Geometry::options);
}

QRect TaskListView::linkRect(const QString& id) const {
    const QRect frame = lineRect(id);
    if (frame.isEmpty())
        return {};
    const TaskLine::Geometry g = line(id)->geometry(frame.width());
    if (g.link < 0 || g.link >= g.facts.size())
        return {};
    return g.facts[g.link].translated(frame.topLeft()).toAlignedRect();
}

void TaskListView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool dark = Appearance::isDark(this);
    for (const Item& item : std::as_const(m_items)) {
        if (!event->rect().intersects(item.rect))
            continue;
        if (item.header) {
            painter.setFont(headerFont());
            painter.setPen(
                (*item.header == QLatin1String("Late") ? Palette::danger : Palette::textFaint).resolve(dark));
            painter.drawText(item.rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             item.header->toUpper());
        } else {
            lookAt(item.line).paint(painter, QRectF(item.rect), this);
            if (item.line == m_focus && hasFocus()) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(Palette::accent.resolve(dark), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(QRectF(item.rect).adjusted(0.75, 0.75, -0.75, -0.75),
                                        TaskLine::radius, TaskLine::radius);
                painter.restore();
            }
        }
    }
}

int TaskListView::lineAt(const QPoint& point) const {
    for (const Item& item : m_items)
        if (!item.header && item.rect.contains(point))
            return item.line;
    return -1;
}

void TaskListView::setHover(int line) {
    if (line == m_hover)
        return;
    m_hover = line;
    update();
}

void TaskListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    setHover(lineAt(at));
    bool clickable = false;
    if (m_hover >= 0) {
        const QString& id = m_rows[m_hover].id;
        clickable = tickRect(id).contains(at) || optionsRect(id).contains(at) || linkRect(id).contains(at);
    }
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TaskListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = lineAt(event->position().toPoint());
}

void TaskListView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || pressed < 0 || pressed != lineAt(at))
        return;
    const TaskRow row = m_rows[pressed];
    if (tickRect(row.id).contains(at)) {
        // The tick is disabled while it plays.
        if (!m_ticking.contains(row.id))
            emit toggleRequested(row);
    } else if (optionsRect(row.id).contains(at)) {
        setHover(pressed);
        showOptions(row.id);
    } else if (linkRect(row.id).contains(at)) {
        emit openRequested(row);
    }
}

void TaskListView::leaveEvent(QEvent* event) {
    setHover(-1);
    QWidget::leaveEvent(event);
}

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
    const QRect button = optionsRect(id);
    popup(menu, mapToGlobal(button.bottomLeft()));
}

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

void TaskListView::focusInEvent(QFocusEvent* event) {
    if (m_focus < 0 && !m_rows.isEmpty())
        m_focus = 0;
    update();
    QWidget::focusInEvent(event);
}

void TaskListView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void TaskListView::keyPressEvent(QKeyEvent* event) {
    if (m_rows.isEmpty())
        return QWidget::keyPressEvent(event);
    const int last = int(m_rows.size()) - 1;
    const int at = std::clamp(m_focus, 0, last);
    const TaskRow row = m_rows[at];
    switch (event->key()) {
    case Qt::Key_Down:
        m_focus = std::min(at + 1, last);
        break;
    case Qt::Key_Up:
        m_focus = std::max(at - 1, 0);
        break;
    case Qt::Key_Space:
        if (!m_ticking.contains(row.id))
            emit toggleRequested(row);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editRequested(row);
        break;
    case Qt::Key_Delete:
        emit deleteRequested(row);
        break;
    case Qt::Key_Menu:
        showOptions(row.id);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    m_focus = std::clamp(m_focus, 0, last);
    // The line the keyboard is on stays in view of the page around the list.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QRect line = lineRect(m_rows[m_focus].id);
            if (area->widget() && !line.isEmpty()) {
                const QPoint centre = mapTo(area->widget(), line.center());
                area->ensureVisible(centre.x(), centre.y(), 0, line.height() / 2 + 8);
            }
            break;
        }
    }
    update();
}

void TaskListView::contextMenuEvent(QContextMenuEvent* event) {
    const int line = lineAt(event->pos());
    if (line < 0)
        return QWidget::contextMenuEvent(event);
    showContextMenu(m_rows[line].id, event->globalPos());
}

} // namespace nolvar
