/*
 * Shows Brain entries as a list of rows under day headers, with a moving progress bar on those
 * whose summary is pending. setSections flattens the sections into lists that share one entry
 * index, and into lines that hold that index as their record; layOut, data and paint all find
 * their entry through it. While the list is visible, a slow timer recomputes the percentages and a
 * fast one repaints the bars on their way to the new values. Painting also asks for missing
 * pictures, whose arrival repaints the list.
 */
#include "brain/screens/BrainList.h"

#include "brain/KeptPictures.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/wording/Format.h"

#include <QPainter>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace nolvar {

namespace {

QFont headerFont() {
    return systemFont(13, semibold);
}

} // namespace

BrainList::BrainList(QWidget* parent) : ListView(Sizing::fitsRows, parent) {
    setAccessibleName(QStringLiteral("Entries"));
    setRowCursor(Qt::PointingHandCursor);
    // Both helpers reach the entries through this pointer, so it is set before the view gets to
    // use them.
    m_look.list = this;
    m_rows.list = this;
    setModel(&m_rows);
    setDelegate(&m_look);
    connect(this, &ListView::activated, this, [this](int row) {
        // A header's record is -1, so activating one opens nothing.
        const int entry = m_rows.line(row).record;
        if (entry >= 0)
            emit openRequested(m_entries[entry]->id);
    });
    m_tick.setInterval(1000);
    m_frame.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, &BrainList::tick);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        // Whether a bar still moves is settled before the rows are repainted, and the timer stops
        // only after that. The last round therefore draws each bar at its final value.
        bool moving = false;
        for (auto it = m_fills.cbegin(); it != m_fills.cend(); ++it)
            moving = moving || it->clock.elapsed() < barMoveMs;
        const QList<ListRows::Line>& lines = m_rows.lines();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!lines[i].header && m_entries[lines[i].record]->summaryState == QLatin1String("pending"))
                updateRow(int(i));
        if (!moving)
            m_frame.stop();
    });
}

KeptPictures& BrainList::pictures() const {
    return m_pictures ? *m_pictures : KeptPictures::shared();
}

// Replaces everything shown. Bars of entries that stay pending move on from where they stand, so
// the old fills must survive until the new ones are worked out. Without an `own` function no entry
// counts as own.
void BrainList::setSections(const QList<BrainSection>& sections, std::function<bool(const QString&)> own) {
    m_sections = sections;
    m_unfetched.clear();
    m_entries.clear();
    m_own.clear();
    m_summaryAdvance.clear();
    m_texts.clear();
    qsizetype count = 0;
    for (const BrainSection& section : std::as_const(m_sections))
        count += section.rows.size();
    m_entries.reserve(count);
    m_own.reserve(count);
    m_summaryAdvance.reserve(count);
    // The entries stay in the sections: a copy of each costs more than all the rest of a first paint.
    for (const BrainSection& section : std::as_const(m_sections))
        for (const Memory& memory : section.rows) {
            // Points into m_sections, so that list must not be changed or detached without
            // rebuilding m_entries. Looping over it as const keeps the loop itself from detaching
            // it.
            m_entries.append(&memory);
            m_own.append(own ? own(memory.workspaceId) : false);
            // Measured once here and reused for heights and line counts at every width.
            m_summaryAdvance.append(BrainRow::summaryAdvance(memory));
        }
    // Percentages of entries no longer pending are forgotten; the others keep their fill.
    QHash<QString, int> percent;
    QHash<QString, Fill> fills;
    for (const Memory* entry : std::as_const(m_entries))
        if (const Memory& memory = *entry; memory.summaryState == QLatin1String("pending")) {
            const int p = SummaryBar::percentOf(memory, QDateTime::currentDateTimeUtc());
            percent.insert(memory.id, p);
            if (m_fills.contains(memory.id)) {
                Fill fill;
                // Starts at the place the bar is drawn now, even in the middle of a move, so it
                // doesn't jump. fillOf reads the old m_fills and m_percent, which is why the new
                // maps are swapped in only after the loop.
                fill.from = fillOf(memory.id);
                fill.to = p / 100.0;
                fill.clock.start();
                fills.insert(memory.id, fill);
            } else {
                Fill fill;
                // An entry new to the list begins at its value, with no move.
                fill.from = fill.to = p / 100.0;
                fill.clock.start();
                fills.insert(memory.id, fill);
            }
        }
    m_percent = std::move(percent);
    m_fills = std::move(fills);
    // The lines: each section's day (none for search results) over its entries.
    QList<ListRows::Line> lines;
    // Room for every entry and at most one header for each section.
    lines.reserve(m_entries.size() + sections.size());
    m_days.clear();
    int index = 0;
    for (const BrainSection& section : sections) {
        if (!section.key.isEmpty()) {
            // The key is the header's line number, taken before the line is appended.
            m_days.insert(int(lines.size()), section.key);
            lines.append({QString(), true, -1});
        }
        for (qsizetype i = 0; i < section.rows.size(); ++i, ++index)
            lines.append({QString(), false, index});
    }
    m_rows.reset(std::move(lines));
    followTicking();
    if (!m_fills.isEmpty())
        m_frame.start();
}

// Gives one rectangle for each line, so it must walk headers and entries in the same order as
// setSections built the lines. The gaps between sections and below headers belong to no rectangle.
QList<QRectF> BrainList::Look::layOut(const QAbstractItemModel&, int width) const {
    // The texts were cut for the old width.
    list->m_texts.clear();
    const double headerHeight = std::ceil(QFontMetricsF(headerFont()).height());
    QList<QRectF> out;
    out.reserve(list->m_rows.rowCount());
    double y = 0;
    int index = 0;
    for (qsizetype s = 0; s < list->m_sections.size(); ++s) {
        if (s > 0)
            y += sectionGap;
        const BrainSection& section = list->m_sections[s];
        if (!section.key.isEmpty()) {
            out.append(QRectF(0, y, width, headerHeight));
            y += headerHeight + headerGap;
        }
        for (qsizetype i = 0; i < section.rows.size(); ++i, ++index) {
            const double height =
                BrainRow::heightFor(*list->m_entries[index], width, list->m_summaryAdvance[index]);
            out.append(QRectF(0, y, width, height));
            y += height;
        }
    }
    return out;
}

QVariant BrainList::Rows::data(const QModelIndex& index, int role) const {
    const bool description = role == Qt::AccessibleDescriptionRole;
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && !description))
        return ListRows::data(index, role);
    const Line& shown = line(index.row());
    // Headers must return here: their record of -1 would index outside m_entries.
    if (shown.header)
        return description ? QString() : dayLabel(list->m_days.value(index.row()), todayKey());
    const Memory& memory = *list->m_entries[shown.record];
    return description ? BrainRow::descriptionOf(memory, list->m_own[shown.record], todayKey())
                       : BrainRow::titleOf(memory);
}

// Hands out copies, which stay valid after the next setSections, unlike the pointers held here.
QList<Memory> BrainList::entries() const {
    QList<Memory> out;
    out.reserve(m_entries.size());
    for (const Memory* entry : m_entries)
        out.append(*entry);
    return out;
}

QStringList BrainList::headerTexts() const {
    QStringList out;
    const QString today = todayKey();
    for (int i = 0; i < m_rows.rowCount(); ++i)
        if (m_rows.line(i).header)
            out.append(dayLabel(m_days.value(i), today));
    return out;
}

std::optional<QRectF> BrainList::rowRect(const QString& id) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->id == id)
            return itemRect(m_rows.rowOf(int(i)));
    return std::nullopt;
}

// Where the bar stands at this moment, from 0 to 1 for percentages of 0 to 100. With a move from
// 0.2 to 0.6 and the curve at 0.5, that is 0.2 + 0.4 * 0.5 = 0.4. An id without a fill falls back
// to its percentage, or 0 when it has none.
double BrainList::fillOf(const QString& id) const {
    const auto it = m_fills.constFind(id);
    if (it == m_fills.cend())
        return m_percent.value(id) / 100.0;
    // Clamped because finished moves stay in m_fills: from then on t is 1 and the bar rests at its
    // target.
    const double t = std::clamp(it->clock.elapsed() / double(barMoveMs), 0.0, 1.0);
    return it->from + (it->to - it->from) * accelerateCurve().valueForProgress(t);
}

// The line must be an entry's, not a header's. paint deals with headers before calling this, and
// row gets its line from an entry index.
BrainRow BrainList::rowLook(int line, const ListItemState& state) const {
    const int entry = m_rows.line(line).record;
    const Memory& memory = *m_entries[entry];
    BrainRow row;
    row.memory = memory;
    row.own = m_own[entry];
    row.hover = state.hover;
    row.pressed = state.pressed;
    row.summaryLines = BrainRow::summaryLinesAt(memory, itemRect(line).width(), m_summaryAdvance[entry]);
    if (memory.summaryState == QLatin1String("pending")) {
        row.bar.percent = m_percent.value(memory.id);
        row.bar.fill = fillOf(memory.id);
    }
    return row;
}

std::optional<BrainRow> BrainList::row(const QString& id) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->id != id)
            continue;
        const int line = m_rows.rowOf(int(i));
        ListItemState state;
        state.hover = hoveredRow() == line;
        // A press counts only while the pointer is still over the row.
        state.pressed = pressedRow() == line && state.hover;
        return rowLook(line, state);
    }
    return std::nullopt;
}

void BrainList::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                            const ListItemState& state, const QWidget* on) const {
    const int line = index.row();
    if (list->m_rows.line(line).header) {
        painter.setFont(headerFont());
        painter.setPen(Palette::textMuted.on(on));
        painter.drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         dayLabel(list->m_days.value(line), todayKey()));
        return;
    }
    const int entry = list->m_rows.line(line).record;
    const Memory& memory = *list->m_entries[entry];
    BrainRow row = list->rowLook(line, state);
    // Cut texts are kept by entry index, so they hold only for the present entries and width;
    // setSections and layOut clear them for that reason.
    if (!list->m_texts.contains(entry)) {
        // Bounded: a list scrolled end to end keeps the texts of the last rows it drew.
        if (list->m_texts.size() > 1000)
            list->m_texts.clear();
        list->m_texts.insert(
            entry,
            BrainRow::textsFor(memory, row.own, BrainRow::textWidth(memory, rect.width()), row.summaryLines));
    }
    row.texts = list->m_texts.value(entry);
    if (!memory.picture.isEmpty()) {
        // Until the picture is there the row is painted without it. A path that failed is skipped,
        // or every repaint would ask for it again.
        if (const std::optional<QImage> image = list->pictures().find(memory.picture))
            row.picture = *image;
        else if (!list->m_unfetched.contains(memory.picture))
            list->fetchPicture(memory.picture);
    }
    row.paint(painter, rect, on);
}

void BrainList::fetchPicture(const QString& path) {
    // Rows are painted many times during one load, and several may share a path; one request
    // serves them all.
    if (m_fetching.contains(path))
        return;
    m_fetching.insert(path);
    // The coroutine outlives this call and the lambda object with it, so whatever it needs is
    // passed as a parameter, which its frame keeps, and nothing is captured.
    const auto fetch = [](QPointer<BrainList> self, KeptPictures* cache, QString picture) -> QCoro::Task<> {
        const std::optional<QImage> image = co_await cache->load(self.data(), picture);
        // The list may have been destroyed during the wait; the guarded pointer is then null.
        if (!self)
            co_return;
        self->m_fetching.remove(picture);
        // A picture that could not be had is asked for again when the list next appears.
        if (!image)
            self->m_unfetched.insert(picture);
        // The repaint finds the loaded picture in the cache and draws it.
        self->update();
    };
    fetch(QPointer<BrainList>(this), &pictures(), path);
}

void BrainList::showEvent(QShowEvent* event) {
    m_unfetched.clear();
    ListView::showEvent(event);
    followTicking();
}

void BrainList::hideEvent(QHideEvent* event) {
    ListView::hideEvent(event);
    followTicking();
}

// m_percent holds only pending entries, so the timers rest when nothing is pending or the list is
// hidden. Stopping frames loses no progress, since fillOf works from elapsed time and not from
// frames drawn.
void BrainList::followTicking() {
    if (!m_percent.isEmpty() && isVisible()) {
        // Starting a running timer would begin its second anew, so repeated calls could put off
        // the tick.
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
    for (const Memory* entry : std::as_const(m_entries)) {
        const Memory& memory = *entry;
        if (memory.summaryState != QLatin1String("pending"))
            continue;
        const int p = SummaryBar::percentOf(memory, now);
        // An unchanged percentage leaves a move under way alone instead of restarting its clock.
        if (p == m_percent.value(memory.id))
            continue;
        Fill fill;
        // Has to be read before the insert below replaces the fill it is computed from. A bar
        // resting at 40 % that is now due 43 % moves from 0.40 to 0.43.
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

#include "moc_BrainList.cpp"
