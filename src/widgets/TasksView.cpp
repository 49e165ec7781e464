/*
 * Builds the content of the Tasks widget: a header with the total, then a row for each of the
 * first few tasks, or a message when there are none. A row holds two pieces, a tick and a title,
 * and both lead to the task list, since nothing here changes a task. The entry's date decides how
 * a due day is worded and whether it is late.
 */
#include "client/WidgetLinks.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/model/GlanceWording.h"

#include <QBoxLayout>

namespace nolvar {

namespace {

// The round tick of a task. Ticking off happens in the app: it opens the task list.
QWidget* makeTick(const GlanceTask& task, bool still, QWidget* parent) {
    auto* tick = new Go(tasksLink(), still, parent);
    tick->setObjectName(QStringLiteral("tick"));
    // The title is part of the name, so a reader can tell one tick from the next.
    tick->setAccessibleName(QStringLiteral("Tick off ") + task.title);
    // The tick is larger than its 18 px icon to give a bigger target. Left alignment keeps the
    // circle on the row's edge.
    tick->setFixedSize(24, 24);
    stack(tick, Qt::Horizontal, 0)
        ->addWidget(new Icon(Lucide::named(u"circle"), 18, iconWeight, Palette::textMuted, tick), 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    return tick;
}

QWidget* makeTaskRow(const GlanceTask& task, WidgetFamily family, const QDateTime& date, bool still,
                     QWidget* parent) {
    const bool small = family == WidgetFamily::small;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("taskRow"));
    QBoxLayout* layout = stack(row, Qt::Horizontal, 10);
    // On the small size a title may run to two lines, so the tick stays level with the first.
    layout->addWidget(makeTick(task, still, row), 0, small ? Qt::AlignTop : Qt::AlignVCenter);
    // On the small size the title is still, whatever `still` says: it takes no focus, which leaves
    // one Tab stop for each task, and a tap on it goes to the face's link.
    auto* title = new Go(tasksLink(), still || small, row);
    title->setAccessibleName(task.title);
    QBoxLayout* titleLayout = stack(title, Qt::Horizontal, 8);
    auto* text = new WidgetText(task.title, systemFont(13), Palette::text, small ? 2 : 1, 1.0, title);
    text->setObjectName(QStringLiteral("taskTitle"));
    titleLayout->addWidget(text, 1);
    // The small size leaves the due day out to give the title the full width.
    if (!small && !task.due.isEmpty()) {
        auto* due =
            new WidgetText(dueText(task.due, date), systemFont(11),
                           isLate(task.due, date) ? Palette::danger : Palette::textMuted, 1, 1.0, title);
        due->setObjectName(QStringLiteral("due"));
        titleLayout->addWidget(due);
    }
    layout->addWidget(title, 1);
    return row;
}

} // namespace

QWidget* makeTasksView(const GlanceEntryPoint& entry, WidgetFamily family, bool still, QWidget* parent) {
    auto* view = new QWidget(parent);
    const QList<GlanceTask>& tasks = entry.glance.tasks;
    QBoxLayout* layout = stack(view, Qt::Vertical, family == WidgetFamily::small ? 8 : 10);
    // The count is of all tasks, not of the rows shown; at 0 the header leaves the number out.
    layout->addWidget(makeHeaderLabel(QStringLiteral("Tasks"), qint64(tasks.size()), view));
    if (tasks.isEmpty()) {
        layout->addStretch(1);
        auto* message = new WidgetText(entry.signedIn ? QStringLiteral("Nothing to do")
                                                      : QStringLiteral("Sign in to Nolvar"),
                                       serifFont(TextStep::lg), Palette::textMuted, 2, 1.0, view);
        message->setObjectName(QStringLiteral("empty"));
        message->setTracking(-0.288);
        layout->addWidget(message);
        layout->addStretch(1);
        return view;
    }
    const qsizetype shown = family == WidgetFamily::large ? 8 : family == WidgetFamily::medium ? 3 : 2;
    for (qsizetype i = 0; i < tasks.size() && i < shown; ++i)
        layout->addWidget(makeTaskRow(tasks[i], family, entry.date, still, view));
    layout->addStretch(1);
    // The 8 here must match the large size's limit above. With 11 tasks, 8 rows are followed by "3
    // more"; the smaller sizes show no such line.
    if (family == WidgetFamily::large && tasks.size() > 8) {
        auto* more = new WidgetText(QStringLiteral("%1 more").arg(tasks.size() - 8), systemFont(11),
                                    Palette::textMuted, 1, 1.0, view);
        more->setObjectName(QStringLiteral("more"));
        layout->addWidget(more);
    }
    return view;
}

} // namespace nolvar
