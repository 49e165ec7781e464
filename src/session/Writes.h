#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace nolvar {

class Toasts;

// The owner of the user's changes. A change (PATCH, PUT, POST, DELETE) made through `api()` finishes even
// when the page, dialog or tab that asked for it is gone, and its failure reaches the user as a danger toast
// wherever they are. Signing out cancels what is still running. Reads stay with their views: they go through
// an API owned by the model that shows them. One per app model, on the main thread.
class Writes : public QObject {
    Q_OBJECT
public:
    explicit Writes(Toasts& toasts, QObject* parent = nullptr);

    // Calls made through this value live as long as the signed-in session.
    API api() const { return API(m_scope); }
    // Ends every running change with a cancellation (sign-out).
    void cancel();

    // Awaits a change and shows its failure as a danger toast (nothing for a cancellation).
    QCoro::Task<Result<JSON>> run(QCoro::Task<Result<JSON>> change);

    // The undo identifier a change's reply offers; empty when none.
    static QString undoIdOf(const JSON& reply);

    // One change the user can take back. The request goes through `api()`; a success runs `reload` (when
    // given) and then presents `done` with "Undo" when the reply offers an undo; "Undo" posts
    // /api/undo/<id> and runs `reload` again, whatever came of it (a failed undo shows nothing). A failed
    // change shows its sentence as a danger toast and reloads nothing. `reload` is called on the main thread;
    // it checks itself whether what it reloads is still there.
    struct Change {
        std::function<QCoro::Task<Result<JSON>>(const API&)> request;
        QString done;
        std::function<QCoro::Task<>()> reload;
        // The done text may depend on the reply (a receipt the service words).
        std::function<QString(const JSON&)> doneFrom;
    };
    QCoro::Task<Result<JSON>> change(Change change);
    // POST /api/undo/<id> under the session, then `reload`; nothing is sent for an empty id.
    QCoro::Task<> undo(QString undoId, std::function<QCoro::Task<>()> reload);

private:
    Toasts& m_toasts;
    CallScope* m_scope;
};

} // namespace nolvar
