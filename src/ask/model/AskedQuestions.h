#pragma once

#include "client/Message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace nolvar {

class AppModel;
class Conversation;
class EventStream;

// The questions the service may not hold yet, by chat: each one running, with the thread it was asked on and
// its answer so far, and each one that failed while nobody was in its chat. A question outlives the
// conversation that asked it (another chat opened, the chat screen gone): a conversation back in its chat
// shows it again, its answer growing and Stop, and takes its end. A failure with nobody in its chat is said
// in a toast that leads back there, where the question stays with its error until the chat asks anew.
// The session's own ends every one at sign-out. Main thread only.
class AskedQuestions : public QObject {
    Q_OBJECT
public:
    struct Question {
        quint64 serial = 0;
        // The chat's id on the service; none until the service names a new chat.
        std::optional<QString> id;
        QString title;
        // What the chat shows: the thread it was asked on, the question last; with its error once it failed.
        QList<Message> thread;
        std::optional<QString> live;
        bool running = true;
        bool cancelled = false;
        QPointer<EventStream> stream;
        // The conversation in its chat now; none while the user is elsewhere.
        QPointer<Conversation> shownBy;
        // The session it was asked in: an earlier session's is found by nobody.
        quint64 session = 0;
    };

    // The signed-in session's, made on first use; it lives as long as the app model.
    static AskedQuestions& of(AppModel& app);
    // Without an app model, a failure is said nowhere but in its chat.
    explicit AskedQuestions(AppModel* app = nullptr, QObject* parent = nullptr);

    // The key of a chat: its id, else `local` when it has one, else a key of its own made now.
    QString keyOf(const std::optional<QString>& id, const QString& local);
    // Whether `key` is one of the keys of its own that keyOf made: a new chat's, never a service's id.
    bool isOwnKey(const QString& key) const { return m_keys.contains(key); }
    // The question kept for the chat with this key or id (a new chat's key once named still finds it).
    Question* find(const QString& key);
    // The id the service named a new chat's key by; the key itself when none.
    QString resolve(const QString& key) const;
    Question* running(quint64 serial);
    // Keeps a question under its chat's key, in place of what the chat held.
    void start(const QString& key, Question question);
    // The service named the new chat a running question was asked in: it is that chat from now on.
    void name(quint64 serial, const QString& id);
    // The question, taken out for its end.
    std::optional<Question> take(quint64 serial, QString* key = nullptr);
    // A question that failed stays in its chat; with nobody there, a toast says so and leads back to it.
    void keepFailed(const QString& key, Question question);
    // The conversation leaves the chat it showed.
    void release(const Conversation* conversation);
    quint64 nextSerial() { return ++m_serial; }
    // The chat is deleted: what is kept for it goes, and a question running in it ends unsaid.
    void forget(const QString& id);
    // Ends every question and forgets them all: a running one still ends in the conversation showing it.
    void endAll();

signals:
    // The service named the new chat kept under `key`: it is the chat `id` from now on.
    void named(const QString& key, const QString& id);

private:
    QPointer<AppModel> m_app;
    QHash<QString, Question> m_questions;
    // A new chat's key and the id the service named it by.
    QHash<QString, QString> m_named;
    QSet<QString> m_keys;
    quint64 m_serial = 0;
    quint64 m_session = 0;
    quint64 m_local = 0;
};

} // namespace nolvar
