#pragma once

#include "design/Metrics.h"
#include "people/TaskRow.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace nolvar {

// One task of the list as it is drawn: the tick button, the title (struck through once done, erasing while it
// is ticked off), the facts (owner, due day, project, the Brain entry it came from, when it was done), the
// quote it was taken from, and the options button while the pointer is over the line. While ticking, the tick
// pops in and the title is struck through, and half a second later the line fades and slides away.
struct TaskLine {
    TaskRow row;
    bool ticking = false;
    bool own = false;
    bool hover = false;
    // Today's day key.
    QString today;
    // Time since the tick began, and whether motion is reduced.
    double tickMs = 0;
    bool still = false;

    static constexpr int insetX = 12;
    static constexpr int insetY = 8;
    static constexpr int gap = 12;
    static constexpr int tickSize = 18;
    static constexpr int optionsSide = 30;
    static constexpr double radius = Radius::control;

    // Where the parts lie in a line of a given width whose top left is (0, 0).
    struct Geometry {
        QRectF tick;
        QRectF title;
        QRectF lock;
        QList<QRectF> facts;
        // The index in `facts` of the link to the Brain entry; -1 when there is none.
        int link = -1;
        QRectF quote;
        QRectF options;
        double height = 0;
    };
    Geometry geometry(double width) const;

    // The facts' texts for a row, in order.
    static QStringList factsOf(const TaskRow& row, const QString& today);
    // What a reader hears after a row's title: "Due Friday 12 December · Sam · Launch · Done".
    static QString description(const TaskRow& row, const QString& today);
    // The accessible label of the tick: "Mark done" or "Mark not done".
    QString tickLabel() const;
    // An open task due before today.
    bool dueIsLate() const;
    // How long the tick's animations run.
    static int animationMs();

    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const TaskLine&, const TaskLine&) = default;
};

} // namespace nolvar
