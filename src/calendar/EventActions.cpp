/*
 * Sends the editor's changes to the service as coroutines and reports the outcome through
 * callbacks and toasts. A save or removal that fails shows an error and runs no callback; one that
 * succeeds reloads first and then closes. Arguments are taken by value because the caller may be
 * gone when a reply resumes the coroutine.
 */
#include "calendar/EventActions.h"

#include "calendar/EventReading.h"
#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

namespace nolvar::EventActions {

namespace {

QString eventPath(const JSON& event) {
    return QStringLiteral("/api/events/") + API::segment(readText(event["id"]));
}

// Callers leave out callbacks they do not need, and calling an empty std::function would throw.
void call(const std::function<void()>& action) {
    if (action)
        action();
}

} // namespace

QCoro::Task<bool> save(EventCallbacks callbacks, JSON event, EventDraft draft) {
    // Only a starting value: each branch below replaces it.
    Result<JSON> reply = APIError::offline();
    // Tested first because a new event has no id to build a path from.
    if (isNewEvent(event))
        reply = co_await API().post(QStringLiteral("/api/events"), draft.addBody());
    else if (EventDraft::isLocked(event))
        reply = co_await API().patch(eventPath(event), draft.lockedBody(event));
    else
        reply = co_await API().patch(eventPath(event), draft.changeBody(event));
    if (!reply) {
        if (callbacks.app)
            callbacks.app->toasts().showError(reply.failure());
        co_return false;
    }
    call(callbacks.saved);
    call(callbacks.close);
    co_return true;
}

QCoro::Task<bool> remove(EventCallbacks callbacks, JSON event) {
    if (isNewEvent(event))
        co_return false;
    const Result<JSON> reply = co_await API().del(eventPath(event));
    if (!reply) {
        if (callbacks.app)
            callbacks.app->toasts().showError(reply.failure());
        co_return false;
    }
    call(callbacks.saved);
    call(callbacks.close);
    // A reply that is no object gives an empty id, and so a toast without Undo.
    const QString undoId = reply->isObject() ? readText((*reply)["undo_id"]) : QString();
    // Checked after the wait, since the weak pointer may have cleared meanwhile; the removal still
    // counts as done.
    if (!callbacks.app)
        co_return true;
    Toasts::Toast toast;
    toast.text = QStringLiteral("Removed ") + readText(event["title"]);
    if (!undoId.isEmpty()) {
        toast.action = QStringLiteral("Undo");
        // Captures copies, because the toast can be clicked long after this coroutine has ended.
        toast.run = [saved = callbacks.saved, undoId] { undo(saved, undoId); };
    }
    callbacks.app->toasts().present(toast);
    co_return true;
}

QCoro::Task<> undo(std::function<void()> saved, QString undoId) {
    if (undoId.isEmpty())
        co_return;
    // The result is dropped on purpose: the reload that follows shows whichever state the service
    // holds.
    co_await API().post(QStringLiteral("/api/undo/") + API::segment(undoId), JSON(JSON::Object{}));
    call(saved);
}

} // namespace nolvar::EventActions
