/*
 * Draws the split by model as a ring of arcs with a legend row per model, and keeps the highlight
 * of both in step. setData() gives the same entries to the ring and the rows, which are matched by
 * model key from one call to the next. Hover and focus signals from either side meet in
 * ModelsRing::setHot(), which passes the highlight to the ring and dims the rows. Animations hold
 * only a progress from 0 to 1; the drawn values are interpolated from stored starts to the current
 * targets, so the starts have to be taken before the targets change.
 */
#include "usage/ModelsRing.h"

#include "client/Reading.h"
#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/RingArc.h"
#include "design/TabularDigits.h"
#include "usage/Motion.h"
#include "usage/SlotColor.h"
#include "usage/model/UsageWording.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

namespace {

// The side of the square the ring is drawn and hit-tested in; RingFace::sizeHint() repeats the
// number, so both have to change together.
constexpr double frame = 192;
constexpr double ringRadius = 76.8;
constexpr double ringLine = 22.4;

// Entries that are not objects all share the empty key.
QString modelKey(const JSON& entry) {
    return entry.isObject() ? readText(entry.member(QStringLiteral("model"))) : QString();
}

} // namespace

// ---- The ring ------------------------------------------------------------------------------------------

RingFace::RingFace(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would come only while a mouse button is held down.
    setMouseTracking(true);
    setMinimumSize(int(frame), int(frame));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (QVariantAnimation* animation : {&m_sweep, &m_change, &m_fade})
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RingFace::present(const JSONArray& models, Measure measure, const QString& noun, bool animate) {
    // Taken before m_to is replaced, so a change that arrives in mid-animation starts from the
    // arcs on screen instead of jumping.
    m_from = shownSlices();
    m_to = ringSlices(models, measure);
    m_total = compactFigureText(measure, ringTotal(models, measure));
    m_count = models.size() == 1
                  ? QStringLiteral("1 ") + noun
                  : QString::number(qulonglong(models.size())) + QLatin1Char(' ') + noun + QLatin1Char('s');
    // Before the first show, or while hidden, the new arcs land at once.
    runProgress(m_change, changeMs, animate && m_shown && isVisible());
    update();
}

// Zero until the first show, so the arcs have no length before the sweep; 1 once it has ended.
double RingFace::drawn() const {
    return m_shown ? progressOf(m_sweep) : 0.0;
}

QList<RingSlice> RingFace::shownSlices() const {
    const double t = progressOf(m_change);
    // Also the case when no change is running, as progressOf() then returns 1.
    if (t >= 1)
        return m_to;
    QList<RingSlice> out;
    // Only models of the new data are drawn, so an arc whose model has gone vanishes at once.
    // Halfway through a change, an arc going from 0.2–0.5 to 0.4–0.8 shows as 0.3–0.65, and a new
    // arc at 0.8–1.0 shows as 0.8–0.9.
    for (const RingSlice& to : m_to) {
        RingSlice s = to;
        const auto from = std::find_if(m_from.begin(), m_from.end(),
                                       [&](const RingSlice& f) { return f.model == to.model; });
        // A new arc opens out from its own start.
        const double fromFrom = from != m_from.end() ? from->from : to.from;
        const double fromTo = from != m_from.end() ? from->to : to.from;
        s.from = fromFrom + (to.from - fromFrom) * t;
        s.to = fromTo + (to.to - fromTo) * t;
        out.append(s);
    }
    return out;
}

double RingFace::opacityOf(const QString& model) const {
    const double target = !m_hot || *m_hot == model ? 1.0 : 0.35;
    const double t = progressOf(m_fade);
    // A model without a stored start begins at its target, so it does not fade. Halfway from 1.0
    // to 0.35 the result is 0.675.
    const double from = m_fromOpacity.value(model, target);
    return from + (target - from) * t;
}

void RingFace::setHot(const std::optional<QString>& hot) {
    if (hot == m_hot)
        return;
    m_fromOpacity.clear();
    for (const RingSlice& s : m_to)
        m_fromOpacity.insert(s.model, opacityOf(s.model));
    // Assigned only after the starts are stored, because opacityOf() takes its target from m_hot;
    // the other way round, start and target would be equal and nothing would fade.
    m_hot = hot;
    runFade(m_fade, isVisible());
    update();
}

void RingFace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The sweep runs once in the widget's life; later shows draw the full ring.
    if (m_shown)
        return;
    m_shown = true;
    runProgress(m_sweep, appearMs);
}

void RingFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    // Kept for mouseMoveEvent(), which has to undo the same horizontal centring. At a width of 252
    // it is 30.
    m_ringLeft = (width() - frame) / 2;
    const QPointF centre(m_ringLeft + frame / 2, frame / 2);
    // The full track goes down first, so it shows wherever no arc covers it.
    RingArc{centre, ringRadius, ringLine, 0, 1, Palette::fill.resolve(dark), Qt::FlatCap}.paint(painter);
    const double d = drawn();
    for (const RingSlice& s : shownSlices()) {
        QColor color = slotColor(s.slot).resolve(dark);
        color.setAlphaF(float(opacityOf(s.model)));
        // Scaling both ends makes all arcs grow together from the ring's start: at d = 0.5 a slice
        // of 0.25–0.5 is drawn at 0.125–0.25.
        RingArc{centre, ringRadius, ringLine, s.from * d, s.to * d, color, Qt::FlatCap}.paint(painter);
    }
    const QFont totalFont = BrandText{TextStep::xl, true, QFont::Normal}.font();
    const QFont countFont = systemFont(13, QFont::Normal);
    const QFontMetricsF totalMetrics(totalFont), countMetrics(countFont);
    const double height = totalMetrics.height() + countMetrics.height();
    // Centres the two lines as one block: heights of 28 and 16 put the top at 96 - 22 = 74.
    double y = centre.y() - height / 2;
    painter.setFont(totalFont);
    painter.setPen(Palette::text.resolve(dark));
    drawTabular(painter, QRectF(centre.x() - 60, y, 120, totalMetrics.height()), Qt::AlignCenter, m_total);
    y += totalMetrics.height();
    painter.setFont(countFont);
    painter.setPen(Palette::textMuted.resolve(dark));
    painter.drawText(QRectF(centre.x() - 60, y, 120, countMetrics.height()), Qt::AlignCenter, m_count);
}

void RingFace::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position() - QPointF(m_ringLeft, 0);
    // The ring takes the pointer only inside its circle.
    if (std::hypot(p.x() - frame / 2, p.y() - frame / 2) > frame / 2) {
        // Reached in the corners of the square: the point (10, 10) is about 121.6 from the centre,
        // beyond the radius of 96.
        emit hovered(std::nullopt);
        return;
    }
    // Tested against the final arcs, not the ones in mid-change, so the answer does not shift
    // under a still pointer.
    emit hovered(ringModelAt(p.x(), p.y(), m_to));
}

void RingFace::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit hovered(std::nullopt);
}

// ---- A legend row ----------------------------------------------------------------------------------------

RingLegendRow::RingLegendRow(const JSON& model, QWidget* parent) : QWidget(parent), m_model(modelKey(model)) {
    // Lets the keyboard reach a row, since focus highlights a model just as the pointer does.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::ListItem);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Works out all the texts a row shows, so painting needs no data. A value or total of zero leaves
// the share empty rather than worded as 0%.
void RingLegendRow::present(const JSON& entry, Measure measure, double total, bool money) {
    m_label = entry.isObject() ? readText(entry.member(QStringLiteral("label"))) : QString();
    m_slot = slotOf(entry);
    const double value = measureValue(measure, entry);
    m_sub = requestsText(entry);
    if (money)
        m_sub += QStringLiteral(" · ") + groupedNumber(usage::figure(entry, QStringLiteral("tokens_in"))) +
                 QStringLiteral(" in, ") + groupedNumber(usage::figure(entry, QStringLiteral("tokens_out"))) +
                 QStringLiteral(" out");
    // A missing or null cost is told apart from a cost of zero: only the former reads "Free", and
    // only when spend is the measure shown.
    const bool hasUsd = entry.isObject() && entry.objectValue().contains(QStringLiteral("usd")) &&
                        !entry.member(QStringLiteral("usd")).isNull();
    m_figure = measure != Measure::usd || hasUsd ? figureText(measure, value) : QStringLiteral("Free");
    // The share divides only by a positive total; a percentage too large to word reads 0%.
    m_share = total > 0 && value > 0 ? percentText(value / total) : QString();
    // ModelsRing::legendText() is joined from these names, so a row has to be presented before
    // that text is built.
    setAccessibleName(m_label + QStringLiteral(", ") + m_figure +
                      (m_share.isEmpty() ? QString() : QStringLiteral(", ") + m_share));
    setAccessibleDescription(m_sub);
    updateGeometry();
    update();
}

void RingLegendRow::setDim(double opacity) {
    if (opacity == m_dim)
        return;
    m_dim = opacity;
    update();
}

QSize RingLegendRow::sizeHint() const {
    const QFontMetricsF metrics(systemFont(13, QFont::Normal));
    return {240, int(std::ceil(2 * metrics.height()))};
}

void RingLegendRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_dim);
    const bool dark = Appearance::isDark(this);
    const QFont bold = systemFont(13, QFont::DemiBold);
    const QFont regular = systemFont(13, QFont::Normal);
    const QFontMetricsF boldMetrics(bold), metrics(regular);
    const double lineH = metrics.height();
    QPainterPath swatch;
    swatch.addRoundedRect(QRectF(0, (height() - 10) / 2.0, 10, 10), Radius::mark, Radius::mark);
    painter.fillPath(swatch, slotColor(m_slot).resolve(dark));

    // The figure and the share form one right-aligned column, as wide as the wider of the two in
    // its own font.
    const double figureW = std::max(tabularAdvance(boldMetrics, m_figure), tabularAdvance(metrics, m_share));
    const double textLeft = 22;
    // Leaves a gap of 12 before the figures: a width of 240 with figures of 60 gives 240 - 22 - 60
    // - 12 = 146. A very narrow row stops at 0 instead of going negative.
    const double textW = std::max(0.0, width() - textLeft - figureW - 12);
    const double top = (height() - 2 * lineH) / 2;
    painter.setFont(bold);
    painter.setPen(Palette::text.resolve(dark));
    painter.drawText(QPointF(textLeft, top + boldMetrics.ascent()),
                     boldMetrics.elidedText(m_label, Qt::ElideRight, textW));
    drawTabular(painter, QRectF(width() - figureW, top, figureW, lineH), Qt::AlignRight | Qt::AlignVCenter,
                m_figure);
    painter.setFont(regular);
    painter.setPen(Palette::textMuted.resolve(dark));
    painter.drawText(QPointF(textLeft, top + lineH + metrics.ascent()),
                     metrics.elidedText(m_sub, Qt::ElideRight, textW));
    if (!m_share.isEmpty())
        drawTabular(painter, QRectF(width() - figureW, top + lineH, figureW, lineH),
                    Qt::AlignRight | Qt::AlignVCenter, m_share);
}

void RingLegendRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit hovered(m_model, true);
}

void RingLegendRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit hovered(m_model, false);
}

void RingLegendRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit hovered(m_model, true);
}

void RingLegendRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // While the pointer is still over the row, losing focus must not end the highlight;
    // leaveEvent() does that later.
    if (!underMouse())
        emit hovered(m_model, false);
}

// ---- The ring and its legend
// -------------------------------------------------------------------------------

ModelsRing::ModelsRing(QWidget* parent)
    : QWidget(parent), m_face(new RingFace), m_ringBox(new QWidget),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_legend(new QVBoxLayout) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::xxxl);
    auto* ringRow = new QHBoxLayout(m_ringBox);
    ringRow->setContentsMargins(0, 0, 0, 0);
    ringRow->addWidget(m_face);
    // The ring keeps its own size, while the legend's stretch of 1 takes the remaining room.
    m_layout->addWidget(m_ringBox, 0, Qt::AlignVCenter);
    m_legend->setContentsMargins(0, 0, 0, 0);
    m_legend->setSpacing(Spacing::lg);
    m_layout->addLayout(m_legend, 1);
    connect(m_face, &RingFace::hovered, this, [this](const std::optional<QString>& model) { setHot(model); });
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { applyDim(); });
}

void ModelsRing::setData(JSONArray models, Measure measure, bool money, const QString& noun, bool compact) {
    // Compared before the members are overwritten. Only a switch of measure animates; the first
    // data and a refresh of the same measure land at once.
    const bool animate = !m_models.empty() && measure != m_measure;
    m_models = std::move(models);
    m_measure = measure;
    m_layout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The alignment works across the layout's direction, so it has to change along with it.
    m_layout->setAlignment(m_ringBox, compact ? Qt::AlignHCenter : Qt::AlignVCenter);
    m_face->present(m_models, measure, noun, animate);

    // Rows follow the given order; a row is kept for the same model.
    QList<RingLegendRow*> rows;
    for (const JSON& entry : m_models) {
        RingLegendRow* row = nullptr;
        const QString key = modelKey(entry);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i]->model() == key) {
                // Taking the row out of m_rows means two entries with the same key cannot share
                // it, and whatever is left after the loop belongs to no current model.
                row = m_rows.takeAt(i);
                break;
            }
        if (!row) {
            row = new RingLegendRow(entry);
            connect(row, &RingLegendRow::hovered, this, [this](const QString& model, bool inside) {
                // A leave clears the highlight only if it is still this row's own, so leaving one
                // row cannot cancel a highlight that has already moved to another.
                if (inside)
                    setHot(model);
                else if (m_hot == model)
                    setHot(std::nullopt);
            });
        }
        row->present(entry, measure, ringTotal(m_models, measure), money);
        rows.append(row);
    }
    // Deletes the rows left over, which also removes them from the legend layout. m_rows points at
    // deleted widgets until the next line replaces it.
    qDeleteAll(m_rows);
    m_rows = rows;
    // Taking each row out and appending it again puts kept and new rows in the order of the data.
    for (RingLegendRow* row : m_rows) {
        m_legend->removeWidget(row);
        m_legend->addWidget(row);
    }
    // Comes after the loop because it reads the accessible names that present() has just set.
    m_face->setAccessibleName(legendText());
    // Gives rows made just now the dimming that fits the current highlight.
    applyDim();
}

QString ModelsRing::legendText() const {
    QStringList rows;
    for (RingLegendRow* row : m_rows)
        rows.append(row->accessibleName());
    return rows.join(QStringLiteral("; "));
}

void ModelsRing::setHot(const std::optional<QString>& hot) {
    // Stops repeated move events over the same arc from restarting the fade.
    if (hot == m_hot)
        return;
    m_fromDim.clear();
    // The starts come from the old highlight, so this has to run before m_hot is replaced.
    for (RingLegendRow* row : m_rows)
        m_fromDim.insert(row->model(), !m_hot || *m_hot == row->model() ? 1.0 : 0.5);
    m_hot = hot;
    m_face->setHot(hot);
    runFade(m_fade, isVisible());
    // Brings the rows in line at once, without waiting for the first step of the fade.
    applyDim();
}

void ModelsRing::applyDim() {
    const double t = progressOf(m_fade);
    for (RingLegendRow* row : m_rows) {
        const double target = !m_hot || *m_hot == row->model() ? 1.0 : 0.5;
        // A row with no stored start takes its target straight away. Fading from 1.0 to 0.5, a row
        // at t = 0.4 has an opacity of 0.8.
        const double from = m_fromDim.value(row->model(), target);
        row->setDim(from + (target - from) * t);
    }
}

} // namespace nolvar::usage

#include "moc_ModelsRing.cpp"
