#pragma once

#include "brain/AnalysisText.h"
#include "brain/Memory.h"

#include <QWidget>

#include <optional>
#include <utility>

class QVBoxLayout;

namespace nolvar {

// An entry's analysis: its blocks 24 points apart, each with its heading, introduction lines and items,
// every item in its most specific form (links and chains only when the analysis is drawn), and the mind
// map in the block it belongs to. Texts are selectable.
class AnalysisView : public QWidget {
    Q_OBJECT
public:
    AnalysisView(const QString& text, bool drawn, const std::optional<MindMap>& map,
                 QWidget* parent = nullptr);

    void setAnalysis(const QString& text, bool drawn, const std::optional<MindMap>& map);
    QString text() const { return m_text; }
    const QList<analysis::Block>& blocks() const { return m_blocks; }
    // Where a press or a drag left the selection in one of its lines, as places in the text as written
    // (anchor, caret); {-1, -1} when there is none, or when that line is not in the text as it is shown.
    std::pair<int, int> selection() const;
    // Selects from `at.first` to `at.second` in the text as written, when both are in one line as shown.
    void select(std::pair<int, int> at);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* itemView(const QString& item);

    QString m_text;
    bool m_drawn = false;
    std::optional<MindMap> m_map;
    QList<analysis::Block> m_blocks;
    QVBoxLayout* m_column;
};

} // namespace nolvar
