/*
 * Ties each widget family to its key, title and drawn size through switches, and keeps one fixed
 * list of widget kinds that is searched by kind text. The keys are written down once, in
 * familyName; familyNamed reads a key back by trying that function on each family, so the two
 * directions cannot drift apart. A search that finds nothing gives an empty optional, not a
 * default entry.
 */
#include "widgets/model/WidgetCatalog.h"

#include "client/WidgetKind.h"

namespace nolvar {

QString familyName(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("small");
    case WidgetFamily::medium:
        return QStringLiteral("medium");
    case WidgetFamily::large:
        return QStringLiteral("large");
    }
    // Reached only by a value outside the three enumerators, such as a cast integer; it falls back
    // to small, as the size and title do.
    return QStringLiteral("small");
}

std::optional<WidgetFamily> familyNamed(const QString& name) {
    // A new family must join this list as well as the switches, or its key could be written but
    // not read back. The match is exact: "Small" finds nothing.
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        if (familyName(family) == name)
            return family;
    }
    return std::nullopt;
}

QSize familySize(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small:
        return {170, 170};
    case WidgetFamily::medium:
        return {364, 170};
    case WidgetFamily::large:
        return {364, 382};
    }
    return {170, 170};
}

QString familyTitle(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("Small");
    case WidgetFamily::medium:
        return QStringLiteral("Medium");
    case WidgetFamily::large:
        return QStringLiteral("Large");
    }
    return QStringLiteral("Small");
}

const QList<WidgetKindInfo>& widgetCatalog() {
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // returned reference.
    static const QList<WidgetKindInfo> catalog = {
        {QString::fromLatin1(WidgetKind::comingUp),
         QStringLiteral("Coming up"),
         QStringLiteral("Your next meeting, and a button to record it."),
         {WidgetFamily::small, WidgetFamily::medium}},
        {QString::fromLatin1(WidgetKind::ask),
         QStringLiteral("Ask Nolvar"),
         QStringLiteral("A new chat, typed or spoken, and your recent ones."),
         {WidgetFamily::small, WidgetFamily::medium}},
        {QString::fromLatin1(WidgetKind::tasks),
         QStringLiteral("Tasks"),
         QStringLiteral("What is left to do, ticked off from here."),
         {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}},
        {QString::fromLatin1(WidgetKind::brain),
         QStringLiteral("Brain"),
         QString::fromUtf8("The newest séances and notes, and their summaries as they come."),
         {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}},
    };
    return catalog;
}

std::optional<WidgetKindInfo> widgetKindInfo(const QString& kind) {
    for (const WidgetKindInfo& info : widgetCatalog()) {
        if (info.kind == kind)
            return info;
    }
    return std::nullopt;
}

} // namespace nolvar
