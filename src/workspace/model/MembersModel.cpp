/*
 * Keeps one space's member list with the right to manage it, and turns a member's JSON into the
 * texts and flags of a row. load() fills the list through setMembers(), which signals only a real
 * change. add(), setRole() and remove() build a request and pass it to send(), which runs it and
 * then reloads the model if that still exists. Guarded pointers cross the awaits, because the app
 * or the model can go away before a reply arrives.
 */
#include "workspace/model/MembersModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

namespace nolvar {

MembersModel::MembersModel(AppModel& app, Space space, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)) {}

std::pair<JSONArray, bool> MembersModel::read(const JSON& reply) {
    // A reply of another shape counts as an empty list without rights, so load() then clears what
    // was shown, whereas a failed request leaves it.
    if (!reply.isObject())
        return {JSONArray(), false};
    return {readList(reply.member(QStringLiteral("members"))),
            readFlag(reply.member(QStringLiteral("can_edit")))};
}

const QList<std::pair<QString, QString>>& MembersModel::roles() {
    static const QList<std::pair<QString, QString>> choices = {
        {QStringLiteral("member"), QStringLiteral("Member")},
        {QStringLiteral("owner"), QStringLiteral("Owner")},
    };
    return choices;
}

QString MembersModel::title(const JSON& member) {
    const QString name = readText(member.member(QStringLiteral("name")));
    return name.isEmpty() ? readText(member.member(QStringLiteral("email"))) : name;
}

QString MembersModel::subLine(const JSON& member, const QDateTime& now, const QTimeZone& viewer) {
    const QString name = readText(member.member(QStringLiteral("name")));
    const std::optional<QDateTime> seen = readDate(member.member(QStringLiteral("last_seen_at")));
    const QString zone = readText(member.member(QStringLiteral("time_zone")));
    // Without a name the e-mail is already the row's title, so it is not repeated in this line.
    QStringList items;
    if (!name.isEmpty())
        items.append(readText(member.member(QStringLiteral("email"))));
    // A zone the system does not know gives no clock, and then no local time at all.
    if (!zone.isEmpty() && seen) {
        const QString clock = zoneClockText(zone, now);
        if (!clock.isEmpty())
            items.append(clock + QStringLiteral(" local time"));
    }
    items.append(seen ? QStringLiteral("seen ") + agoText(seen, now, viewer)
                      : QStringLiteral("not signed in yet"));
    // A named member without an e-mail has added an empty item, which would put a stray separator
    // at the front.
    items.removeAll(QString());
    return items.join(QStringLiteral(" · "));
}

bool MembersModel::isFounder(const JSON& member) {
    return readFlag(member.member(QStringLiteral("founder")));
}

// The user's own row and the founder's stay locked even for someone who may manage the list.
bool MembersModel::isManageable(const JSON& member, bool can, const QString& ownId) {
    return can && readText(member.member(QStringLiteral("id"))) != ownId && !isFounder(member);
}

void MembersModel::setMembers(JSONArray members, bool can) {
    // A reload that brings the same list and the same right emits nothing.
    if (m_members == members && m_can == can)
        return;
    m_members = std::move(members);
    m_can = can;
    emit membersChanged();
}

QCoro::Task<> MembersModel::load() {
    // The model can be destroyed while the request is out. The pointer is then null, and no member
    // may be touched after the await.
    QPointer<MembersModel> self(this);
    auto read = API(this).get(QStringLiteral("/api/members"), {}, m_space.id);
    const Result<JSON> reply = co_await std::move(read);
    if (!self || !reply)
        co_return;
    auto [members, can] = MembersModel::read(*reply);
    setMembers(std::move(members), can);
}

// Static, so that a write finishes without the model and only the reload falls away. A success
// reloads in any case, a failure only for setRole(), which passes reloadOnFailure as true.
QCoro::Task<Result<JSON>> MembersModel::send(QPointer<AppModel> app, QPointer<MembersModel> model,
                                             QCoro::Task<Result<JSON>> call, bool reloadOnFailure,
                                             QString failed) {
    // The press that sent it stays busy until the list shows what came of it.
    const Writes::PressHeld press;
    auto run = app->writes().run(std::move(failed), std::move(call));
    Result<JSON> reply = co_await std::move(run);
    if (model && (reply || reloadOnFailure)) {
        auto reload = model->load();
        co_await std::move(reload);
    }
    // The caller gets the reply of the write itself. Whether the reload worked does not show in
    // it.
    co_return reply;
}

QCoro::Task<bool> MembersModel::add(QString email, QString name, QString role) {
    QPointer<AppModel> app(&m_app);
    const JSON body = JSON::object(
        {{QStringLiteral("email"), email}, {QStringLiteral("name"), name}, {QStringLiteral("role"), role}});
    // The request is built before the first await, while the model is certain to exist. After the
    // await only the guarded app is used.
    auto call = m_app.writes().api().post(QStringLiteral("/api/members"), body, m_space.id);
    // The name or address sent names who was not added.
    auto sent = send(app, this, std::move(call), false, QString());
    const Result<JSON> reply = co_await std::move(sent);
    if (!reply || !app)
        co_return false;
    app->toasts().present(QStringLiteral("Added. They sign in with their email."));
    co_return true;
}

// Searches the list as last loaded. An empty result makes the callers choose a message without a
// name.
QString MembersModel::titleOf(const QString& id) const {
    for (const JSON& member : m_members)
        if (readText(member.member(QStringLiteral("id"))) == id)
            return title(member);
    return {};
}

QCoro::Task<> MembersModel::setRole(QString id, QString role) {
    // Without an identifier the request would name the whole list.
    if (id.isEmpty())
        co_return;
    QPointer<AppModel> app(&m_app);
    auto call = m_app.writes().api().patch(QStringLiteral("/api/members/") + API::segment(id),
                                           JSON::object({{QStringLiteral("role"), role}}), m_space.id);
    // The name is taken now, from the list the user acted on, because the model may be gone when a
    // refusal is shown.
    const QString who = titleOf(id);
    const QString failed = who.isEmpty() ? QStringLiteral("The member's role wasn't changed.")
                                         : QStringLiteral("The role of “%1” wasn't changed.").arg(who);
    auto sent = send(app, this, std::move(call), true, failed);
    co_await std::move(sent);
}

QCoro::Task<bool> MembersModel::remove(QString id) {
    if (id.isEmpty())
        co_return false;
    QPointer<AppModel> app(&m_app);
    auto call = m_app.writes().api().del(QStringLiteral("/api/members/") + API::segment(id), m_space.id);
    const QString who = titleOf(id);
    const QString failed = who.isEmpty() ? QStringLiteral("The member wasn't removed.")
                                         : QStringLiteral("“%1” wasn't removed.").arg(who);
    auto sent = send(app, this, std::move(call), false, failed);
    const Result<JSON> reply = co_await std::move(sent);
    // On success the reload inside send() has already ended. If that reload failed, the list still
    // holds the removed member.
    co_return bool(reply);
}

} // namespace nolvar

#include "moc_MembersModel.cpp"
