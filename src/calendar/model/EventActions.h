#pragma once

#include "calendar/model/EventDraft.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace nolvar {

class AppModel;

// What a save or a removal calls when it ends. The requests run under the app's writes, not under the
// editor: a reply that comes after the dialog closed still reloads the list and shows its toast, so the
// actions hold only weak references to what they touch. Without an app model nothing is sent.
struct EventCallbacks {
    QPointer<AppModel> app;
    // The service's events changed: the screen loads them again.
    std::function<void()> saved;
    // The service's reply to a save: the event as it now holds it, drawn at once whatever the load after it
    // brings (a refused load would leave the old one drawn).
    std::function<void(const JSON&)> stored;
    // The editor's dialog closes.
    std::function<void()> close;
};

// The event editor's requests, through `AppModel::writes()`.
namespace EventActions {

// POST a new event, or PATCH an existing one (only its calendar, or nothing, when it is locked). On success
// `saved` then `close`; a failure shows its toast and leaves the editor open. True when it saved.
QCoro::Task<bool> save(EventCallbacks callbacks, JSON event, EventDraft draft);
// DELETE the event; on success `saved`, `close`, and "Removed <title>" with an Undo when the service gave
// an undo id. Undo posts /api/undo/<id>, then `saved` whatever the outcome; a failed undo shows nothing.
QCoro::Task<bool> remove(EventCallbacks callbacks, JSON event);

} // namespace EventActions

} // namespace nolvar
