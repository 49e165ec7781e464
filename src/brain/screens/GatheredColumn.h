#pragma once

#include "client/JSON.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace nolvar {

// One gathered line: its main text, the second text (who and which entry) and the entry it opens.
struct GatheredLine {
    QString main;
    QString second;
    QString memoryId;
    friend bool operator==(const GatheredLine&, const GatheredLine&) = default;
};

// The open action points (at most 8, under "Action points") and decisions (at most 6, under "Decided")
// gathered across the entries. A line opens its entry; a line that names no entry opens nothing and is
// not a button. With nothing gathered the column is hidden and takes no room.
class GatheredColumn : public QWidget {
    Q_OBJECT
public:
    explicit GatheredColumn(QWidget* parent = nullptr);

    static constexpr int maxActions = 8;
    static constexpr int maxDecisions = 6;

    static QList<GatheredLine> actions(const JSON& gathered);
    static QList<GatheredLine> decisions(const JSON& gathered);

    void setGathered(const JSON& gathered);
    const QList<GatheredLine>& actionLines() const { return m_actions; }
    const QList<GatheredLine>& decisionLines() const { return m_decisions; }
    bool isEmpty() const { return m_actions.isEmpty() && m_decisions.isEmpty(); }
    // The line widgets, actions first (tests).
    QList<QWidget*> lineWidgets() const;

signals:
    void openRequested(const QString& id);

private:
    QWidget* section(const QString& title, const QString& icon, const QList<GatheredLine>& lines);

    JSON m_gathered;
    QList<GatheredLine> m_actions;
    QList<GatheredLine> m_decisions;
    QVBoxLayout* m_layout;
    QList<QWidget*> m_lineWidgets;
};

} // namespace nolvar
