#pragma once

#include "brain/Memory.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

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

} // namespace nolvar
