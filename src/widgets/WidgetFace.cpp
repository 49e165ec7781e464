/*
 * Puts a widget together: picks the link for the bare face, makes the face at its family's size,
 * and fills it with the view that fits the entry.
 */
#include "client/WidgetKind.h"
#include "client/WidgetLinks.h"
#include "widgets/WidgetViews.h"

#include <QBoxLayout>

namespace nolvar {

// The type held in the entry is tested before `kind`, so a Coming up entry ignores `kind`.
// Otherwise an unknown kind is treated as Ask, here and in makeWidgetFace(), and the two must
// agree.
QString faceLink(const QString& kind, const WidgetEntry& entry) {
    if (const auto* comingUp = std::get_if<ComingUpEntry>(&entry)) {
        // Leads to the settings only when there is nothing to show and no calendar is watched. A
        // watched but empty calendar gets the link without a meeting.
        if (!comingUp->watching && comingUp->meetings.isEmpty())
            return deviceSettingsLink();
        std::optional<UpcomingMeeting> next;
        if (!comingUp->meetings.isEmpty())
            next = comingUp->meetings.first();
        return seanceLink(next, false);
    }
    const auto& glance = std::get<GlanceEntryPoint>(entry);
    if (kind == QLatin1String(WidgetKind::brain)) {
        if (glance.glance.entries.isEmpty())
            return brainLink();
        return widgetLink(QStringLiteral("entry"),
                          {{QStringLiteral("id"), glance.glance.entries.first().id}});
    }
    if (kind == QLatin1String(WidgetKind::tasks))
        return tasksLink();
    return widgetLink(QStringLiteral("ask"));
}

WidgetFaceView* makeWidgetFace(const QString& kind, WidgetFamily family, const WidgetEntry& entry,
                               QWidget* parent) {
    // The face comes first because it is the parent of the view.
    auto* face = new WidgetFaceView(faceLink(kind, entry), parent);
    face->setFixedSize(familySize(family));
    face->setObjectName(kind);
    QWidget* view = nullptr;
    if (const auto* comingUp = std::get_if<ComingUpEntry>(&entry)) {
        view = makeComingUpView(*comingUp, family, false, face);
    } else {
        const auto& glance = std::get<GlanceEntryPoint>(entry);
        if (kind == QLatin1String(WidgetKind::brain))
            view = makeBrainView(glance, family, false, face);
        else if (kind == QLatin1String(WidgetKind::tasks))
            view = makeTasksView(glance, family, false, face);
        else
            view = makeAskView(glance.glance.chats, family, false, face);
    }
    face->content()->addWidget(view);
    // An unknown kind leaves the accessible name unset.
    if (const std::optional<WidgetKindInfo> info = widgetKindInfo(kind))
        face->setAccessibleName(info->name);
    return face;
}

} // namespace nolvar
