#pragma once

#include "client/APIError.h"
#include "client/Scheduler.h"
#include "session/FlowError.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

// The short messages shown over the main window: at most three, oldest first.
class Toasts : public QObject {
    Q_OBJECT
public:
    struct Toast {
        QUuid id = QUuid::createUuid();
        QString text;
        bool danger = false;
        // The label of the toast's one button, such as "Undo"; set together with `run`.
        std::optional<QString> action;
        std::function<void()> run;

        // A toast is its identity; two toasts with equal text are two toasts.
        friend bool operator==(const Toast& a, const Toast& b) { return a.id == b.id; }
    };

    static constexpr int plainLifetimeMs = 3500;
    static constexpr int actionLifetimeMs = 7000;
    static constexpr int maxItems = 3;

    // The clock that removes presented toasts; tests pass a manual one.
    explicit Toasts(std::shared_ptr<Scheduler> scheduler = Scheduler::system(), QObject* parent = nullptr);

    const QList<Toast>& items() const { return m_items; }
    // How many danger toasts were shown so far: a wait tells from it whether a failure was said meanwhile.
    quint64 dangersShown() const { return m_dangersShown; }

    // Adds the toast after the newest two already shown.
    void show(const Toast& toast);
    // Removes every toast with this identifier; observers hear of it even when none had it.
    void dismiss(const QUuid& id);
    // Removes the toast after the given time, unless it is gone by then or held.
    void expire(const Toast& toast, int ms);
    // A toast held (its button has the keys or the pointer is on it) outlasts its time; let go after its
    // time, it is removed at once.
    void hold(const QUuid& id, bool held);
    // Shows the toast and removes it after 7000 ms when it has a button, 3500 ms otherwise. Returns at once.
    void present(const Toast& toast);
    // Presents a toast of this text alone, in the danger style when `danger`.
    void present(const QString& text, bool danger = false);

    // Presents the error's sentence as a danger toast, led by what a failed change did not do when it
    // named its thing; nothing for a cancellation.
    void showError(const Failure& failure);
    void showError(const APIError& error);
    // The same, led by `failed`, what was not done, where the change's body names nothing.
    void showError(const Failure& failure, const QString& failed);
    template <typename Refusal> void showError(const FlowError<Refusal>& error) {
        if (!error.isCancelled())
            present(error.description(), true);
    }
    // The same, a failure of the service led by `failed`; a refusal of the flow's own says what failed.
    template <typename Refusal> void showError(const FlowError<Refusal>& error, const QString& failed) {
        if (const APIError* service = error.apiError())
            showError(Failure(*service), failed);
        else
            showError(error);
    }

signals:
    void itemsChanged();

private:
    std::shared_ptr<Scheduler> m_scheduler;
    QList<Toast> m_items;
    QSet<QUuid> m_held;
    // Held toasts whose time is up.
    QSet<QUuid> m_due;
    quint64 m_dangersShown = 0;
};

size_t qHash(const Toasts::Toast& toast, size_t seed = 0) noexcept;

} // namespace nolvar
