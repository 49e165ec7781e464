/*
 * Turns the generated table of icon path strings into one hash keyed by name on the first lookup,
 * then answers lookups by name, the name list and the chip icons from it. The hash is const once
 * built, so the pointers and references handed out stay valid until the process exits.
 */
#include "design/Lucide.h"

#include "design/LucideData.h"

#include <QHash>

namespace nolvar {

namespace {

struct IconSet {
    QHash<QString, Lucide> icons;
    // What named() returns for an unknown name when asserts are compiled out.
    Lucide empty;
};

// Built once, under the thread-safe initialisation of a local static; each icon is parsed here only.
const IconSet& iconSet() {
    static const IconSet set = [] {
        IconSet s;
        for (int i = 0; i < lucide_data::sourceCount; ++i) {
            const auto& source = lucide_data::sources[i];
            Lucide icon;
            icon.name = QString::fromLatin1(source.name);
            icon.stroke = SVGPath::parse(QString::fromLatin1(source.stroke));
            // No fill data leaves the optional unset rather than holding a parsed empty path.
            if (source.fill[0] != '\0')
                icon.fill = SVGPath::parse(QString::fromLatin1(source.fill));
            s.icons.insert(icon.name, icon);
        }
        return s;
    }();
    return set;
}

} // namespace

const Lucide* Lucide::find(QStringView name) {
    const auto& icons = iconSet().icons;
    const auto it = icons.constFind(name.toString());
    return it == icons.constEnd() ? nullptr : &it.value();
}

const Lucide& Lucide::named(QStringView name) {
    const Lucide* icon = find(name);
    Q_ASSERT_X(icon, "Lucide::named", "no icon of that name in the set");
    return icon ? *icon : iconSet().empty;
}

QStringList Lucide::names() {
    QStringList list = iconSet().icons.keys();
    // QHash gives its keys in no fixed order.
    list.sort();
    return list;
}

const Lucide& chipIcon(const QString& keyword) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("history"), QStringLiteral("history")},
        {QStringLiteral("list-checks"), QStringLiteral("list-checks")},
        {QStringLiteral("gavel"), QStringLiteral("gavel")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("calendar"), QStringLiteral("calendar-days")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb")},
    };
    // "calendar" gives "calendar-days", while "Calendar" misses the table and gives "brain".
    return Lucide::named(table.value(keyword, QStringLiteral("brain")));
}

} // namespace nolvar
