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
        // The chat's id on the service; a new chat's is made here as its first question is sent.
        std::optional<QString> id;
        QString title;
        // What the chat shows: the thread it was asked on, the question last; with its error once it failed.
        QList<Message> thread;
        std::optional<QString> live;
        bool running = true;
        bool cancelled = false;
        QPointer<EventStream> stream;
        // The conversations in its chat now (the window's, the panel's); none while the user is elsewhere.
        QList<QPointer<Conversation>> shownBy;

        bool shows(const Conversation* conversation) const;
        bool seen() const;
        // One of them is before the user: a failure there is seen where it happens.
        bool onScreen() const;
        // The session it was asked in: an earlier session's is found by nobody.
        quint64 session = 0;
        // The space shown as it failed away: a switch waits for a question until the service has it, so it
        // is the space the question was asked in.
        QString space;
    };
    // A question kept failed in its chat: the chat's key, whether the service holds that chat, the space
    // it was asked in, and the question as it was asked.
    struct Unanswered {
        QString chat;
        bool held = true;
        QString space;
        Message question;
    };

    // The signed-in session's, made on first use; it lives as long as the app model.
    static AskedQuestions& of(AppModel& app);
    // Without an app model, a failure is said nowhere but in its chat.
    explicit AskedQuestions(AppModel* app = nullptr, QObject* parent = nullptr);

    // The key of a chat: its id, else `local` when it has one, else a new chat's id made now (a UUID the
    // service takes as the chat's name with its first question).
    QString keyOf(const std::optional<QString>& id, const QString& local);
    // Whether `key` is a new chat's id that keyOf made and the service has not yet said it holds.
    bool isOwnKey(const QString& key) const { return m_keys.contains(key); }
    // The service answered in the chat: it holds it.
    void held(const QString& key) { m_keys.remove(key); }
    // The question kept for the chat with this key or id (a new chat's key once named still finds it).
    Question* find(const QString& key);
    // The id the service named a new chat's key by; the key itself when none.
    QString resolve(const QString& key) const;
    Question* running(quint64 serial);
    // Keeps a question under its chat's key, in place of what the chat held; false, keeping nothing, while
    // a question runs there: one question runs in a chat at a time, whichever window asked it.
    bool start(const QString& key, Question question);
    // The service named the new chat a running question was asked in: it is that chat from now on.
    void name(quint64 serial, const QString& id);
    // The question, taken out for its end.
    std::optional<Question> take(quint64 serial, QString* key = nullptr);
    // A question that failed stays in its chat; with nobody there to see it, a toast says so and leads back
    // to it.
    void keepFailed(const QString& key, Question question);
    // Every question of this session kept failed in its chat, not yet asked again: their words outlast the
    // app's end in their chats' boxes.
    QList<Unanswered> unanswered() const;
    // The conversation leaves the chat it showed.
    void release(const Conversation* conversation);
    // The conversation shows the chat with this key, and the question running there.
    void show(const QString& key, Conversation* conversation);
    quint64 nextSerial() { return ++m_serial; }
    // The chat is deleted: what is kept for it goes, and a question running in it ends unsaid.
    void forget(const QString& id);
    // Ends every question and forgets them all: a running one still ends in the conversation showing it.
    void endAll();

signals:
    // A question started in the chat kept under `key`: every conversation in that chat shows it.
    void started(const QString& key);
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
};

} // namespace nolvar
