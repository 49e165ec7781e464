/*
 * Sends the event editor's saves and removals through the app's writes and tells the editor how
 * they ended by way of callbacks. save awaits a single request and then calls back itself. remove
 * hands over a change that bundles the request, the toast texts and a reload function, and the
 * callbacks run from that function. Arguments are taken by value because the coroutines can
 * outlive their caller.
 */
#include "calendar/model/EventActions.h"

#include "calendar/model/EventReading.h"
#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "session/Writes.h"

#include <memory>

namespace nolvar::EventActions {

namespace {

QString eventPath(const JSON& event) {
    return QStringLiteral("/api/events/") + API::segment(readText(event["id"]));
}

// A save's request: POST a new event, else PATCH the event (only its calendar when it is locked).
QCoro::Task<Result<JSON>> saveRequest(const API& api, const JSON& event, const EventDraft& draft) {
    if (isNewEvent(event))
        return api.post(QStringLiteral("/api/events"), draft.addBody());
    if (EventDraft::isLocked(event))
        return api.patch(eventPath(event), draft.lockedBody(event));
    return api.patch(eventPath(event), draft.changeBody(event));
}

// Calling an empty std::function throws, so a callback that was left unset is skipped.
void call(const std::function<void()>& action) {
    if (action)
        action();
}

} // namespace

QCoro::Task<bool> save(EventCallbacks callbacks, JSON event, EventDraft draft) {
    if (!callbacks.app)
        co_return false;
    Writes& writes = callbacks.app->writes();
    auto request = saveRequest(writes.api(), event, draft);
    // The title sent names the event not saved.
    auto running = writes.run(QString(), std::move(request));
    const Result<JSON> reply = co_await std::move(running);
    if (!reply)
        co_return false;
    // Comes before `saved`, so the stored event is in place before the reload that `saved` asks
    // for.
    if (callbacks.stored)
        callbacks.stored((*reply)["event"]);
    call(callbacks.saved);
    call(callbacks.close);
    co_return true;
}

QCoro::Task<bool> remove(EventCallbacks callbacks, JSON event) {
    // A new event has nothing on the service to delete.
    if (isNewEvent(event) || !callbacks.app)
        co_return false;
    // The first reload is the removal's own, which also closes the editor; Undo's reload only reloads.
    auto closed = std::make_shared<bool>(false);
    Writes::Change change;
    const QString path = eventPath(event);
    change.request = [path](const API& api) { return api.del(path); };
    change.done = QStringLiteral("Removed ") + readText(event["title"]);
    const QString title = readText(event["title"]);
    change.failed = title.isEmpty() ? QStringLiteral("The event wasn't removed.")
                                    : QStringLiteral("“%1” wasn't removed.").arg(title);
    // `closed` is shared, so copies of this function see the same flag: the first call turns it
    // true and closes, later ones find it set.
    change.reload = [saved = callbacks.saved, close = callbacks.close, closed] {
        call(saved);
        if (!*closed) {
            *closed = true;
            call(close);
        }
        // `saved` gives nothing to wait on, so the task returned is already finished.
        return []() -> QCoro::Task<> { co_return; }();
    };
    const Result<JSON> reply = co_await callbacks.app->writes().change(std::move(change));
    co_return bool(reply);
}

} // namespace nolvar::EventActions
