/*
 * Turns an analysis text into a column of widgets, one box for each parsed block. setAnalysis()
 * stores the input, then rebuild() deletes the old rows, parses the text and makes new ones, with
 * itemView() choosing the widget for an item. A text row found in the source is tagged with its
 * offset there, which selection() and select() use to translate between places in a line and
 * places in the whole text.
 */
#include "brain/views/AnalysisView.h"

#include "brain/views/FlowView.h"
#include "brain/views/MindMapView.h"
#include "design/BrandText.h"
#include "design/Markdown.h"
#include "design/Metrics.h"
#include "design/RunLabel.h"

#include <QVBoxLayout>

namespace nolvar {

namespace {

// Where a line's text begins in the analysis as written.
const char* const writtenAt = "nolvarWrittenAt";

BrandText lineStyle() {
    return BrandText{TextStep::base};
}

RunLabel* runs(const QList<Markdown::Run>& runs) {
    auto* label = new RunLabel(runs, lineStyle(), Palette::text);
    return label;
}

} // namespace

AnalysisView::AnalysisView(const QString& text, bool drawn, const std::optional<MindMap>& map,
                           QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::xl);
    setAnalysis(text, drawn, map);
}

void AnalysisView::setAnalysis(const QString& text, bool drawn, const std::optional<MindMap>& map) {
    // The count matters on the constructor's call, whose values may equal the members' defaults.
    // rebuild() leaves at least a stretch, so the column is never empty afterwards.
    if (text == m_text && drawn == m_drawn && map == m_map && m_column->count() > 0)
        return;
    m_text = text;
    m_drawn = drawn;
    m_map = map;
    rebuild();
}

QSize AnalysisView::minimumSizeHint() const {
    // Wrapped text needs the height of the current width; a layout never squeezes it below that.
    return {120, m_column->totalHeightForWidth(std::max(120, width()))};
}

void AnalysisView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A narrower width can wrap text onto more lines; this makes the parent layout ask for
    // minimumSizeHint() again.
    if (height() < m_column->totalHeightForWidth(width()))
        updateGeometry();
}

QWidget* AnalysisView::itemView(const QString& text) {
    const analysis::Item item = analysis::item(text, m_drawn);
    if (const auto* link = std::get_if<analysis::Link>(&item))
        return new LinkLine(*link);
    if (const auto* flow = std::get_if<analysis::Flow>(&item))
        return new FlowView(*flow);
    if (const auto* term = std::get_if<analysis::TermLine>(&item))
        return runs({{term->term, true}, {term->separator + term->explanation, false}});
    // std::get throws on another kind of item, so a new kind needs its own branch above.
    return runs({{std::get<analysis::PlainLine>(item).text, false}});
}

std::pair<int, int> AnalysisView::selection() const {
    for (const RunLabel* label : findChildren<RunLabel*>()) {
        const auto [anchor, caret] = label->selection();
        const QVariant at = label->property(writtenAt);
        // A line tagged 40 with 3 to 8 selected gives {43, 48}.
        if (anchor >= 0 && caret >= 0 && at.isValid())
            return {at.toInt() + anchor, at.toInt() + caret};
    }
    return {-1, -1};
}

void AnalysisView::select(std::pair<int, int> at) {
    for (RunLabel* label : findChildren<RunLabel*>()) {
        const QVariant written = label->property(writtenAt);
        if (!written.isValid())
            continue;
        const int from = written.toInt();
        const int to = from + int(label->text().size());
        // Both ends are inclusive, so a caret after the last character still counts. {-1, -1}
        // matches no line, as tags start at 0.
        if (at.first >= from && at.first <= to && at.second >= from && at.second <= to) {
            label->select(at.first - from, at.second - from);
            return;
        }
    }
}

void AnalysisView::rebuild() {
    while (QLayoutItem* old = m_column->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; the stretch has a null
        // widget, which delete accepts.
        delete old->widget();
        delete old;
    }
    m_blocks = analysis::parse(m_text);
    // The lines come in the order they are written: each is looked for after the one before.
    qsizetype from = 0;
    const auto placed = [&](QWidget* row) {
        auto* label = qobject_cast<RunLabel*>(row);
        // Searching from `from` keeps equal lines apart: after "Alpha" is found at 2, the next
        // search starts at 7. A row that is not found stays untagged and leaves `from` as it was.
        const qsizetype at = label ? m_text.indexOf(label->text(), from) : -1;
        if (at >= 0) {
            label->setProperty(writtenAt, int(at));
            from = at + label->text().size();
        }
        return row;
    };
    const std::optional<qsizetype> mapBlock = analysis::sectionIndex(m_map, m_blocks);
    for (qsizetype b = 0; b < m_blocks.size(); ++b) {
        const analysis::Block& block = m_blocks[b];
        auto* box = new QWidget;
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        auto add = [&](QWidget* row, int gapBefore) {
            if (rows->count() > 0)
                rows->addSpacing(gapBefore);
            rows->addWidget(row);
        };
        bool afterHead = false;
        if (!block.head.isEmpty()) {
            add(placed(runs({{block.head, true}})), 0);
            afterHead = true;
        }
        // Rows are 8 points apart; the heading's row is 2 points closer to what follows it.
        auto gap = [&] {
            // Each call uses up the heading's closer gap, so it is called once per row.
            const int g = afterHead ? 6 : 8;
            afterHead = false;
            return g;
        };
        for (const QString& line : block.intro)
            add(placed(runs({{line, false}})), gap());
        const bool hasMap = mapBlock && *mapBlock == b;
        if (hasMap) { // 16 points of padding above and below the map
            if (rows->count() == 0) {
                // add() drops the gap before a first row, so the padding above the map is added
                // directly.
                rows->addSpacing(Spacing::lg);
                rows->addWidget(new MindMapView(*m_map));
            } else {
                add(new MindMapView(*m_map), gap() + Spacing::lg);
            }
        }
        bool mapAbove = hasMap;
        for (const QString& item : block.items) {
            // The first item below the map gets 8 + 16 = 24 points.
            add(placed(itemView(item)), gap() + (mapAbove ? Spacing::lg : 0));
            mapAbove = false;
        }
        // Still set when no item followed the map, whose lower padding then closes the block.
        if (mapAbove)
            rows->addSpacing(Spacing::lg);
        m_column->addWidget(box);
    }
    m_column->addStretch(); // extra height goes below the last block, not between rows
}

} // namespace nolvar

#include "moc_AnalysisView.cpp"
