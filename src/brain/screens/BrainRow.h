#pragma once

#include "brain/Memory.h"
#include "brain/views/SummaryBar.h"
#include "design/Metrics.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace nolvar {

// One entry of the Brain list as it is drawn: its picture (44 × 32) or kind tile, the title with the
// personal lock, the project badge and the source mark, and one detail line: the summary bar while the
// summary is pending, else the summary (two lines), else the labels, else "Not summarized". The list draws
// only the rows in view and takes every click.
struct BrainRow {
    enum class Detail { bar, summary, labels, notSummarized, none };

    // What the row writes, cut to its width: lists keep it while the width stays.
    struct Texts {
        QString title;
        double titleWidth = 0;
        QString project;
        double badgeWidth = 0;
        bool hasSource = false;
        QString source;
        double sourceWidth = 0;
        QString first;  // the detail line, or the summary's first line
        QString second; // the summary's second line
    };

    Memory memory;
    bool own = false;
    bool hover = false;
    bool pressed = false;
    // The entry's picture once decoded; the kind tile stands in until then.
    QImage picture;
    SummaryBar bar;
    // How many lines the summary takes: decided by the list when it lays the rows out.
    int summaryLines = 2;
    std::optional<Texts> texts;

    static constexpr double padding = 12;
    static constexpr double radius = Radius::card;

    static Detail detailOf(const Memory& memory);
    // The detail line's text for the text cases.
    static QString detailText(const Memory& memory);
    static QString titleOf(const Memory& memory);
    // What assistive technologies read after a row's title: its kind and day, then "Personal", the project,
    // where it came from ("From Slack, #launch") and the summary's first line ("Summarizing" while it is
    // made, else the detail line), each when the row shows it.
    static QString descriptionOf(const Memory& memory, bool own, const QString& today);
    // The row's height at a width, padding included.
    static double heightFor(const Memory& memory, double width);
    // The same with the width of the summary on one line measured beforehand (lists measure it once).
    static double heightFor(const Memory& memory, double width, double summaryAdvance);
    // The width of the summary on one line.
    static double summaryAdvance(const Memory& memory);
    static int summaryLinesAt(const Memory& memory, double width, double summaryAdvance);
    // The width of the text column in a row of `rowWidth`.
    static double textWidth(const Memory& memory, double rowWidth);
    static Texts textsFor(const Memory& memory, bool own, double textWidth, int summaryLines);

    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;
};

} // namespace nolvar
