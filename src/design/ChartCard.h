#pragma once

#include "design/Metrics.h"
#include "design/Palette.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace nolvar {

// The floating card of a chart: lines of text on a raised, rounded surface with a 1-point border, 12 points
// of padding and a minimum width. A line may lead with a small capsule in a series colour and end with a
// figure pushed to the trailing edge.
struct ChartCard {
    struct Line {
        QString text;
        double size = 11;
        QFont::Weight weight = QFont::Normal;
        Token color = Palette::textMuted;
        bool tabular = false;
        double top = 0; // space above the line
        std::optional<Token> swatch;
        QString figure; // trailing, 11 pt semibold, tabular
    };
    QList<Line> lines;
    double minWidth = 160;

    static constexpr double padding = 12;
    static constexpr double radius = Radius::control;

    QSizeF size() const;
    // Paints the card with its top-left corner at `at`; its shadow reaches beyond.
    void paint(QPainter& painter, const QPointF& at, bool dark) const;
};

} // namespace nolvar
