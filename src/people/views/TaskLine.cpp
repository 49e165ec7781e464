/*
 * Measures and draws one task line from plain values, without a widget of its own. geometry()
 * places the parts for a width and paint() draws into those same places, so a caller that
 * hit-tests with geometry() agrees with what is on screen. factsOf() fixes the order of the facts,
 * and both functions find the entry link or the due day by counting the facts before it. The
 * ticking look is worked out from the elapsed time alone, so repainting with a later time moves
 * the animation on.
 */
#include "people/views/TaskLine.h"

#include "design/Appearance.h"
#include "design/ErasingText.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TickLeave.h"
#include "design/TickMark.h"
#include "design/wording/Format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

namespace {

// Used between facts on a row and also between wrapped rows of facts.
constexpr double factGap = Spacing::sm;
constexpr double linkIcon = 12;

QFont titleFont() {
    return systemFont(15);
}
QFont factFont() {
    return systemFont(11);
}
QFont quoteFont() {
    QFont font = systemFont(11);
    font.setItalic(true);
    return font;
}

// Rounded up, so a font 17.3 high gets a line of 18 and is not cut.
double lineHeightOf(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

// Shared by measuring and drawing, so the quote marks count when the text is wrapped.
QString quoteOf(const TaskRow& row) {
    return QStringLiteral("\u201C") + row.said + QStringLiteral("\u201D");
}

} // namespace

// The order matters beyond reading: geometry() finds the entry link by counting owner, due day and
// project, and paint() finds the due day by counting the owner. A fact put in before those needs
// both counts changed. A doneAt that gives no date adds no fact.
QStringList TaskLine::factsOf(const TaskRow& row, const QString& today) {
    QStringList facts;
    if (!row.owner.isEmpty())
        facts.append(row.owner);
    if (!row.due.isEmpty())
        facts.append(dayLabel(row.due, today));
    if (!row.project.isEmpty())
        facts.append(row.project);
    if (!row.memoryId.isEmpty())
        facts.append(row.memoryTitle.isEmpty() ? QStringLiteral("From a séance") : row.memoryTitle);
    if (const std::optional<QDateTime> done = JSON::readDate(row.doneAt))
        facts.append(QStringLiteral("Done ") + dayMonthTextOfDate(*done));
    return facts;
}

QString TaskLine::description(const TaskRow& row, const QString& today) {
    QStringList facts;
    if (!row.due.isEmpty()) {
        const QString day = dayLabel(row.due, today);
        // These words have to match those of dayLabel. They go to lower case inside the phrase,
        // "Due today", while other labels keep their capitals.
        const bool near = day == QLatin1String("Today") || day == QLatin1String("Tomorrow") ||
                          day == QLatin1String("Yesterday");
        facts.append(QStringLiteral("Due ") + (near ? day.toLower() : day));
    }
    for (const QString& fact : {row.owner, row.project})
        if (!fact.isEmpty())
            facts.append(fact);
    if (!row.memoryId.isEmpty())
        facts.append(QStringLiteral("From ") +
                     (row.memoryTitle.isEmpty() ? QStringLiteral("a séance") : row.memoryTitle));
    // A readable done date wins over the open state. Without one the bare state is added, so the
    // text always ends with whether the task is done.
    if (const std::optional<QDateTime> done = JSON::readDate(row.doneAt))
        facts.append(QStringLiteral("Done ") + dayMonthTextOfDate(*done));
    else
        facts.append(row.isOpen() ? QStringLiteral("Open") : QStringLiteral("Done"));
    return facts.join(QStringLiteral(" · "));
}

QString TaskLine::tickLabel() const {
    return row.isOpen() ? QStringLiteral("Mark done") : QStringLiteral("Mark not done");
}

// Compares day keys as text, which follows the calendar only while keys are written year first
// with padded months and days. A task due today is not late.
bool TaskLine::dueIsLate() const {
    return row.isOpen() && !row.due.isEmpty() && row.due < today;
}

int TaskLine::animationMs() {
    return TickLeave::delayMs + TickLeave::durationMs;
}

// Works downwards with y through title, facts and quote, then centres that column. At a width of
// 400 the column starts at 12 + 18 + 12 = 42 and is 400 - 42 - 12 - 30 - 12 = 304 wide. The
// options button has its room whether or not it is shown, so hovering does not rewrap the text.
TaskLine::Geometry TaskLine::geometry(double width) const {
    Geometry g;
    const double columnLeft = insetX + tickSize + gap;
    // A very narrow line would give a negative width here; at least 1 keeps the wrapping below
    // workable.
    const double columnWidth = std::max(1.0, width - columnLeft - gap - optionsSide - insetX);
    double y = insetY;

    const double titleH = lineHeightOf(titleFont());
    const QFontMetricsF titleMetrics(titleFont());
    // A gap of 6 and a lock of 12. The title gives up these 18, so the lock still fits right
    // behind a shortened title.
    const double lockRoom = own ? 6 + 12 : 0;
    const double titleW =
        std::min(titleMetrics.horizontalAdvance(row.title), std::max(0.0, columnWidth - lockRoom));
    g.title = QRectF(columnLeft, y, titleW, titleH);
    if (own)
        g.lock = QRectF(columnLeft + titleW + 6, y + (titleH - 12) / 2, 12, 12);
    y += titleH;

    const QStringList facts = factsOf(row, today);
    if (!facts.isEmpty()) {
        const QFontMetricsF metrics(factFont());
        const double factH = lineHeightOf(factFont());
        QList<QSizeF> sizes;
        int index = 0;
        // The facts in order; the entry link is the one after owner, due day and project.
        const int linkAt = row.memoryId.isEmpty() ? -1
                                                  : int(!row.owner.isEmpty()) + int(!row.due.isEmpty()) +
                                                        int(!row.project.isEmpty());
        for (const QString& fact : facts) {
            double w = std::ceil(metrics.horizontalAdvance(fact));
            if (index == linkAt)
                w += linkIcon + 4;
            // A fact longer than the column is cut to it here and elided when painted.
            sizes.append(QSizeF(std::min(w, columnWidth), factH));
            ++index;
        }
        // With an owner and a project but no due day, the link is fact 1 + 0 + 1 = 2.
        g.link = linkAt;
        y += 2;
        const QList<FlowLayout::Row> rows = FlowLayout::rows(columnWidth, sizes, factGap);
        // Sized beforehand because the rows name their items by index, and each place is stored
        // under its fact's index.
        g.facts.resize(facts.size());
        for (const FlowLayout::Row& r : rows) {
            double x = columnLeft;
            for (int item : r.items) {
                g.facts[item] = QRectF(x, y, sizes[item].width(), factH);
                x += sizes[item].width() + factGap;
            }
            // The last row adds no gap. It is recognised by its address, so the loop has to go by
            // reference; a copy would not match.
            y += r.height + (&r == &rows.last() ? 0 : factGap);
        }
    }
    if (!row.said.isEmpty()) {
        y += 2;
        // The huge height only lets the text wrap freely at the column's width; the height that
        // comes back is the one used.
        const QRectF bound =
            QFontMetricsF(quoteFont())
                .boundingRect(QRectF(0, 0, columnWidth, 1e6), Qt::TextWordWrap, quoteOf(row));
        g.quote = QRectF(columnLeft, y, columnWidth, std::ceil(bound.height()));
        y += g.quote.height();
    }
    const double content = y - insetY;
    // A lone title 18 high is lower than the button's 30, so inner is 30, the line is 30 + 2 * 8 =
    // 46 high and the column moves down by (30 - 18) / 2 = 6.
    const double inner = std::max({content, double(tickSize), double(optionsSide)});
    g.height = inner + 2 * insetY;
    // The column sits in the middle of the line when the buttons are taller.
    const double shiftY = (inner - content) / 2;
    g.title.translate(0, shiftY);
    g.lock.translate(0, shiftY);
    for (QRectF& fact : g.facts)
        fact.translate(0, shiftY);
    g.quote.translate(0, shiftY);
    // The tick and the button are centred on their own, so they are not part of the shift above.
    g.tick = QRectF(insetX, insetY + (inner - tickSize) / 2, tickSize, tickSize);
    g.options =
        QRectF(width - insetX - optionsSide, insetY + (inner - optionsSide) / 2, optionsSide, optionsSide);
    return g;
}

// Only the width of the rect counts for the layout; the height comes from geometry(). After the
// translation the parts can be drawn at their own coordinates.
void TaskLine::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    const bool dark = Appearance::isDark(on);
    const Geometry g = geometry(rect.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect.topLeft());
    if (ticking) {
        // Fade and shift are set before anything is drawn, so they carry the whole line, hover
        // background included.
        const TickLeave::State leave = TickLeave::stateAt(tickMs, still);
        painter.setOpacity(leave.opacity);
        painter.translate(leave.shift, 0);
    }
    if (hover) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, rect.width(), g.height), radius, radius);
        painter.fillPath(shape, Palette::surface.resolve(dark));
    }

    // The tick.
    if (ticking) {
        const TickMark::State mark = TickMark::stateAt(tickMs, still);
        painter.save();
        // setOpacity replaces the value and does not multiply it, so the line's own fade has to be
        // multiplied in. The struck title below does the same.
        painter.setOpacity(painter.opacity() * mark.opacity);
        // Moves the origin to the tick's centre and back, so the mark grows from its middle and
        // not from the line's corner.
        painter.translate(g.tick.center());
        painter.scale(mark.scale, mark.scale);
        painter.translate(-g.tick.center());
        paintIcon(painter, Lucide::named(u"circle-check"), g.tick, iconWeight,
                  Palette::success.resolve(dark));
        painter.restore();
    } else if (row.isOpen()) {
        paintIcon(painter, Lucide::named(u"circle"), g.tick, iconWeight,
                  (hover ? Palette::brandText : Palette::textFaint).resolve(dark));
    } else {
        paintIcon(painter, Lucide::named(u"circle-check"), g.tick, iconWeight,
                  Palette::success.resolve(dark));
    }

    // The title, struck through when done or while it is ticked off.
    QFont font = titleFont();
    const QFontMetricsF metrics(font);
    // One pixel of slack keeps a title that fits exactly from being elided through rounding.
    const QString title = metrics.elidedText(row.title, Qt::ElideRight, g.title.width() + 1);
    // drawText at a point expects the baseline, hence the ascent; the rest centres the font in its
    // rounded-up height.
    const QPointF baseline(g.title.left(),
                           g.title.top() + (g.title.height() - metrics.height()) / 2 + metrics.ascent());
    const bool muted = ticking || !row.isOpen();
    painter.setPen((muted ? Palette::textMuted : Palette::text).resolve(dark));
    // While ticking the title is drawn plain here, and a struck copy is laid over it below.
    font.setStrikeOut(!row.isOpen() && !ticking);
    painter.setFont(font);
    painter.drawText(baseline, title);
    if (ticking) {
        const ErasingText::State erase = ErasingText::stateAt(tickMs, still);
        painter.save();
        // Shows the struck copy from the left up to a share of the title: at an erase.width of
        // 0.25, a title 200 wide is struck over its first 50.
        painter.setClipRect(QRectF(g.title.left(), g.title.top(),
                                   metrics.horizontalAdvance(title) * erase.width, g.title.height()));
        painter.setOpacity(painter.opacity() * erase.opacity);
        QFont struck = titleFont();
        struck.setStrikeOut(true);
        painter.setFont(struck);
        painter.drawText(baseline, title);
        painter.restore();
    }
    if (own)
        paintIcon(painter, Lucide::named(u"lock"), g.lock, iconWeight, Palette::textFaint.resolve(dark));

    // The facts, the late due day in the danger colour.
    const QStringList facts = factsOf(row, today);
    painter.setFont(factFont());
    // The due day follows the owner, so it is fact 1 with an owner and fact 0 without.
    const int dueAt = row.due.isEmpty() ? -1 : int(!row.owner.isEmpty());
    for (int i = 0; i < facts.size() && i < g.facts.size(); ++i) {
        QRectF r = g.facts[i];
        const QColor color = (i == dueAt && dueIsLate() ? Palette::danger : Palette::textMuted).resolve(dark);
        if (i == g.link) {
            paintIcon(painter, Lucide::named(u"file-text"),
                      QRectF(r.left(), r.center().y() - linkIcon / 2, linkIcon, linkIcon), iconWeight, color);
            // Skips the same icon and gap of 4 that geometry() added to this fact's width.
            r.setLeft(r.left() + linkIcon + 4);
        }
        painter.setPen(color);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(factFont()).elidedText(facts[i], Qt::ElideRight, r.width() + 1));
    }
    if (!row.said.isEmpty()) {
        painter.setFont(quoteFont());
        painter.setPen(Palette::textMuted.resolve(dark));
        painter.drawText(g.quote, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, quoteOf(row));
    }
    if (hover)
        IconFace::paint(painter, g.options, Lucide::named(u"pencil"), ControlSize::sm, false,
                        ButtonVariant::ghost, true, 0, dark);
    painter.restore();
}

} // namespace nolvar
