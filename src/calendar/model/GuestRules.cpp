/*
 * Works out who is on an event's guest list and who may join it, using plain functions that keep
 * no state and return new values. guestCandidates is the common filter: guestSuggestions narrows
 * its result by the typed text, and committedGuest looks there first before it takes the text as
 * an address.
 */
#include "calendar/model/GuestRules.h"

#include "client/Reading.h"

#include <QRegularExpression>

namespace nolvar {

namespace {

// Typed text is trimmed and lowercased once here, so it must be compared with lowercased names and
// e-mails.
QString query(const QString& text) {
    return text.trimmed().toLower();
}

} // namespace

JSONArray eventGuests(const JSON& event) {
    JSONArray guests;
    for (const JSON& element : readList(event["guests"])) {
        JSON guest = JSON(JSON::Object{});
        // Copying by a fixed key list drops any other key the service sent.
        for (const char* key : {"account_id", "email", "name"}) {
            const JSON* value = element.objectValue().find(QString::fromLatin1(key));
            guest.set(QString::fromLatin1(key), value ? *value : JSON());
        }
        guests.push_back(guest);
    }
    return guests;
}

QString guestLabel(const JSON& guest) {
    const QString name = readText(guest["name"]);
    return name.isEmpty() ? readText(guest["email"]) : name;
}

JSON memberGuest(const JSON& member) {
    const QString email = readText(member["email"]);
    const QString name = readText(member["name"]);
    const JSON* id = member.objectValue().find(QStringLiteral("id"));
    return JSON::object({{QStringLiteral("account_id"), id ? *id : JSON()},
                         {QStringLiteral("email"), email.toLower()},
                         {QStringLiteral("name"), name.isEmpty() ? email : name}});
}

JSONArray guestCandidates(const JSONArray& members, const JSONArray& guests, const QString& meId) {
    JSONArray candidates;
    for (const JSON& member : members) {
        // An empty meId excludes nobody; otherwise a member without an id would match it.
        if (!meId.isEmpty() && readText(member["id"]) == meId)
            continue;
        const QString email = readText(member["email"]).toLower();
        const bool invited = std::any_of(guests.begin(), guests.end(), [&](const JSON& guest) {
            return readText(guest["email"]).toLower() == email;
        });
        if (!invited)
            candidates.push_back(member);
    }
    return candidates;
}

JSONArray guestSuggestions(const JSONArray& members, const JSONArray& guests, const QString& meId,
                           const QString& text) {
    const QString typed = query(text);
    JSONArray suggestions;
    for (const JSON& candidate : guestCandidates(members, guests, meId)) {
        // Checked before adding, so the list stops at six and keeps the members' order.
        if (suggestions.size() == 6)
            break;
        if (typed.isEmpty() || readText(candidate["name"]).toLower().contains(typed) ||
            readText(candidate["email"]).toLower().contains(typed))
            suggestions.push_back(candidate);
    }
    return suggestions;
}

bool isGuestAddress(const QString& text) {
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")));
    return address.match(text).hasMatch();
}

std::optional<JSON> committedGuest(const JSONArray& members, const JSONArray& guests, const QString& meId,
                                   const QString& text) {
    const QString typed = query(text);
    if (typed.isEmpty())
        return std::nullopt;
    // Here the whole e-mail or name must equal the text, where guestSuggestions accepts a part;
    // the first match wins.
    for (const JSON& candidate : guestCandidates(members, guests, meId))
        if (readText(candidate["email"]).toLower() == typed || readText(candidate["name"]).toLower() == typed)
            return memberGuest(candidate);
    if (!isGuestAddress(typed))
        return std::nullopt;
    // A member already invited is no candidate, so that member's address gets this far and must be
    // stopped here.
    const bool invited = std::any_of(guests.begin(), guests.end(), [&](const JSON& guest) {
        return readText(guest["email"]).toLower() == typed;
    });
    if (invited)
        return std::nullopt;
    // Built without "account_id", as no member is known for the address.
    return JSON::object({{QStringLiteral("email"), typed}, {QStringLiteral("name"), typed}});
}

JSONArray withoutGuest(const JSONArray& guests, qsizetype index) {
    JSONArray rest = guests;
    // An index outside the list, -1 included, leaves the copy unchanged.
    if (index >= 0 && index < qsizetype(rest.size()))
        rest.erase(rest.begin() + index);
    return rest;
}

} // namespace nolvar
