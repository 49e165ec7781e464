#include "client/EventStream.h"

#include "client/RequestRecipe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace nolvar {

namespace {

// How much of a streamed body one pass of the event loop reads.
constexpr qint64 sliceBytes = 16 * 1024;

QCoro::Task<std::optional<JSON>> nextFrom(std::shared_ptr<StreamState> state) {
    for (;;) {
        if (!state->queue.empty()) {
            JSON value = std::move(state->queue.front());
            state->queue.pop_front();
            co_return value;
        }
        if (state->ended)
            co_return std::nullopt;
        co_await state->changed();
    }
}

} // namespace

void StreamState::wake() {
    if (!m_waiter || m_wakeQueued)
        return;
    m_wakeQueued = true;
    // Queued, so the reader never runs inside the network callbacks that fed the queue.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakeQueued = false;
            if (auto h = std::exchange(m_waiter, {}))
                h.resume();
        },
        Qt::QueuedConnection);
}

EventStream::EventStream(QPointer<QObject> owner, bool hasOwner)
    : m_owner(std::move(owner)), m_hasOwner(hasOwner), m_reader(recipe::eventLineBytes),
      m_maxBytes(recipe::streamBytes) {}

EventStream::~EventStream() {
    cancel();
}

QCoro::Task<std::optional<JSON>> EventStream::next() { return nextFrom(m_state); }

void EventStream::cancel() {
    if (m_reply)
        recipe::abortByUs(m_reply);
    // A reader that stopped wants nothing more, also not what had arrived before the stop.
    m_state->queue.clear();
    if (!m_state->ended)
        m_state->end();
}

void EventStream::start(recipe::Request request) {
    m_path = request.path;
    m_maxBytes = request.maxBytes;
    // Nothing heard for the request's timeout: the answer has stalled.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(request.timeoutSeconds * 1000);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_state->ended || !m_reply)
            return;
        recipe::abortByUs(m_reply);
        fail(APIError::offline());
    });
    open(std::move(request));
}

QCoro::Task<> EventStream::open(recipe::Request request) {
    QPointer<EventStream> self(this);
    if (m_hasOwner && m_owner.isNull()) {
        m_state->end();
        co_return;
    }
    std::shared_ptr<StreamState> state = m_state;
    const QByteArray body = request.body;
    std::optional<QNetworkRequest> req = co_await recipe::prepare(std::move(request));
    if (!self || state->ended)
        co_return;
    if (m_hasOwner && m_owner.isNull()) {
        m_state->end();
        co_return;
    }
    if (!req) {
        fail(APIError::message(APIError::genericSentence(), 0));
        co_return;
    }
    req->setTransferTimeout(0);
    m_reply = API::streamSession().post(*req, body);
    m_reply->setParent(this);
    m_quiet.start();
    recipe::bindToOwner(m_reply, m_owner.data());
    connect(m_reply, &QNetworkReply::readyRead, this, &EventStream::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &EventStream::onFinished);
}

void EventStream::onReadyRead() {
    if (m_state->ended)
        return;
    m_quiet.start();
    if (m_status < 0) {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_status = status.isValid() ? status.toInt() : 0;
    }
    if (m_status < 200 || m_status > 299) {
        m_received += m_reply->bytesAvailable();
        if (m_received > recipe::listBytes) {
            recipe::abortByUs(m_reply);
            fail(APIError::message(recipe::tooLargeSentence(), 0));
            return;
        }
        m_errorBody.append(m_reply->readAll());
        if (m_finished)
            finishBody();
        return;
    }
    // One slice a pass, the rest from the event loop: an answer that came faster than it is read is parsed
    // a slice at a time instead of holding the window for all of it.
    // An answer past its bound is not read on: the stream ends with a plain failure.
    if (m_received + m_reply->bytesAvailable() > m_maxBytes) {
        recipe::abortByUs(m_reply);
        fail(APIError::message(recipe::tooLargeSentence(), 0));
        return;
    }
    const QByteArray slice = m_reply->read(sliceBytes);
    m_received += slice.size();
    std::vector<JSON> events;
    m_reader.feed(slice, events);
    for (auto& e : events)
        m_state->queue.push_back(std::move(e));
    if (m_reader.overflowed()) {
        recipe::abortByUs(m_reply);
        fail(APIError::message(recipe::tooLargeSentence(), 0));
        return;
    }
    if (m_reader.done()) {
        recipe::abortByUs(m_reply);
        m_state->end();
        return;
    }
    if (!events.empty())
        m_state->wake();
    if (m_reply->bytesAvailable() > 0) {
        if (!m_passQueued) {
            m_passQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_passQueued = false;
                    onReadyRead();
                },
                Qt::QueuedConnection);
        }
    } else if (m_finished) {
        finishBody();
    }
}

void EventStream::onFinished() {
    if (m_state->ended)
        return;
    if (recipe::abortedByUs(m_reply)) {
        m_state->end();
        return;
    }
    const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid()) {
        fail(APIError::offline());
        return;
    }
    // What is still unread is read first; the last slice ends the body.
    m_finished = true;
    onReadyRead();
}

void EventStream::finishBody() {
    if (m_state->ended)
        return;
    if (m_status < 200 || m_status > 299) {
        failWithReply(m_errorBody, m_status, m_reply->url(), recipe::sentToken(m_reply->request()));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError || recipe::endedShort(*m_reply, m_received)) {
        // The connection broke in the middle of the answer.
        fail(APIError::offline());
        return;
    }
    std::vector<JSON> events;
    m_reader.finish(events);
    for (auto& e : events)
        m_state->queue.push_back(std::move(e));
    m_state->end();
}

QCoro::Task<> EventStream::failWithReply(QByteArray body, int status, QUrl url,
                                         std::optional<QString> token) {
    std::shared_ptr<StreamState> state = m_state;
    const QString path = m_path;
    Result<JSON> decoded =
        co_await API::decodeResponse(std::move(body), status, std::move(url), std::move(token));
    if (state->ended)
        co_return;
    const APIError error = decoded ? APIError::message(APIError::genericSentence(), status) : decoded.error();
    API::reportFailure(error, path);
    state->error = error;
    state->end();
}

void EventStream::fail(const APIError& error) {
    API::reportFailure(error, m_path);
    m_state->error = error;
    m_state->end();
}

} // namespace nolvar

#include "moc_EventStream.cpp"
