#include "session/Writes.h"

#include "client/NextEmission.h"
#include "client/Reading.h"
#include "client/TypedBack.h"
#include "session/Toasts.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace nolvar {

Writes::Writes(Toasts& toasts, QObject* parent)
    : QObject(parent), m_toasts(toasts), m_scope(new CallScope(this)) {
    // A request of `api()` that ended is a change that ended, whether or not `run` awaited it.
    connect(m_scope, &CallScope::changeEnded, this, &Writes::changeEnded);
}

void Writes::cancel() {
    m_scope->cancel();
}

QString Writes::undoIdOf(const JSON& reply) {
    return reply.isObject() ? readText(reply["undo_id"]) : QString();
}

QCoro::Task<Result<JSON>> Writes::run(QString failed, QCoro::Task<Result<JSON>> change) {
    QPointer<Writes> self(this);
    // Begun as a field handed its text over, the change is the only place left that knows the text.
    const TypedBack::Back typed = TypedBack::current();
    const quint64 count = ++m_begun;
    m_running.insert(count, failed);
    Result<JSON> reply = co_await std::move(change);
    if (!self)
        co_return reply;
    m_running.remove(count);
    if (!reply && !reply.cancelled())
        ++m_failures;
    emit changeEnded();
    if (reply || reply.cancelled())
        co_return reply;
    Toasts::Toast toast;
    toast.danger = true;
    // Named by its caller, else by what the change carried; a sign-out says itself what happened.
    const APIError& error = reply.failure().error();
    toast.text = failed.isEmpty() || error.kind() == APIError::Case::signedOut
                     ? error.namedDescription()
                     : failed + QLatin1Char(' ') + error.description();
    // A refused save of typed text offers the text back where it was typed, whichever field it was.
    if (std::function<void()> back = typed ? typed() : std::function<void()>()) {
        toast.action = QStringLiteral("Edit again");
        toast.run = std::move(back);
    }
    m_toasts.present(toast);
    co_return reply;
}

quint64 Writes::hold() {
    const quint64 count = ++m_begun;
    m_running.insert(count, QString());
    return count;
}

void Writes::release(quint64 held) {
    if (m_running.remove(held))
        emit changeEnded();
}

QCoro::Task<bool> Writes::settled(int boundMs) {
    QPointer<Writes> self(this);
    QElapsedTimer clock;
    clock.start();
    while (self && busy()) {
        std::chrono::milliseconds left(-1);
        if (boundMs >= 0) {
            left = std::chrono::milliseconds(boundMs - clock.elapsed());
            if (left.count() <= 0)
                co_return false;
        }
        NextEmission ended(this, &Writes::changeEnded, left);
        const bool landed = co_await ended;
        if (!landed)
            co_return false;
    }
    co_return true;
}

namespace {

// The length of the end of a failure's sentence that names its change ("… wasn't saved.", "… weren't
// saved."); 0 when it names none.
qsizetype notSavedEnd(const QString& failed) {
    for (const QString& end : {QStringLiteral(" wasn't saved."), QStringLiteral(" weren't saved.")})
        if (failed.endsWith(end))
            return end.size();
    return 0;
}

} // namespace

QStringList Writes::namesUnderWay() const {
    // The failure's sentence names the change: "The title of “Plan” wasn't saved." is the title of “Plan”.
    QList<quint64> order = m_running.keys();
    std::sort(order.begin(), order.end());
    QStringList names;
    for (const quint64 count : order) {
        QString name = m_running.value(count);
        const qsizetype end = notSavedEnd(name);
        if (end == 0)
            continue;
        name.chop(end);
        if (name.startsWith(QLatin1String("The ")))
            name[0] = QLatin1Char('t');
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

bool Writes::unnamedUnderWay() const {
    for (const QString& failed : m_running)
        if (notSavedEnd(failed) == 0)
            return true;
    // A request of `api()` that no run awaits.
    return m_scope->changesUnderWay() > m_running.size();
}

QCoro::Task<Result<JSON>> Writes::run(QString failed, QCoro::Task<Result<JSON>> change, Reload reload) {
    const Writes::PressHeld press;
    auto running = run(std::move(failed), std::move(change));
    Result<JSON> reply = co_await std::move(running);
    // Failed on the way or on the service's side, the change may be stored all the same (its reply lost on
    // the way back): the screen reads again what the service holds.
    if ((reply || mayBeStored(reply)) && reload) {
        auto reloaded = reload();
        co_await std::move(reloaded);
    }
    co_return reply;
}

bool Writes::mayBeStored(const Result<JSON>& failed) {
    if (failed || failed.cancelled())
        return false;
    const APIError& error = failed.failure().error();
    return error.kind() == APIError::Case::offline ||
           (error.kind() == APIError::Case::message && (error.status() == 0 || error.status() >= 500));
}

QCoro::Task<> Writes::nothing() {
    co_return;
}

QCoro::Task<Result<JSON>> Writes::change(Change change) {
    const Writes::PressHeld press;
    QPointer<Writes> self(this);
    auto request = change.request(api());
    auto running = run(std::move(change.failed), std::move(request));
    Result<JSON> reply = co_await std::move(running);
    if (!self || (!reply && !mayBeStored(reply)))
        co_return reply;
    // Failed on the way, it is read again too: the change may be stored all the same.
    if (change.reload) {
        auto reloaded = change.reload();
        co_await std::move(reloaded);
        if (!self)
            co_return reply;
    }
    if (!reply)
        co_return reply;
    Toasts::Toast toast;
    toast.text = change.doneFrom ? change.doneFrom(*reply) : change.done;
    if (const QString undoId = undoIdOf(*reply); !undoId.isEmpty()) {
        toast.action = QStringLiteral("Undo");
        toast.run = [self, undoId, reload = change.reload] {
            if (self)
                self->undo(undoId, reload);
        };
    }
    if (!toast.text.isEmpty() || toast.action)
        m_toasts.present(toast);
    co_return reply;
}

QCoro::Task<> Writes::undo(QString undoId, Reload reload) {
    if (undoId.isEmpty())
        co_return;
    QPointer<Writes> self(this);
    auto undone = api().post(QStringLiteral("/api/undo/") + API::segment(undoId), JSON(JSON::Object{}));
    co_await std::move(undone);
    if (!self || !reload)
        co_return;
    auto reloaded = reload();
    co_await std::move(reloaded);
}

} // namespace nolvar

#include "moc_Writes.cpp"
