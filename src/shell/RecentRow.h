#pragma once

#include "client/ChatSummary.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace nolvar {

// One recent chat of the sidebar as it is drawn: its title on the leading side and an options button
// ("Chat options", an ellipsis in a 28-point square) on the trailing side, shown while the row is hovered
// or current. The list that holds the rows draws only those in view and hands every click on.
struct RecentRow {
    ChatSummary chat;
    bool active = false;
    bool hover = false;

    static constexpr int height = 30;
    static constexpr int optionsSide = 28;

    // The options button's square inside a row's rectangle.
    static QRectF optionsRect(const QRectF& row);
    // Whether the options button is drawn.
    bool showsOptions() const { return hover || active; }

    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const RecentRow&, const RecentRow&) = default;
};

} // namespace nolvar
