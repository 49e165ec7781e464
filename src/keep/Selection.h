#pragma once

#include "keep/SelectionRules.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>

namespace nolvar {

class ShadeWindow;

// One pick of a screen region: shades every screen, highlights the window under the pointer, and gives
// the dragged rectangle or the clicked window, or none for Esc. The screens are frozen when the pick
// opens, and the capture is cut from those pictures, so the shades themselves never show in it. Every way
// the shades can close ends the pick, a failed keyboard grab included. Main thread; one pick per object.
class Selection : public QObject {
    Q_OBJECT
public:
    explicit Selection(QObject* parent = nullptr);
    ~Selection() override;

    QCoro::Task<std::optional<Picked>> pick();
    void finish(std::optional<Picked> picked);

    // The pickable windows front to back, in logical coordinates; never this process's own.
    static QList<PickableWindow> listWindows();
    // The part of the frozen screens under `rect` (global logical coordinates), at the screens' pixels.
    QImage capture(const QRectF& rect) const;

    const QList<QPointer<ShadeWindow>>& shades() const { return m_shades; }
    bool isOpen() const { return !m_shades.isEmpty(); }

private:
    struct State {
        std::optional<std::optional<Picked>> result;
        std::coroutine_handle<> waiter;
    };
    struct Wait {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        std::optional<Picked> await_resume() const { return *state->result; }
    };
    struct Frozen {
        QRect geometry;
        QImage image;
    };

    void open();

    std::shared_ptr<State> m_state = std::make_shared<State>();
    QList<QPointer<ShadeWindow>> m_shades;
    QList<Frozen> m_frozen;
    bool m_finished = false;
};

} // namespace nolvar
