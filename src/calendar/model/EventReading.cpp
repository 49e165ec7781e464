/*
 * Turns one event's JSON into the short texts and values shown for it: day, times, people, facts,
 * source and colour. The functions keep no state, so they may be called in any order. Only
 * eventFacts builds on others: it takes the list from eventPeople and has peopleText shorten it.
 */
#include "calendar/model/EventReading.h"

#include "client/Reading.h"
#include "design/wording/Format.h"

namespace nolvar {

size_t qHash(const EventFact& fact, size_t seed) noexcept {
    // Equality compares both fields, so both go into the hash.
    return qHashMulti(seed, fact.icon, fact.text);
}

QString eventDayKey(const JSON& event) {
    if (!event.isObject())
        return QString();
    // Cut from the text as written, with no time zone conversion; a shorter text comes back whole.
    return readText(event["start_at"]).left(10);
}

QString eventTimeText(const JSON& event) {
    if (readFlag(event["all_day"]))
        return QStringLiteral("All day");
    const QString start = clockFromISO(readText(event["start_at"]));
    const QString end = clockFromISO(readText(event["end_at"]));
    if (end.isEmpty())
        return start;
    return start + QStringLiteral(" to ") + end;
}

QStringList eventPeople(const JSON& event) {
    QStringList people;
    const QString from = readText(event["from"]);
    if (!from.isEmpty())
        people.append(from);
    // A guest that is no object still takes a place, so the count in peopleText stays right.
    for (const JSON& guest : readList(event["guests"]))
        people.append(guest.isObject() ? readText(guest["name"]) : QString());
    return people;
}

QString peopleText(const QStringList& people) {
    QString text = people.mid(0, 3).join(QStringLiteral(", "));
    // Five people give three names and " +2"; exactly three give no suffix.
    if (people.size() > 3)
        text += QStringLiteral(" +") + QString::number(people.size() - 3);
    return text;
}

QList<EventFact> eventFacts(const JSON& event) {
    QList<EventFact> facts;
    const QString purpose = readText(event["for"]);
    if (!purpose.isEmpty())
        facts.append({QStringLiteral("briefcase"), purpose});
    const QString location = readText(event["location"]);
    if (!location.isEmpty())
        facts.append({QStringLiteral("map-pin"), location});
    const QStringList people = eventPeople(event);
    if (!people.isEmpty())
        facts.append({QStringLiteral("users"), peopleText(people)});
    return facts;
}

QString eventSourceName(const JSON& event) {
    const QString source = readText(event["source"]);
    return source.isEmpty() ? QStringLiteral("Nolvar") : source;
}

bool isNewEvent(const JSON& event) {
    return readText(event["id"]).isEmpty();
}

std::optional<QColor> colorFromHex(const QString& text) {
    QString hex = text.trimmed();
    if (!hex.startsWith(QLatin1Char('#')))
        return std::nullopt;
    hex.remove(0, 1);
    // Each short digit is doubled: "0af" becomes "00aaff".
    if (hex.size() == 3)
        hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
    // Refuses four or five digits, and keeps the loop below inside the text.
    if (hex.size() < 6)
        return std::nullopt;
    // Read by hand: QColor's own parser takes names and reads eight digits as alpha first.
    unsigned value = 0;
    // Stops after six digits, so the alpha pair of "#00aaffcc" is left unread.
    for (int i = 0; i < 6; ++i) {
        const char16_t c = hex[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    // 0x00aaff splits into 0, 170 and 255.
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

} // namespace nolvar
