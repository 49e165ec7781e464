/*
 * Keeps a short list of messages and removes each presented one when its time runs out. The
 * present and showError overloads funnel into show, which appends, and expire, which schedules the
 * removal. A hold makes expire park the id in m_due instead, and letting go then finishes the
 * dismissal.
 */
#include "session/Toasts.h"

#include <QPointer>

#include <algorithm>

namespace nolvar {

Toasts::Toasts(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), m_scheduler(std::move(scheduler)) {}

void Toasts::show(const Toast& toast) {
    // Drops the oldest so the append ends at maxItems: with three shown, mid(1) keeps two and the
    // new one makes three.
    if (m_items.size() > maxItems - 1)
        m_items = m_items.mid(m_items.size() - (maxItems - 1));
    m_items.append(toast);
    if (toast.danger)
        ++m_dangersShown;
    emit itemsChanged();
}

void Toasts::dismiss(const QUuid& id) {
    m_items.removeIf([&](const Toast& toast) { return toast.id == id; });
    m_held.remove(id);
    m_due.remove(id);
    emit itemsChanged();
}

void Toasts::expire(const Toast& toast, int ms) {
    // The callback may run after this object or the caller's toast is gone, hence the QPointer and
    // the copied id.
    m_scheduler->schedule(ms, [self = QPointer<Toasts>(this), id = toast.id] {
        if (self && self->m_held.contains(id))
            self->m_due.insert(id);
        else if (self)
            self->dismiss(id);
    });
}

void Toasts::hold(const QUuid& id, bool held) {
    if (held) {
        // A hold for a toast already removed would otherwise leave its id in m_held.
        if (std::any_of(m_items.cbegin(), m_items.cend(), [&](const Toast& toast) { return toast.id == id; }))
            m_held.insert(id);
        return;
    }
    m_held.remove(id);
    // True when time ran out during the hold; otherwise the pending callback still dismisses it.
    if (m_due.remove(id))
        dismiss(id);
}

void Toasts::present(const Toast& toast) {
    show(toast);
    expire(toast, toast.action ? actionLifetimeMs : plainLifetimeMs);
}

void Toasts::showError(const Failure& failure) {
    if (!failure.isCancelled())
        showError(failure.error());
}

void Toasts::showError(const Failure& failure, const QString& failed) {
    if (failure.isCancelled())
        return;
    // A sign-out says itself what happened.
    const APIError& error = failure.error();
    if (failed.isEmpty() || error.kind() == APIError::Case::signedOut)
        showError(error);
    else
        present(failed + QLatin1Char(' ') + error.description(), true);
}

void Toasts::showError(const APIError& error) {
    // A change's failure says which thing was not done before why.
    present(error.namedDescription(), true);
}

void Toasts::present(const QString& text, bool danger) {
    Toast toast;
    toast.text = text;
    toast.danger = danger;
    present(toast);
}

size_t qHash(const Toasts::Toast& toast, size_t seed) noexcept {
    return qHash(toast.id, seed);
}

} // namespace nolvar

#include "moc_Toasts.cpp"
