/*
 * Keeps the glance and the signed-in flag as two keys among the contents of the app group. Reading
 * falls back to an empty glance or false. Writing reads the group first, compares old with new,
 * stores both keys and reports which widgets have something new to show.
 */
#include "client/GlanceStore.h"

#include "client/WidgetKind.h"

namespace nolvar {

namespace {

const QString glanceKey = QStringLiteral("glance");
const QString signedInKey = QStringLiteral("glance.signed-in");

} // namespace

bool glanceSignedIn(const JSONObject& contents) {
    const JSON flag = contents.value(signedInKey);
    return flag.isBool() && flag.boolValue();
}

Glance glanceIn(const JSONObject& contents) {
    return Glance::fromJSON(contents.value(glanceKey)).value_or(Glance());
}

Glance readGlance(const AppGroup& group) {
    const std::optional<JSONObject> contents = group.read();
    return contents ? glanceIn(*contents) : Glance();
}

bool readGlanceSignedIn(const AppGroup& group) {
    const std::optional<JSONObject> contents = group.read();
    return contents && glanceSignedIn(*contents);
}

QStringList writeGlance(const QList<GlanceTask>& tasks, const QList<GlanceEntry>& entries,
                        const QList<GlanceChat>& chats, bool signedIn, const AppGroup& group) {
    return writeGlance(Glance{tasks, entries, chats}, signedIn, group);
}

QStringList writeGlance(const Glance& glance, bool signedIn, const AppGroup& group) {
    std::optional<JSONObject> contents = group.read();
    // The write hands over the entire contents, so without the keys already there nothing is
    // written.
    if (!contents)
        return {};
    std::optional<JSON> document = glance.toJSON();
    if (!document)
        return {};

    // The old state must be taken before the inserts below overwrite it. An unreadable old glance
    // counts as empty here.
    const Glance previous = glanceIn(*contents);
    const bool flagChanged = signedIn != glanceSignedIn(*contents);

    contents->insert(glanceKey, std::move(*document));
    contents->insert(signedInKey, JSON(signedIn));
    if (!group.write(*contents))
        return {};

    // Reached only after a successful write, so no widget is named for data that was not stored.
    QStringList kinds;
    if (flagChanged || glance.chats != previous.chats)
        kinds.append(QLatin1String(WidgetKind::ask));
    if (flagChanged || glance.tasks != previous.tasks)
        kinds.append(QLatin1String(WidgetKind::tasks));
    if (flagChanged || glance.entries != previous.entries)
        kinds.append(QLatin1String(WidgetKind::brain));
    return kinds;
}

} // namespace nolvar
