#pragma once

#include "calendar/EventDraft.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace nolvar {

class AppModel;

// What a save or a removal calls when it ends. The tasks are not tied to the editor: a reply that comes
// after the dialog closed still reloads the list and shows its toast, so the actions hold only weak
// references to what they touch.
struct EventCallbacks {
    QPointer<AppModel> app;
    // The service's events changed: the screen loads them again.
    std::function<void()> saved;
    // The editor's dialog closes.
    std::function<void()> close;
};

// The event editor's requests.
namespace EventActions {

// POST a new event, or PATCH an existing one (only its calendar, or nothing, when it is locked). On success
// `saved` then `close`; a failure shows its toast and leaves the editor open. True when it saved.
QCoro::Task<bool> save(EventCallbacks callbacks, JSON event, EventDraft draft);
// DELETE the event; on success `saved`, `close`, and "Removed <title>" with an Undo when the service gave
// an undo id.
QCoro::Task<bool> remove(EventCallbacks callbacks, JSON event);
// POST /api/undo/<id>, then `saved` whatever the outcome; a failure shows nothing.
QCoro::Task<> undo(std::function<void()> saved, QString undoId);

} // namespace EventActions

} // namespace nolvar
