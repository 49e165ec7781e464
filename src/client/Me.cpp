/*
 * Decodes the profile document into Me and its Account. Me::from refuses a document that names no
 * account before it reads anything else. Account fields go through the lenient readers, so a
 * missing one becomes empty, false or zero rather than a failure.
 */
#include "client/Me.h"

#include "client/Reading.h"

namespace nolvar {

Me::Account Me::Account::from(const JSON& json) {
    Account account;
    account.id = readText(json["id"]);
    account.email = readText(json["email"]);
    account.name = readText(json["name"]);
    account.role = readText(json["role"]);
    account.avatar = readText(json["avatar"]);
    account.pronouns = readText(json["pronouns"]);
    account.craft = readText(json["craft"]);
    account.improve = readFlag(json["improve"]);
    account.showModel = readFlag(json["show_model"]);
    account.analytics = readText(json["analytics"]);
    account.shared = readInteger(json["shared"]).value_or(0);
    return account;
}

QString Me::Account::firstName() const {
    // Skipping empty parts keeps leading spaces from yielding an empty first word: "  ab cd" gives
    // "ab".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

std::optional<Me> Me::from(const JSON& json) {
    const JSON accountJSON = json["account"];
    if (readText(accountJSON["id"]).isEmpty() && readText(accountJSON["email"]).isEmpty())
        return std::nullopt;

    Me me;
    me.account = Account::from(accountJSON);
    for (const JSON& element : readList(json["crafts"]))
        me.crafts.append(Craft::from(element));
    me.welcome = readFlag(json["welcome"]);
    for (const JSON& element : readList(json["workspaces"]))
        me.workspaces.append(Space::from(element));
    me.personal = readText(json["personal"]);
    // A present but malformed workspace is an empty space, not a reason to fall back to the first one.
    const JSON workspace = json["workspace"];
    // The list must be read by now, since its first entry stands in for a null workspace; with an
    // empty list the default Space stays.
    if (!workspace.isNull())
        me.workspace = Space::from(workspace);
    else if (!me.workspaces.isEmpty())
        me.workspace = me.workspaces.first();
    me.previews = readTexts(json["previews"]);
    // operator== compares only this, so profiles left without it would all be equal to each other.
    me.raw = json;
    return me;
}

// The first result seeds the second call, so both groups of fields count. A field hashed here must
// also take part in operator==, or equal accounts could hash differently.
size_t qHash(const Me::Account& account, size_t seed) noexcept {
    seed = qHashMulti(seed, account.id, account.email, account.name, account.role, account.avatar,
                      account.pronouns);
    return qHashMulti(seed, account.craft, account.improve, account.showModel, account.analytics,
                      account.shared);
}

} // namespace nolvar
