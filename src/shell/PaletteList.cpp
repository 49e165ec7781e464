#include "shell/PaletteList.h"

#include "design/ElidedLine.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace nolvar {

PaletteList::PaletteList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaletteList::setRows(QList<SearchPalette::Item> items, const QStringList& words,
                          const QString& emptyText) {
    m_items = std::move(items);
    m_words = words;
    m_empty = emptyText;
    updateRange();
    updateGeometry();
    setFixedHeight(sizeHint().height());
    viewport()->update();
}

void PaletteList::setLit(int lit, bool scroll) {
    m_lit = lit;
    if (scroll && lit >= 0 && lit < m_items.size()) {
        // The highlighted row to the vertical centre.
        const int centre = padding + lit * rowHeight + rowHeight / 2;
        verticalScrollBar()->setValue(centre - viewport()->height() / 2);
    }
    viewport()->update();
}

QSize PaletteList::sizeHint() const {
    const int content = m_items.isEmpty() ? padding * 2 + 24 * 2 + QFontMetrics(systemFont(13)).height()
                                          : padding * 2 + int(m_items.size()) * rowHeight;
    return {400, std::min(maxHeight, content)};
}

void PaletteList::updateRange() {
    const int content = m_items.isEmpty() ? 0 : padding * 2 + int(m_items.size()) * rowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight);
}

void PaletteList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void PaletteList::scrollContentsBy(int, int) {
    viewport()->update();
}

QRect PaletteList::rowRect(int index) const {
    return QRect(padding, padding + index * rowHeight - verticalScrollBar()->value(),
                 viewport()->width() - 2 * padding, rowHeight);
}

int PaletteList::rowAt(const QPoint& point) const {
    const int y = point.y() + verticalScrollBar()->value() - padding;
    if (y < 0 || point.x() < padding || point.x() > viewport()->width() - padding)
        return -1;
    const int index = y / rowHeight;
    return index < m_items.size() ? index : -1;
}

void PaletteList::mouseMoveEvent(QMouseEvent* event) {
    const int index = rowAt(event->position().toPoint());
    if (index >= 0 && index != m_lit)
        emit hovered(index);
}

void PaletteList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int index = rowAt(event->position().toPoint());
    if (index >= 0)
        emit activated(index);
}

void PaletteList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_items.isEmpty()) {
        painter.setFont(systemFont(13));
        painter.setPen(Palette::textMuted.on(this));
        painter.drawText(
            viewport()->rect().adjusted(padding + 24, padding + 24, -padding - 24, -padding - 24),
            Qt::AlignLeft | Qt::AlignVCenter, m_empty);
        return;
    }
    const int first = std::max(0, (verticalScrollBar()->value() - padding) / rowHeight);
    for (int i = first; i < m_items.size(); ++i) {
        const QRect rect = rowRect(i);
        if (rect.top() > viewport()->height())
            break;
        paintRow(painter, m_items[i], rect, i == m_lit);
    }
}

void PaletteList::paintRow(QPainter& painter, const SearchPalette::Item& item, const QRectF& rect,
                           bool selected) const {
    if (selected)
        painter.fillPath(roundedPath(rect, Radius::control), Palette::fill.on(this));
    double x = rect.left() + 12;
    const double mid = rect.center().y();
    const QRectF mark(x, mid - 10, 20, 20);
    if (item.lead) {
        item.lead(painter, mark, this);
    } else if (item.icon) {
        const Token& color = item.done     ? Palette::success
                             : item.danger ? Palette::danger
                                           : Palette::textMuted;
        paintIcon(painter, *item.icon, QRectF(x + 1, mid - 9, 18, 18), iconWeight, color.on(this));
    }
    x += 20 + 12;

    double right = rect.right() - 12;
    if (selected) {
        paintIcon(painter, Lucide::named(u"corner-down-left"), QRectF(right - 14, mid - 7, 14, 14),
                  iconWeight, Palette::textFaint.on(this));
        right -= 14 + 12;
    }
    if (item.checked) {
        paintIcon(painter, Lucide::named(u"check"), QRectF(right - 16, mid - 8, 16, 16), iconWeight,
                  Palette::textMuted.on(this));
        right -= 16 + 12;
    } else if (!item.trailing.isEmpty()) {
        const QFont font = systemFont(11);
        const int width = QFontMetrics(font).horizontalAdvance(item.trailing);
        painter.setFont(font);
        painter.setPen(Palette::textFaint.on(this));
        painter.drawText(QRectF(right - width, rect.top(), width, rect.height()),
                         Qt::AlignVCenter | Qt::AlignRight, item.trailing);
        right -= width + 12;
    }

    // The label with the query's words in semibold, at most 380 points wide.
    const QFont regular = systemFont(13);
    QFont bold = systemFont(13, QFont::DemiBold);
    const double labelWidth = std::min(380.0, std::max(0.0, right - x));
    QTextLayout layout(elidedLine(QFontMetrics(regular), item.label, int(labelWidth)), regular);
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : SearchPalette::highlights(layout.text(), m_words)) {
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
    line.setLineWidth(labelWidth + 40);
    layout.endLayout();
    painter.setPen(item.danger ? Palette::danger.on(this) : Palette::text.on(this));
    const double lineHeight = line.height();
    layout.draw(&painter, QPointF(x, mid - lineHeight / 2));
    const double used = std::min(labelWidth, line.naturalTextWidth());
    x += used + 12;

    if (!item.hint.isEmpty() && right - x > 20) {
        painter.setFont(regular);
        painter.setPen(Palette::textMuted.on(this));
        painter.drawText(QRectF(x, rect.top(), right - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         elidedLine(QFontMetrics(regular), item.hint, int(right - x)));
    }
}

PaletteTabs::PaletteTabs(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaletteTabs::setSelected(const QString& key) {
    m_selected = key;
    update();
}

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
            painter.fillPath(roundedPath(rect, 15), Palette::fill.on(this));
        painter.setFont(systemFont(13, selected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(selected ? Palette::text.on(this) : Palette::textMuted.on(this));
        painter.drawText(rect, Qt::AlignCenter, tabs[i].label);
    }
}

void PaletteTabs::mouseReleaseEvent(QMouseEvent* event) {
    const auto& tabs = SearchPalette::tabs();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabRect(i).contains(event->position().toPoint()))
            emit picked(tabs[i].key);
}

} // namespace nolvar
