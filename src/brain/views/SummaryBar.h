#pragma once

#include "brain/Memory.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace nolvar {

// A summary being written, as drawn: a capsule track (at most 240 points wide, 6 high) filling from the
// leading edge, and beside it the percentage, after "Summarizing, " when `label` is set. The percentage is
// the entry's progress at `now`, creeping from its report time or, without one, from the entry's creation.
struct SummaryBar {
    int percent = 0;
    // The fill drawn, from 0 to 1; follows percent / 100 through a short animation.
    double fill = 0;
    bool label = true;

    static constexpr double maxTrackWidth = 240;
    static constexpr double trackHeight = 6;
    static constexpr double gap = 12;

    static int percentOf(const Memory& memory, const QDateTime& now);
    QString text() const;
    // The height the bar takes in a row.
    static double height();
    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const SummaryBar&, const SummaryBar&) = default;
};

// The summary bar of one entry on its own (the entry page shows it without its label): it ticks every second
// while it is shown, and its fill moves to a new percentage over 0.3 s. Its accessible name is "Summarizing"
// and its description the percentage.
class SummaryBarView : public QWidget {
    Q_OBJECT
public:
    SummaryBarView(const Memory& memory, bool label, QWidget* parent = nullptr);

    static constexpr int moveMs = 300;

    void setMemory(const Memory& memory);
    const SummaryBar& bar() const { return m_bar; }
    // Recomputes the percentage at `now` (the tick does it with the present moment).
    void tick(const QDateTime& now);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Memory m_memory;
    SummaryBar m_bar;
    double m_from = 0;
    QElapsedTimer m_moving;
    QTimer m_tick;
    QTimer m_frame;
};

} // namespace nolvar
