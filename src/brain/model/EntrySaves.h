#pragma once

#include "client/API.h"
#include "client/APIError.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>

#include <QObject>
#include <QString>
#include <functional>

namespace nolvar {

class AppModel;

// The one road of every correction to a part of a Brain entry (its title, summary, analysis, points, a
// voice's name...): one PATCH /api/brain/<id> {key: value} at a time for each part, in the order they were
// made; a value handed in while an earlier one of the same part is under way waits for it, and only the
// newest of those waiting is sent. Until the service's entry is read again after it landed, the newest
// value stays here, and every reply of the entry shows it in place of what that reply held for the part:
// an edit opens on it, and no older text is sent over it. A refused value is let go, so the entry shows
// what the service holds. A write that rewrites parts on the service's side (a word replaced, the summary
// made again) takes its turn on the same road: it waits until every earlier write to the entry has ended,
// and every later one waits for it, so no value typed before it is sent over what it wrote. A failure's
// toast names the part and the entry. One per app model, living as long as it: a save outlives the page
// that made it.
// Signing out lets go of all. Main thread only.
class EntrySaves : public QObject {
    Q_OBJECT
public:
    // The app model's, made on first use.
    static EntrySaves& of(AppModel& app);

    // Saves `value` under `key` of the entry `id`; a voice's name is {"voices": {label: name}} and is a part
    // of its own; `entry` is its title as shown, for a failure's toast. True once this value has landed;
    // false when it was refused, when a newer value of the part took its place before it was sent, or when
    // the session ended first.
    QCoro::Task<bool> save(QString id, QString key, JSON value, QString entry);
    // Sends `request`, which rewrites parts of the entry `id`, in its turn among the entry's writes; a
    // failure's toast begins with `failed`.
    QCoro::Task<Result<JSON>>
    rewrite(QString id, std::function<QCoro::Task<Result<JSON>>(const API&)> request, QString failed);

    // Which saves of entry `id` have landed: a read of the entry begun at this count holds each of them.
    quint64 landed(const QString& id) const { return m_landed.value(id); }
    // `reply` (the entry as GET /api/brain/<id> gives it) with every value of this entry under way or
    // waiting, and every one that landed after a read that began at `readAt`, in place.
    JSON shown(const QString& id, const JSON& reply, quint64 readAt) const;
    // Whether a save is under way or waiting.
    bool busy() const;

signals:
    // What the entry `id` shows changed: a value was handed in, or one was let go.
    void changed(const QString& id);
    // A save of the entry `id` landed: its pages read it again.
    void landedFor(const QString& id);
    // A save ended, whatever came of it.
    void ended();

private:
    struct Part {
        QString id;
        JSON body; // the newest value handed in: {key: value}
        quint64 made = 0;
        bool waiting = false; // the newest value has not landed yet
        bool sending = false;
        quint64 landedAt = 0; // the entry's landed count when the newest value landed
    };
    // An entry's writes not yet ended, by their turn, each marked when it rewrites the entry.
    using Turns = QMap<quint64, bool>;

    explicit EntrySaves(AppModel& app);
    static QString partOf(const QString& key, const JSON& value);
    static void apply(JSON& reply, const JSON& body);
    void letGo();
    // The part's turn, then its PATCH; cancelled when a newer value took its place or the session ended.
    QCoro::Task<Result<JSON>> send(QString name, quint64 made, quint64 turn);
    // Whether a write to the entry `id` taken before `turn` has not ended: any, or only one that rewrites.
    bool waitsBefore(const QString& id, quint64 turn, bool onlyRewrites) const;
    // The write of turn `turn` to the entry `id` ended, however.
    void endTurn(const QString& id, quint64 turn);
    // "The summary of “Launch plan” wasn't saved."
    static QString failedText(const QString& key, const JSON& value, const QString& entry);

    AppModel& m_app;
    QHash<QString, Part> m_parts; // by entry id and part
    QHash<QString, quint64> m_landed;
    QHash<QString, Turns> m_turns;
    quint64 m_turn = 0;
    // Bumped as the session ends, so that nothing of it is sent in the next.
    quint64 m_session = 0;
};

} // namespace nolvar
