/*
 * Lays the usage reply of a space out as a column of parts and keeps the charts in step with the
 * picked measure and the width. Showing the tab loads the model, whose replyChanged runs build():
 * that drops the old dashboard and makes a new one. refresh() pours the current reply into the
 * existing charts, and arrangeGrids() sets the two grids for the wide or compact layout. A new
 * measure or width reuses the widgets instead of rebuilding them. The raw child pointers belong to
 * the current dashboard and are null while their part is absent.
 */
#include "usage/UsageTab.h"

#include "client/Reading.h"
#include "design/Compact.h"
#include "design/Metrics.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/wording/Format.h"
#include "usage/DaysChart.h"
#include "usage/FloatingCard.h"
#include "usage/Highlight.h"
#include "usage/LimitRing.h"
#include "usage/MeasurePicker.h"
#include "usage/ModelsRing.h"
#include "usage/TextLine.h"
#include "usage/UsesMap.h"
#include "usage/model/UsageFigures.h"
#include "usage/model/UsageModel.h"
#include "usage/model/UsageWording.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace nolvar::usage {

namespace {

// With no reply yet this gives an empty JSON value, so measure() can settle on a default before
// anything is loaded.
JSON replyOr(const std::optional<JSON>& reply) {
    return reply.value_or(JSON());
}

} // namespace

UsageTab::UsageTab(Space space, bool money, QWidget* parent)
    : QWidget(parent), m_money(money), m_model(new UsageModel(std::move(space), this)),
      m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    FloatingCard::makeLayer(this);
    connect(m_model, &UsageModel::replyChanged, this, [this] { build(); });
}

UsageTab::~UsageTab() = default;

// The user's pick wins. Without one the default is worked out from the current reply on each call,
// so it can change when a new reply arrives.
Measure UsageTab::measure() const {
    return m_picked.value_or(defaultMeasure(replyOr(m_model->reply()), m_money));
}

// build() does not reset m_picked, so the choice outlasts a reload. Only refresh() runs here,
// which leaves the picker alive while its own signal is being handled.
void UsageTab::pick(Measure measure) {
    m_picked = measure;
    refresh();
}

void UsageTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // those do not ask for the usage again.
    if (!event->spontaneous())
        m_model->load();
}

void UsageTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of 639 is compact by itself; from 640 on isCompact() decides.
    const bool compact = isCompact(this) || width() < compactWidth;
    if (compact == m_compact)
        return;
    // m_compact has to change first: refresh() hands it to the picker and the ring, and
    // arrangeGrids() derives the column counts from it.
    m_compact = compact;
    refresh();
    arrangeGrids();
}

void UsageTab::build() {
    // Deleting the dashboard takes its child widgets along, so the raw pointers and lists below
    // must be cleared before anything reads them again. On the first build the QPointer is null
    // and the delete does nothing.
    delete m_dashboard.data();
    m_picker = nullptr;
    m_days = nullptr;
    m_ring = nullptr;
    m_uses = nullptr;
    m_highlightBox = nullptr;
    m_highlightGrid = nullptr;
    m_allowanceGrid = nullptr;
    m_allowanceRows.clear();
    m_highlights.clear();
    m_limits.clear();
    m_titles.clear();
    if (!m_model->reply()) {
        emit built();
        return;
    }
    const JSON& u = *m_model->reply();
    auto* parts = new Parts;
    m_dashboard = parts;

    // The month: the picker, the days and, once something was asked, the highlights.
    auto* month = new QWidget;
    auto* monthColumn = new QVBoxLayout(month);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->setSpacing(0);
    m_picker = new MeasurePicker;
    connect(m_picker, &MeasurePicker::picked, this, [this](Measure measure) { pick(measure); });
    monthColumn->addWidget(m_picker);
    monthColumn->addSpacing(Spacing::xl);
    m_days = new DaysChart;
    monthColumn->addWidget(m_days);
    // Without a call in the month the highlight grid stays null, and fillHighlights() and
    // arrangeGrids() pass over it.
    if (figure(u.member(QStringLiteral("month")), QStringLiteral("calls")) > 0) {
        monthColumn->addSpacing(Spacing::x4);
        m_highlightBox = new QWidget;
        m_highlightGrid = new QGridLayout(m_highlightBox);
        m_highlightGrid->setContentsMargins(0, 0, 0, 0);
        m_highlightGrid->setHorizontalSpacing(Spacing::xl);
        m_highlightGrid->setVerticalSpacing(Spacing::xxl);
        monthColumn->addWidget(m_highlightBox);
    }
    const QString monthTitle = QStringLiteral("Last 30 days");
    parts->addPart(new Part(monthTitle, std::nullopt, nullptr, month));
    m_titles.append(monthTitle);

    // A reply without models gets no ring part: m_ring stays null and refresh() skips it. The uses
    // part below works the same way.
    if (!readList(u.member(QStringLiteral("models"))).empty()) {
        m_ring = new ModelsRing;
        parts->addPart(new Part(ringTitle(u), std::nullopt, nullptr, m_ring));
        m_titles.append(ringTitle(u));
    }
    if (!readList(u.member(QStringLiteral("surfaces"))).empty()) {
        m_uses = new UsesMap;
        parts->addPart(new Part(QStringLiteral("By use"), std::nullopt, nullptr, m_uses));
        m_titles.append(QStringLiteral("By use"));
    }

    // The free share: today, then the month.
    auto* allowance = new QWidget;
    m_allowanceGrid = new QGridLayout(allowance);
    m_allowanceGrid->setContentsMargins(0, 0, 0, 0);
    m_allowanceGrid->setHorizontalSpacing(Spacing::xxl);
    m_allowanceGrid->setVerticalSpacing(Spacing::xxl);
    // The month's allowance is the daily one times the length of the month: 100 a day over 30 days
    // gives 3000.
    const double perDay = freePerDay(u);
    const int monthDays = daysInMonth();
    struct Period {
        QString label;
        QString key;
        double share;
        double allowance;
    };
    const Period periods[] = {
        {QStringLiteral("Today"), QStringLiteral("today"), todayShare(u), perDay},
        {QStringLiteral("This month"), QStringLiteral("month"), monthShare(u, monthDays), perDay * monthDays},
    };
    for (const Period& period : periods) {
        const JSON record = u.member(period.key);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::lg);
        auto* ring = new LimitRing(period.share);
        line->addWidget(ring);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLine(period.label, Palette::text, TextStep::sm, QFont::DemiBold));
        // The figures keep their width from period to period.
        BrandLabel* requests = textLine(requestsText(record));
        requests->setTabularDigits(true);
        texts->addWidget(requests);
        // The line of neurons used against the allowance is only for tabs made with money; the
        // ring shows the share either way.
        if (m_money) {
            BrandLabel* neurons =
                textLine(groupedNumber(figure(record, QStringLiteral("neurons"))) + QStringLiteral(" / ") +
                         groupedNumber(period.allowance) + QStringLiteral(" neurons"));
            neurons->setTabularDigits(true);
            texts->addWidget(neurons);
        }
        line->addLayout(texts, 1);
        // The ring's share put into words for screen readers; a share of 0.004 reads as <1%.
        ring->setAccessibleName(period.label + QStringLiteral(", free share used: ") +
                                limitLabel(period.share));
        m_limits.append(ring);
        m_allowanceRows.append(row);
    }
    parts->addPart(new Part(QStringLiteral("Free share"), std::nullopt, nullptr, allowance));
    m_titles.append(QStringLiteral("Free share"));

    // The parts join the column before they are filled. refresh() creates the highlights, the last
    // arrangeGrids() also places the allowance rows, and built() comes at the end, when listeners
    // can read the finished charts.
    m_column->addWidget(parts);
    refresh();
    arrangeGrids();
    emit built();
}

void UsageTab::refresh() {
    // A pick or a resize may come before the first reply, when there is no picker or chart to
    // fill.
    if (!m_dashboard || !m_model->reply())
        return;
    const JSON& u = *m_model->reply();
    const Measure current = measure();
    m_picker->present(u, current, m_money, m_compact);
    m_days->setData(usageDays(u), usageModels(u), current);
    if (m_ring)
        m_ring->setData(ringModels(u, current), current, m_money, ringNoun(u), m_compact);
    if (m_uses)
        m_uses->setData(readList(u.member(QStringLiteral("surfaces"))), current);
    fillHighlights();
}

// Runs from refresh(), which has already checked that there is a reply, so the dereference below
// holds.
void UsageTab::fillHighlights() {
    if (!m_highlightGrid)
        return;
    const JSON& u = *m_model->reply();
    const Measure current = measure();
    const JSONArray days = usageDays(u);
    const BusiestDay busiest = busiestDay(days, current);
    const JSON month = u.member(QStringLiteral("month"));
    // Token counts are shown as words at 0.75 words a token: 1000 tokens read become 750.
    const double read = figure(month, QStringLiteral("tokens_in"));
    const double written = figure(month, QStringLiteral("tokens_out"));
    const int active = activeDays(days);
    struct Figure {
        QString label;
        QString value;
        std::optional<QString> sub;
    };
    // The order is fixed, since later calls match these entries to m_highlights by index and pass
    // on only the value and the sub line. The label at each index must therefore stay the same, as
    // it does in both forms of the busiest day.
    const Figure figures[] = {
        busiest.figure > 0 ? Figure{QStringLiteral("Busiest day"), dayMonthText(busiest.day),
                                    amountText(current, busiest.figure)}
                           : Figure{QStringLiteral("Busiest day"), QStringLiteral("None yet"), std::nullopt},
        {QStringLiteral("Words read"), compactCount(read * 0.75), wordsText(read)},
        {QStringLiteral("Words written"), compactCount(written * 0.75), wordsText(written)},
        {QStringLiteral("Active days"), QString::number(active) + QStringLiteral(" of 30"),
         activeDaysWording(active)},
    };
    // Made once; a change of measure only rewords them.
    if (m_highlights.isEmpty()) {
        for (const Figure& f : figures)
            m_highlights.append(new Highlight(f.label, f.value, f.sub));
        // New highlights have no parent until the grid takes them, so they are placed at once.
        arrangeGrids();
        return;
    }
    for (int i = 0; i < m_highlights.size(); ++i)
        m_highlights[i]->set(figures[i].value, figures[i].sub);
}

// Can run any number of times: each widget is taken out of its grid, which does not delete it, and
// put back in its new cell.
void UsageTab::arrangeGrids() {
    if (m_highlightGrid) {
        const int columns = m_compact ? 2 : 4;
        // All four columns get a stretch, so that columns 2 and 3 give up their share when the
        // layout turns compact.
        for (int c = 0; c < 4; ++c)
            m_highlightGrid->setColumnStretch(c, c < columns ? 1 : 0);
        // Cells fill row by row: the highlight at index 3 sits in row 0, column 3 when wide and in
        // row 1, column 1 when compact.
        for (int i = 0; i < m_highlights.size(); ++i) {
            m_highlightGrid->removeWidget(m_highlights[i]);
            m_highlightGrid->addWidget(m_highlights[i], i / columns, i % columns,
                                       Qt::AlignTop | Qt::AlignLeft);
        }
    }
    if (m_allowanceGrid) {
        // Today and the month stand side by side when wide and stack when compact.
        const int columns = m_compact ? 1 : 2;
        for (int c = 0; c < 2; ++c)
            m_allowanceGrid->setColumnStretch(c, c < columns ? 1 : 0);
        for (int i = 0; i < m_allowanceRows.size(); ++i) {
            m_allowanceGrid->removeWidget(m_allowanceRows[i]);
            m_allowanceGrid->addWidget(m_allowanceRows[i], i / columns, i % columns, Qt::AlignLeft);
        }
    }
}

} // namespace nolvar::usage

#include "moc_UsageTab.cpp"
