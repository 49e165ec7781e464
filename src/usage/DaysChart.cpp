/*
 * Draws usage per day as stacked bars and opens a floating card for one hot day, chosen by pointer
 * or keyboard. setData() derives the shown models, the scale and the target segments;
 * shownSegments() blends the old segments into them as m_change runs, and paintEvent() scales the
 * result by grown(), which m_grow drives after the first showing. Pointer and keys all go through
 * setHot(), which places the card and repaints. The hot day is kept as an index and survives new
 * data, so placeCard() checks it against the current days.
 */
#include "usage/DaysChart.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/TabularDigits.h"
#include "design/wording/Format.h"
#include "usage/FloatingCard.h"
#include "usage/Motion.h"
#include "usage/SlotColor.h"
#include "usage/model/ChartGeometry.h"
#include "usage/model/UsageWording.h"

#include "client/Reading.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

namespace {

// legendHeight() reserves room with these values and paintEvent() draws with them, so both have to
// change together.
constexpr double labelTop = 8;
constexpr double legendTop = 16;
constexpr double legendSpacing = 16;
constexpr double legendLineSpacing = 4;

QFont smallFont(QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(weight);
    return font;
}

// A record that is not an object reads as empty text.
QString textOf(const JSON& record, const char* key) {
    return record.isObject() ? readText(record.member(QString::fromLatin1(key))) : QString();
}

} // namespace

DaysChart::DaysChart(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would come only while a button is held, and hovering would
    // open no card.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Its name reads the days; the arrows move along them.
    setAccessibleRole(this, QAccessible::Chart);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

DaysChart::~DaysChart() {
    // The card is a child of its layer, not of the chart, so it would outlive the chart. If the
    // layer went first, the guarded pointer is null and the delete does nothing.
    delete m_card.data();
}

double DaysChart::plotWidth() const {
    // A chart 480 wide leaves 480 - 40 - 12 = 428 for the plot; one narrower than the axis and its
    // gap gets 0.
    return std::max(0.0, double(width()) - axisWidth - axisGap);
}

double DaysChart::grown() const {
    if (!m_grownOnce)
        return 0.02;
    // Once the animation has stopped the bars stand at full height, whatever value it last
    // reported.
    return m_grow.state() == QAbstractAnimation::Running ? m_grow.currentValue().toDouble() : 1.0;
}

void DaysChart::setData(JSONArray days, JSONArray models, Measure measure) {
    // Taken before any member changes, because it blends the old m_from and m_to. A change that
    // arrives in mid-animation thus starts from what is on screen, not from the old target.
    const QList<Segment> current = shownSegments();
    const bool measureChanged = measure != m_measure && !m_days.empty();
    m_days = std::move(days);
    m_models = std::move(models);
    m_measure = measure;
    // The order matters: layout() reads both m_shown and m_top, and they depend on the three
    // members set above.
    m_shown = shownModels(m_days, m_models, m_measure);
    m_top = scaleTop(m_days, m_measure);
    m_from = current;
    m_to = layout();
    // The last argument is true only for a visible chart that has been shown before and has
    // something to ease from: segments on screen, or a new measure over days it already had.
    runProgress(m_change, changeMs, isVisible() && m_grownOnce && (measureChanged || !current.isEmpty()));
    setAccessibleName(accessibilityText());
    // Other models can wrap the legend onto more or fewer lines, and the layout learns of the new
    // height only this way.
    if (heightForWidth(width()) != height())
        updateGeometry();
    // The hot day is kept, so an open card needs the new figures, or has to close if that day no
    // longer exists.
    placeCard();
    update();
}

// Stacks each day's pieces upwards with a gap of 2: pieces 50 and 30 high get the bottoms 0 and
// 52. Only the last piece of a day is marked as top, which gives it the rounded corners.
QList<DaysChart::Segment> DaysChart::layout() const {
    QList<Segment> segments;
    for (int i = 0; i < int(m_days.size()); ++i) {
        const Bar bar = barOf(m_days[size_t(i)], m_shown, m_measure, m_top, plotHeight);
        double bottom = 0;
        for (qsizetype s = 0; s < bar.segments.size(); ++s) {
            const BarSegment& piece = bar.segments[s];
            const JSON& model = m_shown[size_t(piece.model)];
            segments.append({i, textOf(model, "model"), bottom, piece.height, slotColor(slotOf(model)),
                             s == bar.segments.size() - 1});
            bottom += piece.height + 2;
        }
    }
    return segments;
}

// Blends m_from into m_to, pairing segments by day index and model. At t = 0.25 a height going
// from 40 to 80 is 50. A segment without a partner grows from zero height at its final bottom, and
// one that has gone shrinks at its old bottom.
QList<DaysChart::Segment> DaysChart::shownSegments() const {
    const double t = progressOf(m_change);
    // From here on the removed segments are dropped as well, since m_to does not hold them.
    if (t >= 1)
        return m_to;
    QList<Segment> out;
    const auto find = [](const QList<Segment>& list, const Segment& like) -> const Segment* {
        for (const Segment& s : list)
            if (s.day == like.day && s.model == like.model)
                return &s;
        return nullptr;
    };
    for (const Segment& to : m_to) {
        Segment s = to;
        if (const Segment* from = find(m_from, to)) {
            s.bottom = from->bottom + (to.bottom - from->bottom) * t;
            s.height = from->height + (to.height - from->height) * t;
        } else {
            s.height = to.height * t;
        }
        out.append(s);
    }
    for (const Segment& from : m_from) {
        if (find(m_to, from))
            continue;
        Segment s = from;
        s.height = from.height * (1 - t);
        // The rounded top belongs to the new stack, so a departing piece is drawn square.
        s.top = false;
        out.append(s);
    }
    return out;
}

QRectF DaysChart::columnRect(int index) const {
    // At least one column, so that a chart without days does not divide by zero.
    const int n = std::max<int>(int(m_days.size()), 1);
    const double column = plotWidth() / n;
    return {column * index, plotTop, column, plotHeight};
}

// Must break lines exactly as the legend in paintEvent() does, or the last line is cut off or
// leaves a gap. At width 200 with items 90 wide, the second starts at 106 and ends at 196, so it
// fits; the third would start at 212 and wraps.
double DaysChart::legendHeight(double width) const {
    if (m_shown.size() < 2)
        return 0;
    const QFontMetricsF metrics(smallFont());
    const double lineHeight = std::max(10.0, metrics.height());
    double x = 0;
    int lines = 1;
    for (const JSON& model : m_shown) {
        const double item = 10 + 6 + metrics.horizontalAdvance(textOf(model, "label"));
        // The test for x > 0 keeps an item wider than the whole line from opening an empty line
        // before itself.
        if (x > 0 && x + item > width) {
            ++lines;
            x = 0;
        }
        x += item + legendSpacing;
    }
    return legendTop + lines * lineHeight + (lines - 1) * legendLineSpacing;
}

int DaysChart::heightForWidth(int width) const {
    const QFontMetricsF metrics(smallFont());
    return int(std::ceil(plotTop + plotHeight + labelTop + metrics.height() + legendHeight(width)));
}

QSize DaysChart::sizeHint() const {
    return {480, heightForWidth(480)};
}

QSize DaysChart::minimumSizeHint() const {
    // The height is that of the current width, so a legend wrapped in a narrow chart keeps its
    // lines; widths under 120 count as 120.
    return {120, heightForWidth(std::max(width(), 120))};
}

QString DaysChart::accessibilityText() const {
    QStringList days;
    for (const JSON& day : m_days)
        days.append(dayMonthText(textOf(day, "day")) + QStringLiteral(", ") +
                    figureText(m_measure, measureValue(m_measure, day)));
    return QStringLiteral("Usage by day, last 30 days: ") + days.join(QStringLiteral("; "));
}

// After the shift below, y = 0 is the top of the plot, which is why the rectangles from
// columnRect() are moved back by plotTop here.
void DaysChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Room above the plot for the top of the axis's first figure.
    painter.translate(0, plotTop);
    const bool dark = Appearance::isDark(this);
    const double plotW = plotWidth();
    const QFont font = smallFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // The grid at the top, the middle and the bottom of the plot.
    for (double y : {0.0, plotHeight / 2 - 0.5, plotHeight - 1})
        painter.fillRect(QRectF(0, y, plotW, 1), Palette::line.resolve(dark));

    // The bars: stubs for empty days, stacked segments scaled from the bottom while they grow.
    const int n = int(m_days.size());
    const double g = grown();
    for (int i = 0; i < n; ++i) {
        // Half a point off each side leaves 1 between neighbours. With 30 days at width 480 a
        // column is about 14.3 and its bar 13.3; in wide charts the bar stops at 24 and stays
        // centred.
        const QRectF column = columnRect(i).translated(0, -plotTop).adjusted(0.5, 0, -0.5, 0);
        const double barW = std::min(column.width(), 24.0);
        const double x = column.center().x() - barW / 2;
        if (!(measureValue(m_measure, m_days[size_t(i)]) > 0))
            painter.fillRect(QRectF(x, plotHeight - 2, barW, 2),
                             (m_hot == i ? Palette::lineStrong : Palette::line).resolve(dark));
    }
    for (const Segment& s : shownSegments()) {
        if (s.height <= 0)
            continue;
        const QRectF column = columnRect(s.day).translated(0, -plotTop).adjusted(0.5, 0, -0.5, 0);
        const double barW = std::min(column.width(), 24.0);
        const double x = column.center().x() - barW / 2;
        // Bottom and height shrink by the same share, so the stack keeps its proportions. With g =
        // 0.5, a piece 30 high at bottom 52 spans from 119 to 134.
        const QRectF rect(x, plotHeight - (s.bottom + s.height) * g, barW, s.height * g);
        QColor color = s.color.resolve(dark);
        // While a day is hot the others fade to 40 % of their own opacity.
        if (m_hot && *m_hot != s.day)
            color.setAlphaF(color.alphaF() * 0.4f);
        QPainterPath path;
        if (s.top) {
            // The radius never exceeds the piece: one 2 high gets a radius of 2, so the curves do
            // not reach below its bottom edge.
            const double r = std::min({3.0, rect.height(), rect.width() / 2});
            path.moveTo(rect.bottomLeft());
            path.lineTo(rect.left(), rect.top() + r);
            path.quadTo(rect.topLeft(), QPointF(rect.left() + r, rect.top()));
            path.lineTo(rect.right() - r, rect.top());
            path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + r));
            path.lineTo(rect.bottomRight());
            path.closeSubpath();
        } else {
            path.addRect(rect);
        }
        painter.fillPath(path, color);
    }

    // The value axis: the top, its half and 0, each centred on its grid line.
    painter.setPen(Palette::textMuted.resolve(dark));
    const double axisX = plotW + axisGap;
    const double values[] = {m_top, m_top * 0.5, 0};
    const double ys[] = {0, plotHeight / 2, plotHeight};
    for (int k = 0; k < 3; ++k) {
        // Text is drawn from its baseline: going up half the line height and down by the ascent
        // puts the middle of the line on the grid line.
        const double baseline = ys[k] - metrics.height() / 2 + metrics.ascent();
        drawTabular(painter, QPointF(axisX, baseline), compactFigureText(m_measure, values[k]));
    }

    // The day labels under the plot: the first day, day 15 and today, spread over the plot's width.
    if (n > 0) {
        const QString first = dayMonthText(textOf(m_days.front(), "day"));
        // With fewer than 15 days the middle label is empty and takes no width.
        const QString middle = n > 14 ? dayMonthText(textOf(m_days[14], "day")) : QString();
        const QString today = QStringLiteral("Today");
        const double baseline = plotHeight + labelTop + metrics.ascent();
        const double w0 = metrics.horizontalAdvance(first), w1 = metrics.horizontalAdvance(middle),
                     w2 = metrics.horizontalAdvance(today);
        // The free width is split evenly into two gaps. In a plot of 428 with three labels 40 wide
        // each gap is 154, so the middle label starts at 194.
        const double space = std::max(0.0, (plotW - w0 - w1 - w2) / 2);
        painter.drawText(QPointF(0, baseline), first);
        painter.drawText(QPointF(w0 + space, baseline), middle);
        painter.drawText(QPointF(std::max(0.0, plotW - w2), baseline), today);
    }

    // The legend, for two models or more.
    if (m_shown.size() >= 2) {
        const double lineHeight = std::max(10.0, metrics.height());
        double x = 0;
        double y = plotHeight + labelTop + metrics.height() + legendTop;
        for (const JSON& model : m_shown) {
            const QString label = textOf(model, "label");
            const double item = 10 + 6 + metrics.horizontalAdvance(label);
            if (x > 0 && x + item > width()) {
                x = 0;
                y += lineHeight + legendLineSpacing;
            }
            QPainterPath swatch;
            swatch.addRoundedRect(QRectF(x, y + (lineHeight - 10) / 2, 10, 10), Radius::mark, Radius::mark);
            painter.fillPath(swatch, slotColor(slotOf(model)).resolve(dark));
            painter.setPen(Palette::textMuted.resolve(dark));
            painter.drawText(QPointF(x + 16, y + (lineHeight - metrics.height()) / 2 + metrics.ascent()),
                             label);
            x += item + legendSpacing;
        }
    }

    if (hasFocus() && m_hot) {
        QPen pen(Palette::brand.resolve(dark), 1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 1.5, which keeps the whole stroke inside the
        // column.
        painter.drawRoundedRect(columnRect(*m_hot).translated(0, -plotTop).adjusted(0.75, 0.75, -0.75, -0.75),
                                Radius::gauge, Radius::gauge);
    }
}

void DaysChart::setHot(std::optional<int> hot) {
    // Moving within one column reports the same day again and again; stopping here spares a new
    // card and a repaint each time.
    if (hot == m_hot)
        return;
    m_hot = hot;
    placeCard();
    update();
}

// Brings the card in line with the current state, so it can be called after any change. It hides
// the card when no day is hot, when shorter data has left the index behind, or when the chart is
// not visible.
void DaysChart::placeCard() {
    if (!m_hot || *m_hot >= int(m_days.size()) || !isVisible()) {
        if (m_card)
            m_card->hideCard();
        return;
    }
    // Made when first needed, once the chart sits in its window, so it lands on the card layer.
    if (!m_card)
        m_card = new FloatingCard(this);
    const int i = *m_hot;
    const JSON& day = m_days[size_t(i)];
    ChartCard card;
    card.minWidth = 176;
    card.lines.append(
        {dayMonthText(textOf(day, "day")), 11, QFont::Normal, Palette::textMuted, false, 0, {}, {}});
    card.lines.append({figureText(m_measure, measureValue(m_measure, day)),
                       18,
                       QFont::DemiBold,
                       Palette::text,
                       true,
                       0,
                       {},
                       {}});
    for (const JSON& model : m_shown) {
        const double value = modelValueOnDay(day, model, m_measure);
        // Models without a value on this day get no line, though the legend still names them.
        if (value > 0)
            card.lines.append({textOf(model, "label"), 11, QFont::Normal, Palette::textMuted, false, 4,
                               slotColor(slotOf(model)), figureText(m_measure, value)});
    }
    const QSizeF size = card.size();
    // The anchor is a share of both column and card, and the two points are laid over each other:
    // 0.5 centres the card on the column, 0 aligns their left edges. The card's bottom lies 8
    // above the plot, which is y = 0, the chart's own top edge.
    const double a = cardAnchor(i);
    const double x = plotWidth() * (i + a) / double(m_days.size());
    m_card->showCard(card, QPointF(x - size.width() * a, plotTop - (size.height() + 8)));
}

void DaysChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position() - QPointF(0, plotTop);
    if (p.x() < 0 || p.x() > plotWidth() || p.y() < 0 || p.y() > plotHeight) {
        setHot(std::nullopt);
        return;
    }
    setHot(slotAt(p.x(), plotWidth(), int(m_days.size())));
}

void DaysChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position() - QPointF(0, plotTop);
    // Only the plot takes clicks: not the strip above it, the axis or the labels.
    if (event->button() != Qt::LeftButton || p.x() < 0 || p.x() > plotWidth() || p.y() < 0 ||
        p.y() > plotHeight)
        return;
    const auto k = slotAt(p.x(), plotWidth(), int(m_days.size()));
    // A click on the day that is already hot closes its card; on another day it moves there.
    setHot(k == m_hot ? std::nullopt : k);
}

void DaysChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHot(std::nullopt);
}

void DaysChart::keyPressEvent(QKeyEvent* event) {
    const int n = int(m_days.size());
    // Without days there is nothing to move to, and n - 1 below would be -1.
    if (n == 0)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        // With no hot day, Left enters at the last day and Right at the first; after that both
        // stop at the ends and do not wrap.
        setHot(m_hot ? std::max(*m_hot - 1, 0) : n - 1);
        return;
    case Qt::Key_Right:
        setHot(m_hot ? std::min(*m_hot + 1, n - 1) : 0);
        return;
    case Qt::Key_Home:
        setHot(0);
        return;
    case Qt::Key_End:
        setHot(n - 1);
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setHot(m_hot ? std::nullopt : std::optional<int>(n - 1));
        return;
    case Qt::Key_Escape:
        // Escape is used up only when it closes a card; otherwise it goes on to the base class and
        // can reach a parent.
        if (m_hot) {
            setHot(std::nullopt);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void DaysChart::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A pointer still over the chart keeps its day open when the focus goes. The repaint below is
    // needed even then, to remove the focus outline.
    if (!underMouse())
        setHot(std::nullopt);
    update();
}

void DaysChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Growth runs once; hiding and showing the chart again does not replay it. The flag also
    // allows setData() to ease from now on.
    if (!m_grownOnce) {
        m_grownOnce = true;
        m_grow.setStartValue(0.02);
        m_grow.setEndValue(1.0);
        // Growing moves little: with reduced motion the bars still grow, over the shorter shared ease.
        m_grow.setDuration(motionReduced() ? standardEase().durationMs : appearMs);
        m_grow.setEasingCurve(easeOut());
        m_grow.start();
    }
    // A day that stayed hot while the chart was hidden gets its card back.
    placeCard();
}

void DaysChart::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The card sits on another parent, so hiding the chart would leave it on screen.
    if (m_card)
        m_card->hideCard();
}

void DaysChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // New widths move the columns, and the card has to follow its day.
    placeCard();
}

} // namespace nolvar::usage

#include "moc_DaysChart.cpp"
