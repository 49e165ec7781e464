#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace nolvar {

// The Brain entries an ask box offers as a question's subject: the latest `limit` entries for blank words,
// else those the words find (as many as the service sends), asked once typing has paused for `debounceMs`. A
// newer search or stop() drops an older one; a failed read lists none. The read ends with this model.
class EntrySearch : public QObject {
    Q_OBJECT
public:
    EntrySearch(int limit, int debounceMs, QObject* parent = nullptr);

    const JSONArray& entries() const { return m_entries; }
    // A search has answered (or failed) since the model was made.
    bool isLoaded() const { return m_loaded; }

    void search(const QString& words);
    // Drops the search under way and lists none.
    void stop();

signals:
    // A search answered.
    void entriesChanged();

private:
    QCoro::Task<> run(QString words, quint64 generation);

    int m_limit;
    int m_debounceMs;
    JSONArray m_entries;
    bool m_loaded = false;
    quint64 m_generation = 0;
};

// The names of the user's projects the entry composer suggests (GET /api/brain/projects); none when the read
// fails. The read ends with this model.
class ProjectNames : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList& names() const { return m_names; }
    void load();

signals:
    void namesChanged();

private:
    QStringList m_names;
};

// The plan's usage limits (GET /api/limits). A newer load or stop() drops an older reply; a failed read keeps
// what came before. The read ends with this model.
class UsageLimits : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void load();
    void stop() { ++m_generation; }

signals:
    // The service answered: the whole reply, rows and all.
    void loaded(const JSON& limits);

private:
    quint64 m_generation = 0;
};

} // namespace nolvar
