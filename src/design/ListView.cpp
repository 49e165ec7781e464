/*
 * Draws a list of rows, scrolls it and drives it by mouse, keyboard and screen reader; a model
 * gives the content, a delegate the geometry and the look. Changes of model, delegate or width go
 * through relayout, which fills m_rects and m_reach, and hit testing, painting and key steps read
 * these. Mouse, keys and lost rows move the current row through setCurrentRow, which repaints,
 * tells readers and emits. While rows reload or the focus arrives, announcements wait in the event
 * queue, so that a reader hears the row that was settled on.
 */
#include "design/ListView.h"

#include "design/FocusRing.h"
#include "design/ListAccessible.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolvar {

namespace {

// What a reader hears of a row.
QString wordsOf(QAccessibleInterface* item) {
    // The line break keeps the two parts apart when toldRowStands compares them: "ab" without a
    // description differs from "a" described as "b".
    return item->text(QAccessible::Name) + QLatin1Char('\n') + item->text(QAccessible::Description);
}

} // namespace

QPainterPath ListDelegate::ring(const QModelIndex&, const QRectF& rect) const {
    // The inset is half of the 1.5 wide pen that paintEvent draws with, so the stroke stays inside
    // the row; the radius shrinks by the same amount to keep the corners parallel.
    return roundedPath(rect.adjusted(0.75, 0.75, -0.75, -0.75), Radius::card - 0.75);
}

ListView::ListView(Sizing sizing, QWidget* parent) : QWidget(parent), m_sizing(sizing) {
    ListAccessible::install();
    // The ring's watch tells the keyboard's focus from others; it must see the keys from the start.
    FocusRing::shared();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    if (sizing == Sizing::scrolls) {
        m_bar = new QScrollBar(Qt::Vertical, this);
        m_bar->hide();
        // Scrolling moves no rects: offset() is read anew when painting, so a repaint is enough.
        connect(m_bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

ListView::~ListView() {
    // The row items belong to Qt's registry, not to this widget, and would outlive it there.
    forgetRowInterfaces();
}

void ListView::setModel(QAbstractItemModel* model) {
    // The old model's signals are cut by their handles, so that a model no longer shown cannot lay
    // out this list. The list does not take ownership of the new one.
    for (const QMetaObject::Connection& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        const auto changed = [this] {
            // The rows are others: the pointer, the press and the accessible rows start again, but for the
            // row a reader was told has the keys while it still shows the same words in the same place.
            m_hover = -1;
            m_pressed = -1;
            m_laidWidth = -1;
            relayout();
            // Asked before keepKeyboardRow can move m_current, because the told row is compared
            // with it. A kept item keeps its id, by which tellKeysLater knows that there is
            // nothing new to say.
            forgetRowInterfaces(toldRowStands());
            // The keyboard's row may show another record now, or move: a reader hears it once it settled.
            tellKeysLater();
            // Holds for -1 as well, since that is no enabled row: this is how a list that was
            // emptied and filled again gets back to m_lostRow. The announcement was queued before,
            // so setCurrentRow stays silent here.
            if (m_current >= rowCount() || !isEnabledRow(m_current))
                keepKeyboardRow();
            if (QAccessible::isActive()) {
                QAccessibleEvent event(this, QAccessible::ObjectReorder);
                QAccessible::updateAccessibility(&event);
            }
        };
        m_modelConnections = {connect(model, &QAbstractItemModel::modelReset, this, changed),
                              connect(model, &QAbstractItemModel::rowsInserted, this, changed),
                              connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
                              connect(model, &QAbstractItemModel::layoutChanged, this, changed),
                              connect(model, &QAbstractItemModel::dataChanged, this, [this] {
                                  // The rows are still the same ones, so hover, press and
                                  // accessible items stay; the items read the new text when asked.
                                  m_laidWidth = -1;
                                  relayout();
                              })};
    }
    m_laidWidth = -1;
    relayout();
}

void ListView::setDelegate(const ListDelegate* delegate) {
    m_delegate = delegate;
    m_laidWidth = -1;
    relayout();
}

int ListView::layoutWidth() const {
    // isVisibleTo also answers for a list not yet shown, so a layout made before showing already
    // leaves room for the bar.
    return width() - (m_bar && m_bar->isVisibleTo(this) ? m_bar->width() : 0);
}

void ListView::relayout() {
    m_laidWidth = layoutWidth();
    m_rects = m_model && m_delegate ? m_delegate->layOut(*m_model, m_laidWidth) : QList<QRectF>();
    m_reach.resize(m_rects.size());
    double reach = 0;
    // The lowest bottom so far, row by row. It never falls, even if a tall item stands before a
    // short one, so rowAt and paintEvent can search it by halves: bottoms 40, 60, 50 give 40, 60,
    // 60.
    for (qsizetype i = 0; i < m_rects.size(); ++i)
        m_reach[i] = reach = std::max(reach, m_rects[i].bottom());
    m_height = m_rects.isEmpty() ? 0 : reach + m_trailing;
    if (m_sizing == Sizing::fitsRows) {
        const int height = int(std::ceil(m_height));
        // Set when it differs, to spare the surrounding layout a pass for the same height.
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
        updateGeometry();
    } else {
        updateBar();
    }
    if (m_hover >= rowCount())
        m_hover = -1;
    updateStop();
    update();
}

void ListView::updateStop() {
    // A list without an enabled row takes no focus, so the Tab key passes it by.
    const bool empty = firstEnabled(0, 1) < 0;
    if (!empty) {
        // The policy comes back if this method took it away and nobody has set another since.
        if (std::exchange(m_noStop, false) && focusPolicy() == Qt::NoFocus)
            setFocusPolicy(m_stopPolicy);
        return;
    }
    // Skipped when the policy is already NoFocus, or a second call on an empty list would
    // overwrite the remembered policy with it.
    if (focusPolicy() != Qt::NoFocus) {
        m_stopPolicy = focusPolicy();
        m_noStop = true;
        setFocusPolicy(Qt::NoFocus);
    }
    // Emptied while it has the keys: a reload fills it again at once; left empty, it lets them go.
    if (!hasFocus() || m_lettingGo)
        return;
    // Keeps a single check in the queue however many layouts come first. The check looks at the
    // rows again, as they may be back by then.
    m_lettingGo = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lettingGo = false;
            if (hasFocus() && firstEnabled(0, 1) < 0)
                clearFocus();
        },
        Qt::QueuedConnection);
}

void ListView::updateBar() {
    if (!m_bar)
        return;
    const bool needed = m_showsBar && m_height > height();
    if (needed != m_bar->isVisibleTo(this)) {
        // relayout comes back into this method, and the pass that finds the bar's visibility right
        // sets its range and steps.
        m_bar->setVisible(needed);
        m_bar->setGeometry(width() - m_bar->sizeHint().width(), 0, m_bar->sizeHint().width(), height());
        // The bar takes its width from the rows.
        relayout();
        return;
    }
    m_bar->setGeometry(width() - m_bar->sizeHint().width(), 0, m_bar->sizeHint().width(), height());
    // Rounded up so that the last fraction of a pixel can be reached: rows 500.4 high in a view of
    // 200 scroll up to 301.
    m_bar->setRange(0, std::max(0, int(std::ceil(m_height)) - height()));
    m_bar->setPageStep(height());
    m_bar->setSingleStep(30);
}

void ListView::setShowsScrollBar(bool shows) {
    // Hides the bar, not the scrolling: a hidden bar still gets its range, and offset and
    // wheelEvent go on using it.
    m_showsBar = shows;
    updateBar();
}

int ListView::offset() const {
    return m_bar ? m_bar->value() : 0;
}

bool ListView::isEnabledRow(int row) const {
    // Takes any number, -1 included, so callers can pass the result of rowAt or m_current
    // unchecked.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return false;
    return m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsEnabled);
}

QRectF ListView::itemRect(int row) const {
    if (row < 0 || row >= m_rects.size())
        return {};
    // From the content's coordinates to the widget's: a row at 120 in a list scrolled by 100 shows
    // at 20.
    return m_rects[row].translated(0, -offset());
}

int ListView::rowAt(const QPointF& point) const {
    const QPointF at(point.x(), point.y() + offset());
    // Skips the rows that end at or above the point. With reaches 40, 60, 60 and y at 45 the
    // search starts at row 1. The loop stops at the first row that begins below the point, so the
    // delegate must give tops that do not decrease.
    const auto first = std::upper_bound(m_reach.cbegin(), m_reach.cend(), at.y()) - m_reach.cbegin();
    for (qsizetype i = first; i < m_rects.size() && m_rects[i].top() <= at.y(); ++i)
        if (m_rects[i].contains(at))
            return int(i);
    return -1;
}

void ListView::updateRow(int row) {
    if (row >= 0 && row < m_rects.size())
        update(itemRect(row).toAlignedRect().adjusted(-2, -2, 2, 2));
}

bool ListView::ringShown() const {
    return m_keyboard && hasFocus() && m_current >= 0;
}

void ListView::setCurrentRow(int row, bool revealing) {
    // A disabled or missing row clears the current row instead of leaving the old one.
    if (!isEnabledRow(row))
        row = -1;
    if (row != m_current) {
        // Repainted on both sides of the change, so the old row loses its mark and the new one
        // gains it.
        updateRow(m_current);
        m_current = row;
        updateRow(row);
        // While the rows change, a reader is told once they are done.
        if (row >= 0 && QAccessible::isActive() && !m_tellingLater)
            tellRow(row);
        emit currentRowChanged(row);
    }
    // Outside the test above: a row that was current already is still brought into view.
    if (revealing && row >= 0)
        reveal(row);
}

void ListView::tellRow(int row) {
    QAccessibleInterface* item = rowInterface(row);
    if (!item)
        return;
    // The row is focused for screen readers while the list has the focus, or the field that keeps its keys
    // moved it, as a completer's popup is: the desktop's bridge does not pass on a change of active
    // descendant, and readers ignore a selection on an object without the focus.
    if (hasFocus() || (hasKeys() && m_keysMoveRow)) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        // Remembered so that the same row is not announced twice. m_readerOnRow notes that the
        // real focus stayed in the field, which readerToField needs to know to take the reader
        // back.
        m_toldId = QAccessible::uniqueId(item);
        m_toldRow = row;
        m_toldWords = wordsOf(item);
        m_readerOnRow = !hasFocus();
    } else if (hasKeys()) {
        // Rows changed under a reader the arrows took to one: it goes back to the caret.
        readerToField();
    }
    tellSelection(row);
    QAccessibleEvent descendant(this, QAccessible::ActiveDescendantChanged);
    descendant.setChild(row);
    QAccessible::updateAccessibility(&descendant);
}

void ListView::setKeysFrom(QWidget* field) {
    // The field keeps the focus and this list just watches its keys, so the filter has to leave
    // the old field before the new one gets it.
    if (m_keysFrom)
        m_keysFrom->removeEventFilter(this);
    m_keysFrom = field;
    m_keysMoveRow = false;
    if (field)
        field->installEventFilter(this);
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_keysFrom || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool moves = !(key->modifiers() & Qt::ControlModifier) &&
                       (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                        key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    // Lowered again by any other key, so that rows changed by typing are not taken for a move by
    // arrow.
    m_keysMoveRow = moves;
    // Told after the owner moved the row, when the arrow is handled.
    if (moves)
        QMetaObject::invokeMethod(this, &ListView::tellArrowedRow, Qt::QueuedConnection);
    // Typed after the arrows: the reader goes back to the caret it types at.
    const bool types = (!key->text().isEmpty() && key->text().front().isPrint()) ||
                       key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    if (types && m_keysFrom->hasFocus())
        readerToField();
    // The key is not consumed: the field and its owner still handle it.
    return QWidget::eventFilter(watched, event);
}

void ListView::readerToField() {
    // The flag is cleared even if nothing is told, so a second call does nothing.
    if (!std::exchange(m_readerOnRow, false) || !m_keysFrom || !QAccessible::isActive())
        return;
    // The reader has left the row, so the next arrow may announce that same row again.
    m_toldId = 0;
    QAccessibleEvent focus(m_keysFrom, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void ListView::tellSelection(int row) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* item = rowInterface(row)) {
        QAccessibleEvent selection(item, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
}

void ListView::tellKeysLater() {
    if (m_tellingLater || !hasKeys() || !QAccessible::isActive())
        return;
    m_tellingLater = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Focus and rows may have changed since this was queued, so everything is checked
            // again.
            m_tellingLater = false;
            if (m_current < 0 || !hasKeys() || !QAccessible::isActive())
                return;
            QAccessibleInterface* item = rowInterface(m_current);
            // Items made after a reload have new ids, so another record in the same place counts
            // as new, while a row kept by toldRowStands does not.
            if (item && QAccessible::uniqueId(item) != m_toldId)
                tellRow(m_current);
            else if (!hasFocus() && !m_keysMoveRow)
                // Rows changed by a key that is no arrow (a scope picked): the reader goes back to the caret.
                readerToField();
        },
        Qt::QueuedConnection);
}

void ListView::tellArrowedRow() {
    // With an announcement already queued by tellKeysLater, that one does the telling.
    if (m_tellingLater || m_current < 0 || !m_keysMoveRow || hasFocus() || !hasKeys() ||
        !QAccessible::isActive())
        return;
    QAccessibleInterface* item = rowInterface(m_current);
    // setCurrentRow may have told the row already, and then this is silent. It matters when the
    // arrow changed nothing: Down in a list of one row leaves row 0 current, yet the reader still
    // has to go from the caret to it.
    if (item && !(m_readerOnRow && QAccessible::uniqueId(item) == m_toldId))
        tellRow(m_current);
}

bool ListView::toldRowStands() const {
    QAccessibleInterface* told = m_toldId ? QAccessible::accessibleInterface(m_toldId) : nullptr;
    // The item reads the model as it is now, so its words are compared with those kept from the
    // announcement.
    return told && told->isValid() && m_toldRow == m_current && isEnabledRow(m_current) &&
           wordsOf(told) == m_toldWords;
}

bool ListView::hasKeys() const {
    return hasFocus() || (m_keysFrom && m_keysFrom->hasFocus());
}

void ListView::scrollToRow(int row, bool centre) {
    if (!m_bar || row < 0 || row >= m_rects.size())
        return;
    const QRectF rect = m_rects[row];
    if (centre) {
        // The scroll bar limits the value to its range, so the first and last rows need no care
        // here.
        m_bar->setValue(int(rect.center().y() - height() / 2.0));
    } else if (rect.top() < offset()) {
        m_bar->setValue(int(std::floor(rect.top())));
    } else if (rect.bottom() > offset() + height()) {
        // Moves just far enough: in a view of 200 scrolled by 100, a row from 290 to 330 sets 130.
        // A row that is fully visible moves nothing.
        m_bar->setValue(int(std::ceil(rect.bottom())) - height());
    }
}

void ListView::reveal(int row) {
    if (m_sizing == Sizing::scrolls) {
        scrollToRow(row);
        return;
    }
    // The page's scroll area keeps the row in view.
    const QRect shown = itemRect(row).toAlignedRect();
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // The list could also sit in the area outside its scrolled page, where mapping to the
            // page would be wrong. The walk ends at this nearest area either way.
            if (area->widget() && area->widget()->isAncestorOf(this)) {
                const QPoint centre = mapTo(area->widget(), shown.center());
                // The margin is half the row and 8 more: a row 40 high asks for 28 around its
                // middle, so all of it shows with a little space.
                area->ensureVisible(centre.x(), centre.y(), 0, shown.height() / 2 + 8);
            }
            break;
        }
    }
}

void ListView::activateRow(int row) {
    if (isEnabledRow(row))
        emit activated(row);
}

void ListView::clickRow(int row, const QPointF&) {
    activateRow(row);
}

void ListView::openRowMenu(int, const QPoint&) {}

QSize ListView::sizeHint() const {
    if (m_sizing == Sizing::scrolls)
        return {200, 200};
    return {400, int(std::ceil(m_height))};
}

QSize ListView::minimumSizeHint() const {
    if (m_sizing == Sizing::scrolls)
        return {0, 0};
    return {0, int(std::ceil(m_height))};
}

bool ListView::event(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    return QWidget::event(event);
}

void ListView::paintEvent(QPaintEvent* event) {
    m_painted = 0;
    if (!m_model || !m_delegate)
        return;
    QPainter painter(this);
    const int scrolled = offset();
    const QRectF exposed = QRectF(event->rect()).translated(0, scrolled);
    const bool ring = ringShown();
    // The same search as in rowAt, which keeps the cost of a repaint to the rows near the exposed
    // part and not the length of the list.
    const auto first = std::upper_bound(m_reach.cbegin(), m_reach.cend(), exposed.top()) - m_reach.cbegin();
    for (qsizetype i = first; i < m_rects.size(); ++i) {
        const QRectF& rect = m_rects[i];
        if (rect.top() > exposed.bottom())
            break;
        // On a line of a grid, some rows may lie beside the exposed part.
        if (!rect.intersects(exposed))
            continue;
        const int row = int(i);
        const QModelIndex index = m_model->index(row, 0);
        ListItemState state;
        state.hover = row == m_hover;
        // A press dragged off the row stops showing, in line with mouseReleaseEvent, which then
        // does not click.
        state.pressed = row == m_pressed && row == m_hover;
        state.current = row == m_current;
        state.ring = ring && state.current;
        const QRectF shown = rect.translated(0, -scrolled);
        m_delegate->paint(painter, index, shown, state, this);
        if (state.ring) {
            // The delegate has used the same painter and may have changed it, so what the ring
            // needs is set here and undone before the next row.
            painter.save();
            painter.setOpacity(1);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Palette::accent.on(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(m_delegate->ring(index, shown));
            painter.restore();
        }
        ++m_painted;
    }
}

void ListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Row rects depend on the width; a change of height alone affects just the range of the bar.
    if (layoutWidth() != m_laidWidth)
        relayout();
    else
        updateBar();
}

void ListView::setHover(int row) {
    if (!isEnabledRow(row))
        row = -1;
    if (row == m_hover)
        return;
    updateRow(m_hover);
    m_hover = row;
    updateRow(row);
    // Without a row cursor, the cursor set on the widget is left alone.
    if (m_rowCursor)
        setCursor(row >= 0 ? *m_rowCursor : Qt::ArrowCursor);
    emit hoveredRowChanged(row);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    setHover(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void ListView::leaveEvent(QEvent* event) {
    setHover(-1);
    QWidget::leaveEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A click moves the keyboard's row without its ring.
    m_keyboard = false;
    m_secondPress = false;
    const int row = rowAt(event->position());
    m_pressed = isEnabledRow(row) ? row : -1;
    if (m_pressed >= 0) {
        // A press can come without a move before it, and paintEvent shows a row as pressed only if
        // it is hovered too.
        setHover(m_pressed);
        // Without revealing, as scrolling now would move the row away from under the pointer.
        setCurrentRow(m_pressed, false);
    }
    updateRow(m_pressed);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    // Both marks are cleared before the checks, so a release that does not click leaves no press
    // behind.
    const int pressed = std::exchange(m_pressed, -1);
    const bool second = std::exchange(m_secondPress, false);
    updateRow(pressed);
    if (event->button() != Qt::LeftButton || pressed < 0 || second || rowAt(event->position()) != pressed)
        return;
    clickRow(pressed, event->position());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt hands the second press of a double click over as the double click. The first click already picked
    // (a chat, an entry): picking again would start its load over, or pick the row that moved under the
    // pointer meanwhile. The press still shows.
    mousePressEvent(event);
    // Set after the call above, which clears it.
    if (event->button() == Qt::LeftButton)
        m_secondPress = true;
}

void ListView::wheelEvent(QWheelEvent* event) {
    if (m_bar && m_bar->maximum() > 0)
        QApplication::sendEvent(m_bar, event);
    else
        event->ignore();
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
    int row = rowAt(event->pos());
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The pointer may be anywhere when the menu key is used, so the menu belongs to the
        // current row and opens at its middle.
        row = m_current;
        at = itemRect(row).center().toPoint();
    }
    if (!isEnabledRow(row))
        return QWidget::contextMenuEvent(event);
    openRowMenu(row, at);
}

double ListView::pageHeight() const {
    if (m_sizing == Sizing::scrolls)
        return height();
    // A list that fits its rows can be much higher than the window, so a page is the part in view.
    const QRect visible = visibleRegion().boundingRect();
    return visible.isEmpty() ? height() : visible.height();
}

void ListView::keepKeyboardRow() {
    // The keyboard's row went with the rows: while the keys are on the list they go to the row now in its
    // place, or the one before when it was the last; a list emptied for a moment finds it again once filled.
    const int was = m_current >= 0 ? m_current : m_lostRow;
    // Cleared first, so that setCurrentRow sees a change and emits even when the same number is
    // chosen: it may show another record.
    m_current = -1;
    m_lostRow = -1;
    if (was < 0 || !hasKeys())
        return;
    // Row 4 of 5 was current and 3 rows are left: the search starts at row 2, goes down the list,
    // then back up. With no rows it starts at -1 and finds none.
    int near = firstEnabled(std::min(was, rowCount() - 1), 1);
    if (near < 0)
        near = firstEnabled(std::min(was, rowCount() - 1), -1);
    if (near < 0) {
        // Used by the next change of rows, unless focusOutEvent forgets it first.
        m_lostRow = was;
        return;
    }
    setCurrentRow(near);
}

int ListView::firstEnabled(int from, int direction) const {
    // The starting row itself counts; a start outside the list gives -1.
    for (int row = from; row >= 0 && row < rowCount(); row += direction)
        if (isEnabledRow(row))
            return row;
    return -1;
}

int ListView::nearestEnabledTo(double y) const {
    int best = -1;
    double distance = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (!isEnabledRow(row))
            continue;
        const double d = std::abs(m_rects[row].center().y() - y);
        // Of two rows equally far away the earlier one stays.
        if (best < 0 || d < distance) {
            best = row;
            distance = d;
        }
    }
    return best;
}

int ListView::step(int from, int key) const {
    if (from < 0)
        return key == Qt::Key_End ? firstEnabled(rowCount() - 1, -1) : firstEnabled(0, 1);
    const QRectF at = m_rects[from];
    switch (key) {
    case Qt::Key_Home:
        return firstEnabled(0, 1);
    case Qt::Key_End:
        return firstEnabled(rowCount() - 1, -1);
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Sideways only along a line of a grid.
        const int next = firstEnabled(from + (key == Qt::Key_Right ? 1 : -1), key == Qt::Key_Right ? 1 : -1);
        // Three to a line, Right on row 2 finds row 3 with another top and stays. In a single
        // column the tops differ, so both keys stay put.
        return next >= 0 && m_rects[next].top() == at.top() ? next : from;
    }
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // The nearest line above or below, and on it the row closest to this one's middle.
        const bool down = key == Qt::Key_Down;
        // best equal to from means that none was found yet. Three to a line, Down from row 4 skips
        // 5, compares 6, 7 and 8, and stops at 9: row 7 is straight below and wins. Tops are
        // compared exactly, so the delegate must give a line's rows the same top.
        int best = from;
        double lineTop = 0;
        double distance = 0;
        for (int row = down ? from + 1 : from - 1; row >= 0 && row < rowCount(); row += down ? 1 : -1) {
            const QRectF rect = m_rects[row];
            if (!isEnabledRow(row) || rect.top() == at.top())
                continue;
            if (best != from && rect.top() != lineTop)
                break;
            const double d = std::abs(rect.center().x() - at.center().x());
            if (best == from || d < distance) {
                best = row;
                lineTop = rect.top();
                distance = d;
            }
        }
        return best;
    }
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const double page = pageHeight() * (key == Qt::Key_PageDown ? 1 : -1);
        // Past either end the nearest row is the first or last enabled one, so paging stops there.
        const int next = nearestEnabledTo(at.center().y() + page);
        return next >= 0 ? next : from;
    }
    default:
        return from;
    }
}

void ListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        const int next = step(m_current, event->key());
        // No row is enabled; the key goes on to the parent.
        if (next < 0)
            break;
        // Set before the row changes, so that its repaint already shows the ring.
        m_keyboard = true;
        setCurrentRow(next);
        // At the end of the list the row stays the same and setCurrentRow repaints nothing, yet
        // the ring may have to appear after a click had hidden it.
        updateRow(next);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0) {
            activateRow(m_current);
            return;
        }
        break;
    case Qt::Key_Delete:
        // The keypad's own Delete counts, but not one with Shift or Control. If deleteRow
        // declines, the key goes on to the parent.
        if (m_current >= 0 && !(event->modifiers() & ~Qt::KeypadModifier) && deleteRow(m_current))
            return;
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool ListView::deleteRow(int) {
    return false;
}

void ListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Qt tells readers the list itself took the focus once this returns: its row is told after that.
    m_toldId = 0;
    tellKeysLater();
    const Qt::FocusReason reason = event->reason();
    // Coming back from another window, a popup or the menu bar fits neither branch, so the ring
    // returns as it was before.
    if (FocusRing::byKeyboard(reason)) {
        m_keyboard = true;
        if (m_current < 0)
            setCurrentRow(firstEnabled(0, 1));
    } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
               reason != Qt::MenuBarFocusReason) {
        // A click, a field the app focused, or the focus moving on when its control went away.
        m_keyboard = false;
    }
    updateRow(m_current);
}

void ListView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Once the focus is gone, rows that come back must not claim the lost place.
    m_lostRow = -1;
    updateRow(m_current);
}

QAccessibleInterface* ListView::rowInterface(int row) {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const auto known = m_rowInterfaces.constFind(row);
    // Ids are kept instead of pointers: if Qt has dropped the item, the lookup gives null and not
    // a dangling pointer.
    if (known != m_rowInterfaces.cend())
        return QAccessible::accessibleInterface(*known);
    auto* item = ListAccessible::rowFor(this, row);
    // Registering hands the item to Qt, which deletes it through its id in forgetRowInterfaces.
    m_rowInterfaces.insert(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

QList<ListView::RowControl> ListView::rowControls(int) const {
    return {};
}

void ListView::forgetRowInterfaces(bool keepTold) {
    for (const unsigned id : std::as_const(m_rowInterfaces))
        if (!keepTold || id != m_toldId)
            QAccessible::deleteAccessibleInterface(id);
    m_rowInterfaces.clear();
    // The kept item goes back into the emptied table under its row, so that rowInterface finds it.
    // Otherwise its id is dropped, as the item has been deleted.
    if (keepTold)
        m_rowInterfaces.insert(m_toldRow, m_toldId);
    else
        m_toldId = 0;
}

} // namespace nolvar

#include "moc_ListView.cpp"
