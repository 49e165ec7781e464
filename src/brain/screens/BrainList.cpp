#include "brain/screens/BrainList.h"

#include "brain/KeptPictures.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Motion.h"
#include "design/Palette.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace nolvar {

namespace {

QFont headerFont() {
    return systemFont(13, semibold);
}

QString todayKey() {
    return dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

} // namespace

BrainList::BrainList(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tick.setInterval(1000);
    m_frame.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, &BrainList::tick);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        bool moving = false;
        for (auto it = m_fills.cbegin(); it != m_fills.cend(); ++it)
            moving = moving || it->clock.elapsed() < barMoveMs;
        for (const Line& line : std::as_const(m_lines))
            if (!line.isHeader && m_entries[line.row].summaryState == QLatin1String("pending"))
                update(line.rect.toAlignedRect());
        if (!moving)
            m_frame.stop();
    });
}

KeptPictures& BrainList::pictures() const {
    return m_pictures ? *m_pictures : KeptPictures::shared();
}

void BrainList::setSections(const QList<BrainSection>& sections, std::function<bool(const QString&)> own) {
    m_sections = sections;
    m_entries.clear();
    m_own.clear();
    m_summaryAdvance.clear();
    for (const BrainSection& section : sections)
        for (const Memory& memory : section.rows) {
            m_entries.append(memory);
            m_own.append(own ? own(memory.workspaceId) : false);
            m_summaryAdvance.append(BrainRow::summaryAdvance(memory));
        }
    m_laidWidth = -1;
    // Percentages of entries no longer pending are forgotten; the others keep their fill.
    QHash<QString, int> percent;
    QHash<QString, Fill> fills;
    for (const Memory& memory : std::as_const(m_entries))
        if (memory.summaryState == QLatin1String("pending")) {
            const int p = SummaryBar::percentOf(memory, QDateTime::currentDateTimeUtc());
            percent.insert(memory.id, p);
            if (m_fills.contains(memory.id)) {
                Fill fill;
                fill.from = fillOf(memory.id);
                fill.to = p / 100.0;
                fill.clock.start();
                fills.insert(memory.id, fill);
            } else {
                Fill fill;
                fill.from = fill.to = p / 100.0;
                fill.clock.start();
                fills.insert(memory.id, fill);
            }
        }
    m_percent = std::move(percent);
    m_fills = std::move(fills);
    m_hover = -1;
    m_pressed = -1;
    relayout();
    followTicking();
    if (!m_fills.isEmpty())
        m_frame.start();
}

double BrainList::layOut(double width, QList<Line>* out) const {
    const double headerHeight = std::ceil(QFontMetricsF(headerFont()).height());
    double y = 0;
    int index = 0;
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        if (s > 0)
            y += sectionGap;
        const BrainSection& section = m_sections[s];
        if (!section.key.isEmpty()) {
            if (out)
                out->append({section.key, true, -1, QRectF(0, y, width, headerHeight)});
            y += headerHeight + headerGap;
        }
        for (const Memory& memory : section.rows) {
            const double height = BrainRow::heightFor(memory, width, m_summaryAdvance[index]);
            if (out)
                out->append({QString(), false, index, QRectF(0, y, width, height)});
            y += height;
            ++index;
        }
    }
    return y;
}

void BrainList::relayout() {
    if (width() == m_laidWidth)
        return;
    m_laidWidth = width();
    m_texts.clear();
    m_lines.clear();
    m_lines.reserve(m_entries.size() + m_sections.size());
    const double height = layOut(width(), &m_lines);
    if (int(std::ceil(height)) != int(std::ceil(m_height)) || minimumHeight() != int(std::ceil(height))) {
        m_height = height;
        setFixedHeight(int(std::ceil(height)));
        updateGeometry();
    }
    m_height = height;
    update();
}

QSize BrainList::sizeHint() const {
    return {400, int(std::ceil(m_height))};
}

void BrainList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

QStringList BrainList::headerTexts() const {
    QStringList out;
    const QString today = todayKey();
    for (const Line& line : m_lines)
        if (line.isHeader)
            out.append(dayLabel(line.header, today));
    return out;
}

std::optional<QRectF> BrainList::rowRect(const QString& id) const {
    for (const Line& line : m_lines)
        if (!line.isHeader && m_entries[line.row].id == id)
            return line.rect;
    return std::nullopt;
}

double BrainList::fillOf(const QString& id) const {
    const auto it = m_fills.constFind(id);
    if (it == m_fills.cend())
        return m_percent.value(id) / 100.0;
    const double t = std::clamp(it->clock.elapsed() / double(barMoveMs), 0.0, 1.0);
    return it->from + (it->to - it->from) * accelerateCurve().valueForProgress(t);
}

std::optional<BrainRow> BrainList::row(const QString& id) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.isHeader || m_entries[line.row].id != id)
            continue;
        BrainRow row;
        row.memory = m_entries[line.row];
        row.own = m_own[line.row];
        row.hover = m_hover == i;
        row.pressed = m_pressed == i && m_hover == i;
        row.summaryLines =
            BrainRow::summaryLinesAt(row.memory, line.rect.width(), m_summaryAdvance[line.row]);
        row.bar.percent = m_percent.value(id);
        row.bar.fill = fillOf(id);
        return row;
    }
    return std::nullopt;
}

qsizetype BrainList::firstLineBelow(double y) const {
    const auto it = std::lower_bound(m_lines.cbegin(), m_lines.cend(), y,
                                     [](const Line& line, double top) { return line.rect.bottom() < top; });
    return it - m_lines.cbegin();
}

int BrainList::lineAt(const QPointF& point) const {
    const qsizetype i = firstLineBelow(point.y());
    if (i < m_lines.size() && m_lines[i].rect.contains(point))
        return int(i);
    return -1;
}

void BrainList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF exposed = event->rect();
    const QString today = todayKey();
    const QFont header = headerFont();
    m_painted = 0;
    for (qsizetype i = firstLineBelow(exposed.top()); i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.rect.top() > exposed.bottom())
            break;
        if (line.isHeader) {
            painter.setFont(header);
            painter.setPen(Palette::textMuted.on(this));
            painter.drawText(line.rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             dayLabel(line.header, today));
            continue;
        }
        const Memory& memory = m_entries[line.row];
        BrainRow row;
        row.memory = memory;
        row.own = m_own[line.row];
        row.hover = m_hover == i;
        row.pressed = m_pressed == i && m_hover == i;
        row.summaryLines = BrainRow::summaryLinesAt(memory, line.rect.width(), m_summaryAdvance[line.row]);
        if (!m_texts.contains(line.row)) {
            // Bounded: a list scrolled end to end keeps the texts of the last rows it drew.
            if (m_texts.size() > 1000)
                m_texts.clear();
            m_texts.insert(line.row,
                           BrainRow::textsFor(memory, row.own, BrainRow::textWidth(memory, line.rect.width()),
                                              row.summaryLines));
        }
        row.texts = m_texts.value(line.row);
        if (memory.summaryState == QLatin1String("pending")) {
            row.bar.percent = m_percent.value(memory.id);
            row.bar.fill = fillOf(memory.id);
        }
        if (!memory.picture.isEmpty()) {
            if (const std::optional<QImage> image = pictures().find(memory.picture))
                row.picture = *image;
            else
                fetchPicture(memory.picture);
        }
        row.paint(painter, line.rect, this);
        ++m_painted;
    }
}

void BrainList::fetchPicture(const QString& path) {
    if (m_fetching.contains(path))
        return;
    m_fetching.insert(path);
    const auto fetch = [](QPointer<BrainList> self, KeptPictures* cache, QString picture) -> QCoro::Task<> {
        co_await cache->load(self.data(), picture);
        if (self)
            self->update();
    };
    fetch(QPointer<BrainList>(this), &pictures(), path);
}

void BrainList::setHover(int line) {
    if (line == m_hover)
        return;
    const int old = m_hover;
    m_hover = line;
    if (old >= 0 && old < m_lines.size())
        update(m_lines[old].rect.toAlignedRect());
    if (line >= 0)
        update(m_lines[line].rect.toAlignedRect());
    setCursor(line >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BrainList::mouseMoveEvent(QMouseEvent* event) {
    const int line = lineAt(event->position());
    setHover(line >= 0 && !m_lines[line].isHeader ? line : -1);
}

void BrainList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(-1);
}

void BrainList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int line = lineAt(event->position());
    m_pressed = line >= 0 && !m_lines[line].isHeader ? line : -1;
    if (m_pressed >= 0)
        update(m_lines[m_pressed].rect.toAlignedRect());
}

void BrainList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed < 0 || event->button() != Qt::LeftButton)
        return;
    update(m_lines[pressed].rect.toAlignedRect());
    if (lineAt(event->position()) == pressed)
        emit openRequested(m_entries[m_lines[pressed].row].id);
}

void BrainList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followTicking();
}

void BrainList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followTicking();
}

void BrainList::followTicking() {
    if (!m_percent.isEmpty() && isVisible()) {
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop();
        m_frame.stop();
    }
}

void BrainList::tick() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool moved = false;
    for (const Memory& memory : std::as_const(m_entries)) {
        if (memory.summaryState != QLatin1String("pending"))
            continue;
        const int p = SummaryBar::percentOf(memory, now);
        if (p == m_percent.value(memory.id))
            continue;
        Fill fill;
        fill.from = fillOf(memory.id);
        fill.to = p / 100.0;
        fill.clock.start();
        m_fills.insert(memory.id, fill);
        m_percent.insert(memory.id, p);
        moved = true;
    }
    if (moved && !m_frame.isActive())
        m_frame.start();
}

} // namespace nolvar
