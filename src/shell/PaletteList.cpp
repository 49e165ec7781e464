/*
 * Draws the palette's results as a list of rows and its scopes as a strip of tabs. The owner hands
 * over items and query words through setRows; the row delegate reads them back through its pointer
 * to the list, because the model gets little more than the labels. Input leaves both widgets as
 * signals (hovered, picked), and the highlight or the selected tab moves when the owner answers
 * with setLit or setSelected. Tab positions are not stored: painting, hit testing and the size
 * hint all ask tabRect, which depends on the current selection.
 */
#include "shell/PaletteList.h"

#include "design/ElidedLine.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace nolvar {

PaletteList::PaletteList(QWidget* parent) : ListView(Sizing::scrolls, parent) {
    setAccessibleName(QStringLiteral("Results"));
    // The search field keeps the keyboard.
    setFocusPolicy(Qt::NoFocus);
    setShowsScrollBar(true);
    // layOut leaves `padding` above the first row; this is its counterpart below the last one, and
    // sizeHint counts both.
    setTrailingSpace(padding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Look::paint needs the full item and the query words, so the delegate must know its list
    // before anything is painted.
    m_look.list = this;
    setModel(&m_rows);
    setDelegate(&m_look);
    // Leaving the rows gives a negative row, and the highlighted row needs no second notice, so
    // neither is passed on.
    connect(this, &ListView::hoveredRowChanged, this, [this](int row) {
        if (row >= 0 && row != currentRow())
            emit hovered(row);
    });
}

void PaletteList::setRows(QList<SearchPalette::Item> items, const QStringList& words,
                          const QString& emptyText) {
    // The items go in before the model is reset: the delegate looks them up by model row, so a
    // paint that follows the reset must find a list of the same length and order.
    m_items = std::move(items);
    m_words = words;
    m_empty = emptyText;
    QList<ListRows::Line> lines;
    lines.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        lines.append({m_items[i].label, false, int(i)});
    m_rows.reset(std::move(lines));
    updateGeometry();
    // The height follows the number of rows, so it has to be set again after m_items has changed.
    setFixedHeight(sizeHint().height());
    // The empty text is not part of the model, so a change from one empty text to another needs
    // its own repaint.
    update();
}

void PaletteList::setLit(int lit, bool scroll) {
    setCurrentRow(lit, false);
    // The highlighted row to the vertical centre.
    if (scroll)
        scrollToRow(lit, true);
    update();
}

// Three rows give 2 * 8 + 3 * 44 = 148. Nine still fit with 412; ten would need 456 and are cut to
// 420, from where the list scrolls. Without rows the height is one text line with 24 more than the
// padding above and below.
QSize PaletteList::sizeHint() const {
    const int content = m_items.isEmpty() ? padding * 2 + 24 * 2 + QFontMetrics(systemFont(13)).height()
                                          : padding * 2 + int(m_items.size()) * rowHeight;
    return {400, std::min(maxHeight, content)};
}

QRect PaletteList::rowRect(int index) const {
    return itemRect(index).toRect();
}

// Rows touch each other: row 2 starts at 8 + 2 * 44 = 96, and a width of 400 leaves rows 384 wide.
QList<QRectF> PaletteList::Look::layOut(const QAbstractItemModel& model, int width) const {
    QList<QRectF> out;
    out.reserve(model.rowCount());
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(QRectF(padding, padding + i * rowHeight, width - 2 * padding, rowHeight));
    return out;
}

void PaletteList::paintEvent(QPaintEvent* event) {
    if (!m_items.isEmpty()) {
        ListView::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(systemFont(13));
    painter.setPen(Palette::textMuted.on(this));
    // The same insets as in sizeHint's empty case, so the text line just fits the height.
    painter.drawText(rect().adjusted(padding + 24, padding + 24, -padding - 24, -padding - 24),
                     Qt::AlignLeft | Qt::AlignVCenter, m_empty);
}

// Fills the row from both ends: `x` moves right past the mark and label, `right` moves left past
// the marks at the end, and the hint gets what remains between them. Each part must therefore be
// placed before the next is measured.
void PaletteList::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                              const ListItemState& state, const QWidget* on) const {
    const SearchPalette::Item& item = list->m_items[index.row()];
    const bool selected = state.current;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected)
        painter.fillPath(roundedPath(rect, Radius::control), Palette::fill.on(on));
    double x = rect.left() + 12;
    const double mid = rect.center().y();
    const QRectF mark(x, mid - 10, 20, 20);
    if (item.lead) {
        item.lead(painter, mark, on);
    } else if (item.icon) {
        // Done wins over danger for the icon, while the label's colour below looks at danger
        // alone.
        const Token& color = item.done     ? Palette::success
                             : item.danger ? Palette::danger
                                           : Palette::textMuted;
        paintIcon(painter, *item.icon, QRectF(x + 1, mid - 9, 18, 18), iconWeight, color.on(on));
    }
    x += 20 + 12;

    double right = rect.right() - 12;
    // The return mark takes 14 + 12 from the row's end, so a label or hint may be elided earlier
    // while its row is highlighted.
    if (selected) {
        paintIcon(painter, Lucide::named(u"corner-down-left"), QRectF(right - 14, mid - 7, 14, 14),
                  iconWeight, Palette::textFaint.on(on));
        right -= 14 + 12;
    }
    // The check takes the place of the trailing text; an item with both shows the check.
    if (item.checked) {
        paintIcon(painter, Lucide::named(u"check"), QRectF(right - 16, mid - 8, 16, 16), iconWeight,
                  Palette::textMuted.on(on));
        right -= 16 + 12;
    } else if (!item.trailing.isEmpty()) {
        const QFont font = systemFont(11);
        const int width = QFontMetrics(font).horizontalAdvance(item.trailing);
        painter.setFont(font);
        painter.setPen(Palette::textFaint.on(on));
        painter.drawText(QRectF(right - width, rect.top(), width, rect.height()),
                         Qt::AlignVCenter | Qt::AlignRight, item.trailing);
        right -= width + 12;
    }

    // The label with the query's words in semibold, at most 380 points wide.
    const QFont regular = systemFont(13);
    QFont bold = systemFont(13, QFont::DemiBold);
    // In a row from 8 to 392, `x` is 52 and `right` 380, or 354 when highlighted, which leaves 328
    // or 302 for the label. In a very narrow row the difference can be negative, hence the lower
    // bound of 0.
    const double labelWidth = std::min(380.0, std::max(0.0, right - x));
    QTextLayout layout(elidedLine(QFontMetrics(regular), item.label, int(labelWidth)), regular);
    QList<QTextLayout::FormatRange> formats;
    // The words are looked up in the elided text, not in item.label, so the ranges fit the
    // characters that are drawn.
    for (const auto& [start, length] : SearchPalette::highlights(layout.text(), list->m_words)) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFontWeight(QFont::DemiBold);
        formats.append(range);
    }
    if (item.done) {
        QTextLayout::FormatRange strike;
        strike.start = 0;
        strike.length = int(layout.text().size());
        strike.format.setFontStrikeOut(true);
        formats.append(strike);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The text was elided with the regular font, and semibold words run wider. The extra 40 keeps
    // the last word from wrapping onto a second line, which is not created here.
    line.setLineWidth(labelWidth + 40);
    layout.endLayout();
    painter.setPen(item.danger ? Palette::danger.on(on) : Palette::text.on(on));
    const double lineHeight = line.height();
    layout.draw(&painter, QPointF(x, mid - lineHeight / 2));
    // Capped, so that the slack above does not push the hint further right.
    const double used = std::min(labelWidth, line.naturalTextWidth());
    x += used + 12;

    if (!item.hint.isEmpty() && right - x > 20) {
        painter.setFont(regular);
        painter.setPen(Palette::textMuted.on(on));
        painter.drawText(QRectF(x, rect.top(), right - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         elidedLine(QFontMetrics(regular), item.hint, int(right - x)));
    }
    painter.restore();
}

PaletteTabs::PaletteTabs(QWidget* parent) : QWidget(parent) {
    DrawnTabList::install();
    setAccessibleName(QStringLiteral("Search in"));
    setCursor(Qt::PointingHandCursor);
    // One stop; a click picks a scope and leaves the keys in the field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Emits nothing, so the owner can call it in answer to `picked` without a loop.
void PaletteTabs::setSelected(const QString& key) {
    if (key == m_selected)
        return;
    // Read before the key changes, since selectedIndex works from m_selected.
    const int was = selectedIndex();
    m_selected = key;
    update();
    DrawnTabList::tellChosen(this, was);
    DrawnTabList::tellChosen(this, selectedIndex());
}

// Adds up the widths of the tabs before `index`. Labels 20 and 40 wide give a first tab at 12 with
// width 44 and a second at 60 with width 64. The selected tab is measured in semibold, so a new
// selection can shift the tabs after it. An index out of range gives an empty rectangle.
QRect PaletteTabs::tabRect(int index) const {
    int x = 12;
    const auto& tabs = SearchPalette::tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        const QFont font = systemFont(13, tabs[i].key == m_selected ? QFont::DemiBold : QFont::Normal);
        const int width = QFontMetrics(font).horizontalAdvance(tabs[i].label) + 24;
        if (i == index)
            return QRect(x, 0, width, 30);
        x += width + 4;
    }
    return {};
}

QSize PaletteTabs::sizeHint() const {
    return {tabRect(int(SearchPalette::tabs().size()) - 1).right() + 12, 30 + 8};
}

void PaletteTabs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& tabs = SearchPalette::tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        const bool selected = tabs[i].key == m_selected;
        const QRect rect = tabRect(i);
        if (selected)
            painter.fillPath(roundedPath(rect, Radius::paletteTab), Palette::fill.on(this));
        // The weight has to match the one tabRect measures with, or the label would not fit its
        // capsule.
        painter.setFont(systemFont(13, selected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(selected ? Palette::text.on(this) : Palette::textMuted.on(this));
        painter.drawText(rect, Qt::AlignCenter, tabs[i].label);
    }
}

// A key that matches no tab counts as the first one here, although paintEvent then fills none.
int PaletteTabs::selectedIndex() const {
    const auto& tabs = SearchPalette::tabs();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i].key == m_selected)
            return i;
    return 0;
}

int PaletteTabs::tabCount() const {
    return int(SearchPalette::tabs().size());
}

QString PaletteTabs::tabLabel(int index) const {
    return SearchPalette::tabs().value(index).label;
}

// Only asks for the tab; the selection stays until setSelected is called.
void PaletteTabs::pressTab(int index) {
    if (index >= 0 && index < tabCount())
        emit picked(SearchPalette::tabs().at(index).key);
}

void PaletteTabs::keyPressEvent(QKeyEvent* event) {
    const auto& tabs = SearchPalette::tabs();
    const int last = int(tabs.size()) - 1;
    const int at = selectedIndex();
    // In a right-to-left layout the arrows swap: Left at tab 2 goes to 2 - (-1) = 3.
    const int forward = isRightToLeft() ? -1 : 1;
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        to = std::clamp(at - forward, 0, last);
        break;
    case Qt::Key_Right:
        to = std::clamp(at + forward, 0, last);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The clamped arrows do not wrap around, so Left on the first tab ends here without a signal.
    if (to != at)
        emit picked(tabs[to].key);
}

void PaletteTabs::mouseReleaseEvent(QMouseEvent* event) {
    const auto& tabs = SearchPalette::tabs();
    // The tabs lie 4 apart, so a point falls into one of them at most, and a release in a gap
    // picks nothing.
    for (int i = 0; i < tabs.size(); ++i)
        if (tabRect(i).contains(event->position().toPoint()))
            emit picked(tabs[i].key);
}

void PaletteTabs::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    DrawnTabList::tellFocused(this);
}

} // namespace nolvar

#include "moc_PaletteList.cpp"
