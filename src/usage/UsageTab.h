#pragma once

#include "client/Space.h"
#include "usage/model/Measure.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace nolvar::usage {

class DaysChart;
class Highlight;
class LimitRing;
class MeasurePicker;
class ModelsRing;
class UsageModel;
class UsesMap;

// The settings tab "usage" of a space: the month (measure picker, days chart, highlights), the split by
// model, the split by use and the free share. It asks for the usage each time it is shown and draws nothing
// until the reply is there; a failed request leaves it empty.
class UsageTab : public QWidget {
    Q_OBJECT
public:
    explicit UsageTab(Space space, bool money = false, QWidget* parent = nullptr);
    ~UsageTab() override;

    UsageModel& model() const { return *m_model; }
    Measure measure() const;
    void pick(Measure measure);
    bool compact() const { return m_compact; }

    MeasurePicker* picker() const { return m_picker; }
    DaysChart* daysChart() const { return m_days; }
    ModelsRing* modelsRing() const { return m_ring; }
    UsesMap* usesMap() const { return m_uses; }
    QList<Highlight*> highlights() const { return m_highlights; }
    QList<LimitRing*> limitRings() const { return m_limits; }
    // The titles of the parts shown, in order.
    QStringList partTitles() const { return m_titles; }

    // The width under which the tab takes its compact layout.
    static constexpr int compactWidth = 640;

signals:
    // The dashboard was built anew from a reply (or emptied).
    void built();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    void fillHighlights();
    void arrangeGrids();

    bool m_money;
    bool m_compact = false;
    std::optional<Measure> m_picked;
    UsageModel* m_model;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_dashboard;
    MeasurePicker* m_picker = nullptr;
    DaysChart* m_days = nullptr;
    ModelsRing* m_ring = nullptr;
    UsesMap* m_uses = nullptr;
    QWidget* m_highlightBox = nullptr;
    QGridLayout* m_highlightGrid = nullptr;
    QGridLayout* m_allowanceGrid = nullptr;
    QList<QWidget*> m_allowanceRows;
    QList<Highlight*> m_highlights;
    QList<LimitRing*> m_limits;
    QStringList m_titles;
};

} // namespace nolvar::usage
