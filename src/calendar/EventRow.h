#pragma once

#include "calendar/model/EventReading.h"
#include "client/JSON.h"
#include "design/Metrics.h"

#include <QRectF>
#include <QStringList>

class QPainter;
class QWidget;

namespace nolvar {

// One event of the calendar as it is drawn: its times in a fixed column, the title (wrapping at spaces) over
// its facts, and, while a calendar is connected, the source's dot and name at the trailing end; a rounded
// fill while hovered. The list that holds the rows measures each one with heightFor() and draws only
// those in view.
struct EventRow {
    JSON event;
    bool linked = true;
    bool hover = false;
    bool pressed = false;

    static constexpr int padX = 12;
    static constexpr int padY = 10;
    static constexpr int timeWidth = 96;
    static constexpr int gap = 12;
    static constexpr double radius = Radius::card;

    int heightFor(int width) const;
    // The title as drawn in a row `width` wide: wrapped at spaces, a word too long for its line cut with
    // an ellipsis rather than broken.
    QStringList titleLines(int width) const;
    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const EventRow&, const EventRow&) = default;
};

} // namespace nolvar
