#pragma once

#include "service/standin/StandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nolvar::test {

// Tasks and people kept by the stand-in service, with "Undo" of ticks, deletions and removals, as the real
// service keeps them. Safe from the service's threads.
class FakeDirectory {
public:
    // The handlers are registered from the constructor's body, when the lists, the mutex and the
    // counters they use already exist.
    explicit FakeDirectory(standin::StandIn& service) : m_service(service) { install(service); }
    // A change may still be on its way when a test ends (changes outlive their views): the service stops
    // before the handlers that point here go.
    ~FakeDirectory() { m_service.stop(); }
    // The handlers hold this object's address, so a copy would have no routes of its own, and its
    // destructor would stop the service under the first one.
    FakeDirectory(const FakeDirectory&) = delete;
    FakeDirectory& operator=(const FakeDirectory&) = delete;

    void addTask(QJsonObject task) {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void addPerson(QJsonObject person) {
        std::lock_guard lock(m_mutex);
        m_people.push_back(std::move(person));
    }
    // Returns a copy taken under the lock, so a test can walk it while handlers go on changing the
    // list.
    std::vector<QJsonObject> tasks() const {
        std::lock_guard lock(m_mutex);
        return m_tasks;
    }
    std::vector<QJsonObject> people() const {
        std::lock_guard lock(m_mutex);
        return m_people;
    }

    // Waits before answering GET /api/tasks?done=1 and GET /api/people.
    std::atomic<int> doneListDelayMs{0};
    std::atomic<int> peopleDelayMs{0};
    // The status of the next GET /api/people (0: answer normally).
    std::atomic<int> peopleFailure{0};
    // When false, ticks, deletions and removals still happen, but the reply holds only "ok" and no
    // undo step is stored.
    std::atomic<bool> sendUndoIds{true};

private:
    static standin::Reply json(const QJsonObject& object, int status = 200) {
        return standin::Reply::json(status,
                                    QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
    }
    // A body that is not a JSON object parses to an empty one, so a handler then sees no fields
    // instead of failing.
    static QJsonObject body(const standin::Recorded& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    }
    // Call with m_mutex held: it changes the counter and the undo map. The row must be the copy
    // from before the change, since that is what undo writes back. The first step is "u1", the
    // next "u2".
    QJsonObject undoReply(const std::string& kind, const QJsonObject& before) {
        QJsonObject reply{{"ok", true}};
        if (sendUndoIds) {
            const std::string id = "u" + std::to_string(++m_undoCounter);
            m_undo[id] = {kind, before};
            reply.insert("undo_id", QString::fromStdString(id));
        }
        return reply;
    }
    // Any kind other than "task" means people. The reference is to the live list, so use it only
    // under the lock.
    std::vector<QJsonObject>& list(const std::string& kind) { return kind == "task" ? m_tasks : m_people; }
    // Gives end() when no row has the id. The iterator holds only while the lock is held and the
    // list is not added to or erased from.
    static std::vector<QJsonObject>::iterator find(std::vector<QJsonObject>& rows, const std::string& id) {
        return std::find_if(rows.begin(), rows.end(), [&](const QJsonObject& row) {
            return row.value("id").toString().toStdString() == id;
        });
    }

    void install(standin::StandIn& service) {
        service.on("GET", "/api/tasks", [this](const standin::Recorded& request) {
            // Only the exact query "done=1" asks for the done list; any other query gets the open
            // tasks.
            const bool done = request.query == "done=1";
            if (done && doneListDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(doneListDelayMs.load()));
            // The lock is taken after the wait, so other requests are answered meanwhile and this
            // reply shows their changes.
            std::lock_guard lock(m_mutex);
            QJsonArray rows;
            // A missing or empty done_at means open. For an open task isEmpty() is true, which
            // differs from done == false, so it is listed; with done == true the two are equal and
            // it is left out.
            for (const QJsonObject& task : m_tasks)
                if (task.value("done_at").toString().isEmpty() != done)
                    rows.append(task);
            return json({{"tasks", rows}});
        });
        service.on("POST", "/api/tasks", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            QJsonObject task = body(request);
            // The counter is shared with people: a task added first is "new-task-1" and a person
            // added next is "new-person-2". An id in the body is overwritten.
            task.insert("id", QString("new-task-%1").arg(++m_created));
            task.remove("space");
            m_tasks.push_back(task);
            return json({{"id", task.value("id")}});
        });
        service.on("PATCH", "/api/tasks/:id", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            auto at = find(m_tasks, request.params.at("id"));
            if (at == m_tasks.end())
                return json({{"error", "Not found"}}, 404);
            const QJsonObject before = *at;
            const QJsonObject change = body(request);
            // A change with "done" is a tick or its reverse: any other fields in it are left
            // unread, and the reply can carry an undo id. Putting a task back writes an empty
            // done_at, which the list above counts as open.
            if (change.contains("done")) {
                at->insert("done_at", change.value("done").toBool() ? "2026-03-03T10:00:00Z" : "");
                return json(undoReply("task", before));
            }
            // A plain edit merges field by field: keys the body leaves out keep their value.
            for (auto it = change.begin(); it != change.end(); ++it)
                at->insert(it.key(), it.value());
            return json({{"id", at->value("id")}});
        });
        service.on("DELETE", "/api/tasks/:id", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            auto at = find(m_tasks, request.params.at("id"));
            if (at == m_tasks.end())
                return json({{"error", "Not found"}}, 404);
            // Copied before the erase, which ends the iterator's use.
            const QJsonObject before = *at;
            m_tasks.erase(at);
            return json(undoReply("task", before));
        });
        service.on("GET", "/api/people", [this](const standin::Recorded&) {
            if (peopleDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(peopleDelayMs.load()));
            // Reading and clearing in one step makes exactly one request fail, even when two
            // arrive together. The wait above comes first, so a failure can be made late too.
            if (const int status = peopleFailure.exchange(0))
                return json({{"error", "The people could not be read."}}, status);
            std::lock_guard lock(m_mutex);
            QJsonArray rows;
            for (const QJsonObject& person : m_people)
                rows.append(person);
            return json({{"people", rows}});
        });
        service.on("POST", "/api/people", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            QJsonObject person = body(request);
            // A name that differs only in case counts as the same person: the reply gives the kept
            // row's id with "already", and nothing is added or changed.
            for (const QJsonObject& other : m_people)
                if (other.value("name").toString().compare(person.value("name").toString(),
                                                           Qt::CaseInsensitive) == 0)
                    return json({{"id", other.value("id")}, {"already", true}});
            person.insert("id", QString("new-person-%1").arg(++m_created));
            person.remove("space");
            m_people.push_back(person);
            return json({{"id", person.value("id")}});
        });
        service.on("PATCH", "/api/people/:id", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            auto at = find(m_people, request.params.at("id"));
            if (at == m_people.end())
                return json({{"error", "Not found"}}, 404);
            const QJsonObject change = body(request);
            for (auto it = change.begin(); it != change.end(); ++it)
                at->insert(it.key(), it.value());
            return json({{"id", at->value("id")}});
        });
        service.on("DELETE", "/api/people/:id", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            auto at = find(m_people, request.params.at("id"));
            if (at == m_people.end())
                return json({{"error", "Not found"}}, 404);
            const QJsonObject before = *at;
            m_people.erase(at);
            return json(undoReply("person", before));
        });
        // Each step works once: a second request with the same id gets 404. After a tick the row
        // is still there and is overwritten whole by its earlier copy; after a deletion it is gone
        // and goes back at the end of the list, not at its old place.
        service.on("POST", "/api/undo/:id", [this](const standin::Recorded& request) {
            std::lock_guard lock(m_mutex);
            auto step = m_undo.find(request.params.at("id"));
            if (step == m_undo.end())
                return json({{"error", "There is nothing to undo."}}, 404);
            auto& rows = list(step->second.first);
            const QJsonObject before = step->second.second;
            auto at = find(rows, before.value("id").toString().toStdString());
            if (at != rows.end())
                *at = before;
            else
                rows.push_back(before);
            m_undo.erase(step);
            return json({{"ok", true}});
        });
    }

    standin::StandIn& m_service;
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_mutex;
    std::vector<QJsonObject> m_tasks;
    std::vector<QJsonObject> m_people;
    // From undo id to the kind of row ("task" or "person") and the row as it was before the
    // change.
    std::map<std::string, std::pair<std::string, QJsonObject>> m_undo;
    int m_undoCounter = 0;
    int m_created = 0;
};

} // namespace nolvar::test
