#pragma once

#include "client/API.h"
#include "client/EventLineReader.h"

#include <QObject>
#include <QTimer>

#include <coroutine>

#include <deque>
#include <memory>

class QNetworkReply;

namespace nolvar {

namespace recipe {
struct Request;
}

// What a stream has delivered so far; shared with the reader that waits on it, so a reader suspended in
// next() resumes safely even when the stream itself is gone. One reader at a time.
class StreamState : public QObject {
    Q_OBJECT
public:
    std::deque<JSON> queue;
    bool ended = false;
    std::optional<APIError> error;

    void end() {
        ended = true;
        wake();
    }
    // Resumes the waiting reader from the event loop, once however often it is called before that.
    void wake();

    struct Wait {
        StreamState* state;
        bool await_ready() const noexcept { return !state->queue.empty() || state->ended; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->m_waiter = h; }
        void await_resume() const noexcept {}
    };
    Wait changed() { return Wait{this}; }

private:
    std::coroutine_handle<> m_waiter;
    bool m_wakeQueued = false;
};

// A streamed answer: the JSON payload of each "data:" line, in order, in an unbounded buffer. It ends
// normally ("[DONE]", end of body, cancellation) or with one error, after the events before it.
class EventStream : public QObject {
    Q_OBJECT
public:
    ~EventStream() override;

    // The next event, or none once the stream has ended (then see error()).
    QCoro::Task<std::optional<JSON>> next();
    // Set when the stream ended with a failure; a cancellation ends it without one.
    std::optional<APIError> error() const { return m_state->error; }
    bool ended() const { return m_state->ended && m_state->queue.empty(); }
    // The consumer stops reading: the load is aborted and no error follows.
    void cancel();

private:
    friend class API;
    EventStream(QPointer<QObject> owner, bool hasOwner);
    void start(recipe::Request request);
    QCoro::Task<> open(recipe::Request request);
    void onReadyRead();
    void onFinished();
    // The body has been read to its end: the last line and the stream's end or failure.
    void finishBody();
    QCoro::Task<> failWithReply(QByteArray body, int status, QUrl url, std::optional<QString> token);
    void fail(const APIError& error);

    std::shared_ptr<StreamState> m_state = std::make_shared<StreamState>();
    QPointer<QObject> m_owner;
    bool m_hasOwner;
    QString m_path;
    QNetworkReply* m_reply = nullptr;
    EventLineReader m_reader;
    qint64 m_maxBytes = 0;
    qint64 m_received = 0;
    int m_status = -1;         // -1 until the head arrives
    bool m_finished = false;   // the reply has finished; the body may still hold unread slices
    bool m_passQueued = false; // a pass over the unread body waits in the event loop
    QTimer m_quiet;            // restarted by every read; runs out when the answer stalls
    QByteArray m_errorBody;
};

} // namespace nolvar
