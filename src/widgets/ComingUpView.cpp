/*
 * Builds the content of the Coming up widget from a list of meetings and the moment it is shown
 * for. The first meeting becomes the main column with its title, time and a record button; the
 * medium size adds a second column for the ones after it. The list is used in the order given, so
 * the caller must put the next meeting first. The record button is the only link piece here, and a
 * tap elsewhere falls to the link of the face.
 */
#include "client/WidgetLinks.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/model/GlanceWording.h"

#include <QBoxLayout>

namespace nolvar {

namespace {

// The button is there with or without a meeting; `meeting` only changes its link. The `true` sets
// it apart from the face's link, which faceLink() builds for the same meeting with `false`.
QWidget* makeRecordButton(const std::optional<UpcomingMeeting>& meeting, bool still, QWidget* parent) {
    auto* button = new Go(seanceLink(meeting, true), still, parent);
    button->setObjectName(QStringLiteral("record"));
    button->setAccessibleName(QStringLiteral("Record"));
    button->setFixedHeight(38);
    auto* box = new RoundedBox(Palette::brand, 10, button);
    stack(button, Qt::Vertical, 0)->addWidget(box);
    QBoxLayout* row = stack(box, Qt::Horizontal, 6);
    // Equal stretches at both ends keep the icon and the word centred at any width.
    row->addStretch(1);
    row->addWidget(new Icon(Lucide::named(u"mic"), 15, iconWeight, Palette::onBrand, box), 0,
                   Qt::AlignVCenter);
    row->addWidget(
        new WidgetText(QStringLiteral("Record"), systemFont(13, semibold), Palette::onBrand, 1, 1.0, box), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    return button;
}

// The column for the first meeting, or for the lack of one, with the button at the bottom.
QWidget* makeNextColumn(const ComingUpEntry& entry, bool still, QWidget* parent) {
    auto* column = new QWidget(parent);
    QBoxLayout* layout = stack(column, Qt::Vertical, 0);
    layout->addWidget(new WidgetText(QStringLiteral("Coming up"), systemFont(11, semibold),
                                     Palette::textMuted, 1, 1.0, column));
    layout->addSpacing(Spacing::xsPlus);
    layout->addStretch(1);
    // Kept as an optional because the button below needs it in both cases; first() may not be
    // called on an empty list.
    std::optional<UpcomingMeeting> next;
    if (!entry.meetings.isEmpty())
        next = entry.meetings.first();
    if (next) {
        auto* title = new WidgetText(next->title, serifFont(TextStep::lg), Palette::text, 2, 0.85, column);
        title->setObjectName(QStringLiteral("title"));
        title->setTracking(-0.288);
        layout->addWidget(title);
        layout->addSpacing(Spacing::xxs);
        // A meeting under way stands out by weight and colour together; the wording of its time
        // comes from the same date.
        const bool underWay = isUnderWay(*next, entry.date);
        auto* time = new WidgetText(meetingTimeText(*next, entry.date),
                                    systemFont(13, underWay ? semibold : QFont::Normal),
                                    underWay ? Palette::brandText : Palette::textMuted, 1, 0.8, column);
        time->setObjectName(QStringLiteral("time"));
        time->setTabularDigits(true);
        layout->addWidget(time);
    } else {
        // Reached only without meetings: `watching` tells an empty calendar from none being
        // chosen. When there are meetings it is not looked at.
        auto* empty = new WidgetText(entry.watching ? QStringLiteral("No meetings")
                                                    : QStringLiteral("No calendar chosen"),
                                     serifFont(TextStep::lg), Palette::textMuted, 2, 1.0, column);
        empty->setObjectName(QStringLiteral("empty"));
        empty->setTracking(-0.288);
        layout->addWidget(empty);
    }
    layout->addSpacing(Spacing::smPlus);
    layout->addStretch(1);
    layout->addWidget(makeRecordButton(next, still, column));
    return column;
}

// The meetings after the first. The rows are plain widgets without links, which is why no `still`
// is needed.
QWidget* makeLaterColumn(const ComingUpEntry& entry, QWidget* parent) {
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("later"));
    QBoxLayout* layout = stack(column, Qt::Vertical, 10);
    // With no meetings the column stays blank but is still returned, so it keeps its half of the
    // medium widget and the other column does not widen.
    if (entry.meetings.isEmpty())
        return column;
    layout->addWidget(new WidgetText(QStringLiteral("Later"), systemFont(11, semibold), Palette::textMuted, 1,
                                     1.0, column));
    // Exactly one meeting here: the note is shown and the loop below adds nothing.
    if (entry.meetings.size() < 2) {
        layout->addWidget(new WidgetText(QStringLiteral("Nothing else today"), systemFont(13),
                                         Palette::textMuted, 1, 1.0, column));
    }
    // Starts at 1 because meeting 0 is in the other column. Of 5 meetings, those at 1 and 2 are
    // shown.
    for (qsizetype i = 1; i < entry.meetings.size() && i <= 2; ++i) {
        auto* row = new QWidget(column);
        row->setObjectName(QStringLiteral("laterRow"));
        QBoxLayout* rowLayout = stack(row, Qt::Vertical, 2);
        auto* start = new WidgetText(shortTimeText(entry.meetings[i].start), systemFont(11, semibold),
                                     Palette::textMuted, 1, 1.0, row);
        start->setObjectName(QStringLiteral("start"));
        start->setTabularDigits(true);
        rowLayout->addWidget(start);
        rowLayout->addWidget(
            new WidgetText(entry.meetings[i].title, systemFont(13, semibold), Palette::text, 1, 1.0, row));
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return column;
}

} // namespace

// Only the medium size has two columns, of equal stretch; the large size gets the single column as
// the small one does.
QWidget* makeComingUpView(const ComingUpEntry& entry, WidgetFamily family, bool still, QWidget* parent) {
    if (family != WidgetFamily::medium)
        return makeNextColumn(entry, still, parent);
    auto* view = new QWidget(parent);
    QBoxLayout* layout = stack(view, Qt::Horizontal, 24);
    layout->addWidget(makeNextColumn(entry, still, view), 1);
    layout->addWidget(makeLaterColumn(entry, view), 1);
    return view;
}

} // namespace nolvar
