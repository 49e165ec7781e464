#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

namespace nolvar {

class Toasts;

// The owner of the user's changes. A change (PATCH, PUT, POST, DELETE) made through `api()` finishes even
// when the page, dialog or tab that asked for it is gone, and its failure reaches the user as a danger toast
// wherever they are. Every change made through `api()` is under way from its call until it ends, whether or
// not `run` awaits it, so that every way out waits for it; `cancel` ends what is still running. Reads stay
// with their views: they go through an API owned by the model that shows them. One per app model, on the
// main thread.
class Writes : public QObject {
    Q_OBJECT
public:
    explicit Writes(Toasts& toasts, QObject* parent = nullptr);

    // Calls made through this value live as long as the signed-in session.
    API api() const { return API(m_scope); }
    // Ends every running change with a cancellation (sign-out).
    void cancel();

    // What a change reloads after it lands. It checks itself that what it reloads is still there; reloadOf
    // makes one that does.
    using Reload = std::function<QCoro::Task<>()>;

    // Awaits a change and shows its failure as a danger toast (nothing for a cancellation), led by `failed`,
    // what was not done ("The summary of “Plan” wasn't saved."): the reason alone leaves the person guessing
    // which of their changes it was, so no change runs without it. Empty only where the change's body names
    // its thing (a title or name sent), which then leads ("“Buy milk” wasn't added."). A change begun while
    // a field hands its text over (TypedBack) offers "Edit again" in that toast, back to the text.
    QCoro::Task<Result<JSON>> run(QString failed, QCoro::Task<Result<JSON>> change);
    // The same, and then awaits `reload` before handing back the reply: after a success, and after a
    // failure on the way or on the service's side, which may have been stored all the same (its reply
    // lost); not after a refusal or a cancellation.
    QCoro::Task<Result<JSON>> run(QString failed, QCoro::Task<Result<JSON>> change, Reload reload);
    // A reload that calls `load` on `model` only while the model is still there, and awaits what it
    // returns when that is a task (a plain call is left to run on its own).
    template <typename Model, typename Load> static Reload reloadOf(QPointer<Model> model, Load load);

    // The undo identifier a change's reply offers; empty when none.
    static QString undoIdOf(const JSON& reply);

    // One change the user can take back. The request goes through `api()`; a success runs `reload` (when
    // given) and then presents `done` with "Undo" when the reply offers an undo; "Undo" posts
    // /api/undo/<id> and runs `reload` again, whatever came of it (a failed undo shows nothing). A failed
    // change shows `failed` and why as a danger toast, as `run` does; it runs `reload` when it failed on the
    // way or on the service's side, as its reply may have been lost after the change was stored. `reload` is
    // called on the main thread; it checks itself whether what it reloads is still there.
    struct Change {
        std::function<QCoro::Task<Result<JSON>>(const API&)> request;
        // What was not done, when the change fails ("“Plan” wasn't deleted.").
        QString failed;
        QString done;
        Reload reload;
        // The done text may depend on the reply (a receipt the service words).
        std::function<QString(const JSON&)> doneFrom;
    };
    QCoro::Task<Result<JSON>> change(Change change);
    // POST /api/undo/<id> under the session, then `reload`; nothing is sent for an empty id.
    QCoro::Task<> undo(QString undoId, Reload reload);

    // A request that is no change of its own but must reach the service before a way out goes on (a new
    // chat's question, until the service has made its chat): under way from `hold` until `release`.
    quint64 hold();
    void release(quint64 held);

    // Held from its making to its end, the press being handled as it is made (if any) stays held: what
    // follows a change (its reload, its toast) is part of the press, and a second press cannot start the
    // change again before the screen shows the first.
    class PressHeld {
    public:
        PressHeld() : m_end(CallScope::holdPress().end) {}
        ~PressHeld() {
            if (m_end)
                m_end();
        }
        PressHeld(const PressHeld&) = delete;
        PressHeld& operator=(const PressHeld&) = delete;

    private:
        std::function<void()> m_end;
    };

    // Whether a change is under way: a request of `api()` that is not a read, or a run (which may wait its
    // turn before it sends).
    bool busy() const { return !m_running.isEmpty() || m_scope->changesUnderWay() > 0; }
    // Waits until no change is under way, those begun meanwhile included, however each ended; `boundMs` at
    // most when it is not negative. False when the bound passed first.
    QCoro::Task<bool> settled(int boundMs = -1);
    // What the changes under way are, each as its failure would name it ("the title of “Plan”"), for those
    // run with a name; a way out that gives them up says what is lost.
    QStringList namesUnderWay() const;
    // Whether a change is under way that no name says.
    bool unnamedUnderWay() const;
    // How many changes failed so far (a cancellation is no failure): a way out that waits tells from it
    // whether what it waited for failed meanwhile.
    quint64 failures() const { return m_failures; }

signals:
    // A change has ended.
    void changeEnded();

private:
    static QCoro::Task<> nothing();
    // Whether a failed change may be stored all the same: its connection failed, or the service did.
    static bool mayBeStored(const Result<JSON>& failed);

    Toasts& m_toasts;
    CallScope* m_scope;
    quint64 m_begun = 0;
    // The changes under way, by the count at which each began, with the sentence that says one failed
    // (empty when it has none).
    QHash<quint64, QString> m_running;
    quint64 m_failures = 0;
};

template <typename Model, typename Load> Writes::Reload Writes::reloadOf(QPointer<Model> model, Load load) {
    return [model, load]() -> QCoro::Task<> {
        if (!model)
            return nothing();
        if constexpr (std::is_void_v<std::invoke_result_t<Load&, Model&>>) {
            std::invoke(load, *model);
            return nothing();
        } else {
            return std::invoke(load, *model);
        }
    };
}

} // namespace nolvar
