// The palette's search results and tab lists as rows, and where a result leads.

#include "shell/SearchPalette.h"

#include "client/Reading.h"
#include "design/Lucide.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QPointer>

namespace nolvar {

// Gives an entry of a tab's own list the keys of a search result, so that resultItem can make the
// row for both. Each kind names its fields differently: a person's title comes from `name`, a
// task's date from `due`. An entry of a tab not handled here is returned unchanged.
JSON SearchPalette::listEntryAsResult(const JSON& entry, const QString& tab) {
    // Leaves out empty parts, so a person with a role and no company gets the role without a stray
    // comma.
    auto joined = [&](const char* a, const char* b) {
        QStringList parts;
        for (const char* key : {a, b})
            if (const QString text = entry[key].text(); !text.isEmpty())
                parts.append(text);
        return JSON(parts.join(QStringLiteral(", ")));
    };
    if (tab == QLatin1String("brain"))
        return JSON::object({{"kind", "brain"},
                             {"id", entry["id"]},
                             {"title", entry["title"]},
                             {"snippet", entry["project"]},
                             {"at", entry["meeting_date"]},
                             {"note", entry["kind"].text() == QLatin1String("note")}});
    // A task is done as soon as `done_at` holds any text; the date itself is not read.
    if (tab == QLatin1String("tasks"))
        return JSON::object({{"kind", "task"},
                             {"id", entry["id"]},
                             {"title", entry["title"]},
                             {"snippet", joined("owner", "project")},
                             {"at", entry["due"]},
                             {"done", !entry["done_at"].text().isEmpty()}});
    if (tab == QLatin1String("people"))
        return JSON::object({{"kind", "person"},
                             {"id", entry["id"]},
                             {"title", entry["name"]},
                             {"snippet", joined("role", "company")}});
    if (tab == QLatin1String("events"))
        return JSON::object({{"kind", "event"},
                             {"id", entry["id"]},
                             {"title", entry["title"]},
                             {"snippet", entry["location"]},
                             {"at", entry["start_at"]}});
    return entry;
}

// Words a date for the row's end; an empty one stays empty, and the row then shows no trailing
// text.
QString SearchPalette::atWording(const QString& at, const QString& today) {
    if (at.isEmpty())
        return {};
    // A plain day such as 2024-05-03 has 10 characters and no time zone, so it must not be
    // converted.
    if (at.size() < 11)
        return shortDayLabel(at, today);
    // A moment is first turned into the local day: 2024-05-03T23:30:00Z is already May 4 two hours
    // east of UTC.
    if (const std::optional<QDateTime> date = JSON::readDate(at))
        return shortDayLabel(dayKey(*date, QTimeZone::systemTimeZone()), today);
    // An unreadable time still shows the day it starts with.
    return shortDayLabel(at.left(10), today);
}

// Kinds not named here are treated as events, in both the icon and the place they open.
SearchPalette::Item SearchPalette::resultItem(const JSON& result) const {
    const QString kind = result["kind"].text();
    const QString id = result["id"].text();
    const bool done = readFlag(result["done"]);
    QStringView icon = u"calendar-days";
    if (kind == QLatin1String("chat"))
        icon = u"message-square";
    else if (kind == QLatin1String("brain"))
        icon = readFlag(result["note"]) ? u"notebook-pen" : u"file-audio";
    else if (kind == QLatin1String("task"))
        icon = done ? u"circle-check" : u"circle";
    else if (kind == QLatin1String("person"))
        icon = u"user";

    Item item;
    // The kind is part of the row's id, so a task and a person with the same id stay apart.
    item.id = kind + id;
    item.icon = &Lucide::named(icon);
    item.label = result["title"].text();
    item.hint = result["snippet"].text();
    item.done = done;
    item.trailing =
        atWording(result["at"].text(), dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()));
    QPointer<AppModel> app(&m_app);
    // The action copies what it needs and guards the model, since it may run after `result` or the
    // model is gone. Chats and brain entries open by id; the other kinds open their place as a
    // whole.
    item.run = [app, kind, id] {
        if (!app)
            return;
        if (kind == QLatin1String("chat"))
            app->setPlace(Place::chat(id));
        else if (kind == QLatin1String("brain"))
            app->setPlace(Place::entry(id));
        else if (kind == QLatin1String("task"))
            app->setPlace(Place::tasks());
        else if (kind == QLatin1String("person"))
            app->setPlace(Place::people());
        else
            app->setPlace(Place::calendar());
    };
    return item;
}

// Kind and id are enough, because the action reads nothing else; the row built around it is thrown
// away.
void SearchPalette::openResult(const QString& kind, const QString& id) {
    JSON result = JSON::object({{"kind", kind}, {"id", id}});
    resultItem(result).run();
}

} // namespace nolvar
