#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace nolvar {

// The one way a control whose press starts a request goes busy until the request ends: a labelled button
// spins, any other control is disabled meanwhile. Either way a second press (a click, a double click, Return
// or Space) does nothing, and the keys stay with the control (KeysLanding holds them for a control its own
// press disabled). Keys on a field whose Return started it go to it: the press was its.
class PressBusy {
public:
    // The request `request`, with `control` busy while it runs; the control may go meanwhile. A request over
    // as it is handed in (nothing was sent) leaves the control as it was.
    template <typename T> static QCoro::Task<T> during(QWidget* control, QCoro::Task<T> request) {
        QPointer<QWidget> held(control);
        const bool runs = !request.isReady();
        if (runs)
            set(held, true);
        T result = co_await std::move(request);
        if (runs)
            set(held, false);
        co_return result;
    }
    static QCoro::Task<> during(QWidget* control, QCoro::Task<> request);

    static void set(QWidget* control, bool busy);
    static bool isBusy(const QWidget* control);
};

} // namespace nolvar
