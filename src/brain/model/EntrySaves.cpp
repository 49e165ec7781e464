#include "brain/model/EntrySaves.h"

#include "brain/model/EntryRules.h"
#include "client/API.h"
#include "client/NextEmission.h"
#include "session/AppModel.h"
#include "session/Writes.h"

#include <QCoroSignal>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace nolvar {

EntrySaves::EntrySaves(AppModel& app) : QObject(&app), m_app(app) {
    connect(&app, &AppModel::phaseChanged, this, [this] {
        if (m_app.phase() != AppModel::Phase::signedIn)
            letGo();
    });
}

EntrySaves& EntrySaves::of(AppModel& app) {
    if (auto* saves = app.findChild<EntrySaves*>(QString(), Qt::FindDirectChildrenOnly))
        return *saves;
    return *new EntrySaves(app);
}

QString EntrySaves::partOf(const QString& key, const JSON& value) {
    // Each voice's name is a part of its own.
    if (key == QLatin1String("voices") && value.isObject() && !value.objectValue().empty())
        return key + QLatin1Char('\n') + value.objectValue().begin()->first;
    return key;
}

bool EntrySaves::busy() const {
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [](const Part& part) { return part.waiting; });
}

void EntrySaves::letGo() {
    // Every value waiting its turn ends with its session: woken now, it finds its session gone.
    ++m_session;
    QStringList ids;
    for (const Part& part : std::as_const(m_parts))
        ids << part.id;
    m_parts.clear();
    m_landed.clear();
    m_turns.clear();
    ids.removeDuplicates();
    for (const QString& id : std::as_const(ids))
        emit changed(id);
    emit ended();
}

void EntrySaves::apply(JSON& reply, const JSON& body) {
    if (!body.isObject() || body.objectValue().empty())
        return;
    const QString key = body.objectValue().begin()->first;
    const JSON value = body.objectValue().begin()->second;
    if (key == QLatin1String("voices")) {
        if (!value.isObject() || value.objectValue().empty())
            return;
        const QString label = value.objectValue().begin()->first;
        JSON voices(JSON::Array{});
        for (JSON voice : entry::list(reply["voices"])) {
            if (voice.isObject() && voice["label"].text() == label)
                voice.set(QStringLiteral("name"), value.objectValue().begin()->second.text().trimmed());
            voices.append(voice);
        }
        reply.set(key, voices);
        return;
    }
    JSON memory = reply["memory"];
    if (!memory.isObject())
        return;
    if (key == QLatin1String("people")) {
        // As the service splits the one text it is sent.
        static const QRegularExpression between(QStringLiteral("[,;\n]"));
        QStringList people;
        for (const QString& name : value.text().split(between, Qt::SkipEmptyParts))
            if (!name.trimmed().isEmpty())
                people << name.trimmed();
        memory.set(key, JSON::fromStrings(people));
    } else {
        memory.set(key, value.isString() ? JSON(value.stringValue().trimmed()) : value);
    }
    reply.set(QStringLiteral("memory"), memory);
}

JSON EntrySaves::shown(const QString& id, const JSON& reply, quint64 readAt) const {
    if (!reply.isObject())
        return reply;
    JSON shown = reply;
    for (const Part& part : m_parts)
        if (part.id == id && (part.waiting || part.landedAt > readAt))
            apply(shown, part.body);
    return shown;
}

QString EntrySaves::failedText(const QString& key, const JSON& value, const QString& entry) {
    QString part = key;
    part.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (key == QLatin1String("voices") && value.isObject() && !value.objectValue().empty())
        part = QStringLiteral("name of ") + value.objectValue().begin()->first;
    const QString title = entry.isEmpty() ? QStringLiteral("Untitled") : entry;
    // "The action items … weren't saved": a part that names many things takes the plural.
    const QString last = part.section(QLatin1Char(' '), -1);
    const bool many = last == QLatin1String("people") ||
                      (last.endsWith(QLatin1Char('s')) && !last.endsWith(QLatin1String("ss")));
    return QStringLiteral("The %1 of \u201C%2\u201D %3 saved.")
        .arg(part, title, many ? QStringLiteral("weren't") : QStringLiteral("wasn't"));
}

bool EntrySaves::waitsBefore(const QString& id, quint64 turn, bool onlyRewrites) const {
    const Turns turns = m_turns.value(id);
    for (auto it = turns.cbegin(); it != turns.cend() && it.key() < turn; ++it)
        if (!onlyRewrites || it.value())
            return true;
    return false;
}

void EntrySaves::endTurn(const QString& id, quint64 turn) {
    auto turns = m_turns.find(id);
    if (turns == m_turns.end())
        return;
    turns->remove(turn);
    if (turns->isEmpty())
        m_turns.erase(turns);
}

QCoro::Task<Result<JSON>> EntrySaves::rewrite(QString id,
                                              std::function<QCoro::Task<Result<JSON>>(const API&)> request,
                                              QString failed) {
    QPointer<EntrySaves> self(this);
    const quint64 turn = ++m_turn;
    m_turns[id].insert(turn, true);
    Writes& writes = m_app.writes();
    // The wait for its turn is part of the change, as a part's is.
    auto run = writes.run(
        std::move(failed),
        [](QPointer<EntrySaves> saves, QString entry, quint64 mine,
           std::function<QCoro::Task<Result<JSON>>(const API&)> call) -> QCoro::Task<Result<JSON>> {
            const quint64 session = saves->m_session;
            // Every earlier write to the entry ends first, whatever comes of it.
            while (saves && session == saves->m_session && saves->waitsBefore(entry, mine, false)) {
                NextEmission end(saves.data(), &EntrySaves::ended);
                co_await end;
            }
            if (!saves || session != saves->m_session)
                co_return Cancelled{};
            auto sent = call(saves->m_app.writes().api());
            Result<JSON> reply = co_await std::move(sent);
            co_return reply;
        }(this, id, turn, std::move(request)));
    Result<JSON> reply = co_await std::move(run);
    if (!self)
        co_return reply;
    endTurn(id, turn);
    if (reply)
        ++m_landed[id];
    emit ended();
    co_return reply;
}

QCoro::Task<bool> EntrySaves::save(QString id, QString key, JSON value, QString entry) {
    QPointer<EntrySaves> self(this);
    if (id.isEmpty() || m_app.phase() != AppModel::Phase::signedIn)
        co_return false;
    const QString name = id + QLatin1Char('\n') + partOf(key, value);
    const QString failed = failedText(key, value, entry);
    const quint64 turn = ++m_turn;
    m_turns[id].insert(turn, false);
    JSON body(JSON::Object{});
    body.set(key, value);
    Part& part = m_parts[name];
    part.id = id;
    part.body = body;
    part.waiting = true;
    const quint64 mine = ++part.made;
    emit changed(id);
    // The wait for its turn is part of the change: a sign-out that waits for the session's changes waits for
    // this one too, not only for the one ahead of it.
    auto sending = send(name, mine, turn);
    auto run = m_app.writes().run(failed, std::move(sending));
    const Result<JSON> reply = co_await std::move(run);
    if (!self)
        co_return reply.ok();
    endTurn(id, turn);
    // A newer value of the part went in its place, or the session ended first: nothing of it was sent.
    if (reply.cancelled()) {
        emit ended();
        co_return false;
    }
    if (reply)
        ++m_landed[id];
    auto found = m_parts.find(name);
    if (found != m_parts.end()) {
        found->sending = false;
        if (found->made == mine && reply) {
            found->waiting = false;
            found->landedAt = m_landed.value(id);
        } else if (found->made == mine) {
            // Refused: the entry shows what the service holds.
            m_parts.erase(found);
        }
    }
    emit changed(id);
    if (reply)
        emit landedFor(id);
    emit ended();
    co_return reply.ok();
}

QCoro::Task<Result<JSON>> EntrySaves::send(QString name, quint64 made, quint64 turn) {
    QPointer<EntrySaves> self(this);
    const quint64 session = m_session;
    const QString id = name.section(QLatin1Char('\n'), 0, 0);
    // One at a time for each part, after every rewrite of the entry taken before it: what was made later
    // is sent later.
    while (self && session == m_session && (m_parts.value(name).sending || waitsBefore(id, turn, true))) {
        NextEmission end(this, &EntrySaves::ended);
        co_await end;
    }
    if (!self || session != m_session)
        co_return Cancelled{};
    auto found = m_parts.find(name);
    // A newer value of the part goes in its place; after sign-out nothing goes.
    if (found == m_parts.end() || found->made != made)
        co_return Cancelled{};
    found->sending = true;
    auto call =
        m_app.writes().api().patch(QStringLiteral("/api/brain/") + API::segment(found->id), found->body);
    Result<JSON> reply = co_await std::move(call);
    co_return reply;
}

} // namespace nolvar

#include "moc_EntrySaves.cpp"
