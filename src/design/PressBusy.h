#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace nolvar {

// The one way a control whose press starts a request goes busy until the request ends: a labelled button
// spins, a text field whose Return started it keeps taking typing, any other control is disabled meanwhile.
// Either way a second press (a click, a double click, Return or Space) does nothing, and the keys stay with
// the control (KeysLanding holds them for a control its own press disabled). Keys on a field whose Return
// started it go to it: the press was its. A Return on such a field once its words are others than those it
// sent is the next thing typed, pressed: it is handled at once, and the change it begins goes out once the
// last press's have ended, whether or not the field is still there.
//
// Every change sent to the service while a press is being handled holds that press by itself (install()
// watches the presses for the client): a control added tomorrow goes busy with no call of its own.
class PressBusy {
public:
    // Watches the application's presses and holds each one for the changes it starts (once).
    static void install();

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

    // Busy for one more request, or one fewer: the control is busy while any request holds it.
    static void set(QWidget* control, bool busy);
    static bool isBusy(const QWidget* control);
    // The control whose press is being handled now; null between presses.
    static QWidget* pressing();
    // The press being handled goes on as a press of `control`: Return in a field that presses its form's
    // button (an Add) is that button's press, so the button goes busy and takes the keys. False when the
    // control is busy already: the press does nothing.
    static bool handTo(QWidget* control);
};

} // namespace nolvar
