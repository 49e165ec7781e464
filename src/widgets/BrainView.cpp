/*
 * Builds the content of the Brain widget from a snapshot of entries. An empty list gives a
 * message, the small size shows the first entry alone, and the other sizes show a header and a few
 * rows. Small view and rows share the same tile, title and status helpers, so an entry's state
 * reads alike in both. The snapshot's own date is passed down for days and progress, so the view
 * depends on that moment and not on the clock.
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

// Stands in for an empty title, on screen and in a row's accessible name alike.
QString titleOf(const GlanceEntry& entry) {
    return entry.title.isEmpty() ? QStringLiteral("Untitled") : entry.title;
}

// The square icon of an entry: a notebook for a note, an audio file for anything else.
QWidget* makeTile(const GlanceEntry& entry, int size, QWidget* parent) {
    // Kinds are compared as text, so an unknown or empty kind takes the audio look.
    const bool note = entry.kind == QLatin1String("note");
    auto* tile = new RoundedBox(note ? Palette::fill : Palette::brandSoft, 10, parent);
    tile->setObjectName(note ? QStringLiteral("noteTile") : QStringLiteral("seanceTile"));
    tile->setFixedSize(size, size);
    // The icon is half the tile in whole pixels: 14 in the 28 px tile of a row, 15 in the 30 px
    // tile of the small widget.
    stack(tile, Qt::Vertical, 0)
        ->addWidget(new Icon(Lucide::named(note ? u"notebook-pen" : u"file-audio"), size / 2, iconWeight,
                             note ? Palette::textMuted : Palette::brandText, tile),
                    0, Qt::AlignCenter);
    return tile;
}

// The summary, its progress while it is written, or why there is none.
QWidget* makeStatus(const GlanceEntry& entry, const QDateTime& date, int lines, QWidget* parent) {
    // The state is tested before the summary, so summary text on a pending or failed entry is not
    // shown. Any other state, even an unknown one, falls through to the summary.
    if (entry.state == QLatin1String("pending")) {
        auto* status = new QWidget(parent);
        status->setObjectName(QStringLiteral("pending"));
        QBoxLayout* layout = stack(status, Qt::Vertical, 4);
        const int percent = summaryPercent(entry, date);
        layout->addWidget(new WidgetText(QStringLiteral("Summarizing, %1%").arg(percent),
                                         systemFont(11, semibold), Palette::brandText, 1, 1.0, status));
        // Dividing by 100.0 keeps the fraction: 37 gives 0.37, where whole-number division would
        // give 0 for anything below 100.
        layout->addWidget(new ProgressTrack(percent / 100.0, status));
        return status;
    }
    if (entry.state == QLatin1String("failed"))
        return new WidgetText(QStringLiteral("No summary yet"), systemFont(11), Palette::textMuted, 1, 1.0,
                              parent);
    // Without a summary the day takes its place, so the line is not left blank.
    const QString text = entry.summary.isEmpty() ? entryDayText(entry.day, date) : entry.summary;
    return new WidgetText(text, systemFont(11), Palette::textMuted, lines, 1.0, parent);
}

// One entry as a single link: tile on the left, then a column with title and day on one line and
// the status below. The title stretches, which pushes the day to the right edge.
QWidget* makeEntryRow(const GlanceEntry& entry, const QDateTime& date, bool large, bool still,
                      QWidget* parent) {
    auto* go = new Go(widgetLink(QStringLiteral("entry"), {{QStringLiteral("id"), entry.id}}), still, parent);
    go->setObjectName(QStringLiteral("entryRow"));
    go->setAccessibleName(titleOf(entry));
    QBoxLayout* row = stack(go, Qt::Horizontal, 12);
    row->addWidget(makeTile(entry, 28, go), 0, Qt::AlignTop);
    auto* column = new QWidget(go);
    QBoxLayout* columnLayout = stack(column, Qt::Vertical, 2);
    auto* titleLine = new QWidget(column);
    QBoxLayout* titleLayout = stack(titleLine, Qt::Horizontal, 8);
    titleLayout->addWidget(
        new WidgetText(titleOf(entry), systemFont(13, semibold), Palette::text, 1, 1.0, titleLine), 1);
    titleLayout->addWidget(
        new WidgetText(entryDayText(entry.day, date), systemFont(11), Palette::textMuted, 1, 1.0, titleLine));
    columnLayout->addWidget(titleLine);
    // The large widget allows the summary two lines, the others one.
    columnLayout->addWidget(makeStatus(entry, date, large ? 2 : 1, column));
    row->addWidget(column, 1);
    return go;
}

} // namespace

QWidget* makeBrainView(const GlanceEntryPoint& entry, WidgetFamily family, bool still, QWidget* parent) {
    auto* view = new QWidget(parent);
    // A reference into `entry`, which need only live for this call.
    const QList<GlanceEntry>& entries = entry.glance.entries;
    // Must come first: the small size calls first(), which needs a list that is not empty. Being
    // signed out changes only the message, so entries that are present are shown either way.
    if (entries.isEmpty()) {
        QBoxLayout* layout = stack(view, Qt::Vertical, 0);
        layout->addWidget(makeHeaderLabel(QStringLiteral("Brain"), std::nullopt, view));
        layout->addStretch(1);
        auto* message = new WidgetText(entry.signedIn ? QStringLiteral("Nothing kept yet")
                                                      : QStringLiteral("Sign in to Nolvar"),
                                       serifFont(TextStep::lg), Palette::textMuted, 2, 1.0, view);
        message->setObjectName(QStringLiteral("empty"));
        message->setTracking(-0.288);
        layout->addWidget(message);
        layout->addStretch(1);
        return view;
    }
    // This size holds no link piece and does not use `still`. A tap anywhere falls to the face's
    // own link, which faceLink() points at this same first entry.
    if (family == WidgetFamily::small) {
        const GlanceEntry& first = entries.first();
        QBoxLayout* layout = stack(view, Qt::Vertical, 0);
        layout->addWidget(makeTile(first, 30, view), 0, Qt::AlignLeft);
        layout->addSpacing(Spacing::sm);
        layout->addStretch(1);
        auto* title = new WidgetText(titleOf(first), serifFont(TextStep::lg), Palette::text, 3, 0.85, view);
        title->setObjectName(QStringLiteral("title"));
        title->setTracking(-0.288);
        layout->addWidget(title);
        layout->addSpacing(Spacing::xs);
        layout->addWidget(makeStatus(first, entry.date, 1, view));
        return view;
    }
    QBoxLayout* layout = stack(view, Qt::Vertical, 12);
    layout->addWidget(makeHeaderLabel(QStringLiteral("Brain"), std::nullopt, view));
    // Large shows up to 5 entries, other sizes up to 2.
    const qsizetype shown = family == WidgetFamily::large ? 5 : 2;
    for (qsizetype i = 0; i < entries.size() && i < shown; ++i)
        layout->addWidget(makeEntryRow(entries[i], entry.date, family == WidgetFamily::large, still, view));
    layout->addStretch(1);
    return view;
}

} // namespace nolvar
