#include "brain/model/EntrySaves.h"

#include "brain/model/EntryRules.h"
#include "client/API.h"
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
    QStringList ids;
    for (const Part& part : std::as_const(m_parts))
        ids << part.id;
    m_parts.clear();
    m_landed.clear();
    ids.removeDuplicates();
    for (const QString& id : std::as_const(ids))
        emit changed(id);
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

QCoro::Task<bool> EntrySaves::save(QString id, QString key, JSON value) {
    QPointer<EntrySaves> self(this);
    if (id.isEmpty() || m_app.phase() != AppModel::Phase::signedIn)
        co_return false;
    const QString name = id + QLatin1Char('\n') + partOf(key, value);
    JSON body(JSON::Object{});
    body.set(key, value);
    Part& part = m_parts[name];
    part.id = id;
    part.body = body;
    part.waiting = true;
    const quint64 mine = ++part.made;
    emit changed(id);
    // One at a time for each part: what was made later is sent later.
    while (m_parts.value(name).sending) {
        auto end = qCoro(this, &EntrySaves::ended);
        co_await std::move(end);
        if (!self)
            co_return false;
    }
    auto found = m_parts.find(name);
    // A newer value of the part goes in its place; after sign-out nothing goes.
    if (found == m_parts.end() || found->made != mine)
        co_return false;
    found->sending = true;
    Writes& writes = m_app.writes();
    auto call = writes.api().patch(QStringLiteral("/api/brain/") + API::segment(id), body);
    auto run = writes.run(std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (!self)
        co_return reply.ok();
    if (reply)
        ++m_landed[id];
    found = m_parts.find(name);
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

QCoro::Task<> EntrySaves::settled() {
    QPointer<EntrySaves> self(this);
    while (self && busy()) {
        auto end = qCoro(this, &EntrySaves::ended);
        co_await std::move(end);
    }
}

} // namespace nolvar
