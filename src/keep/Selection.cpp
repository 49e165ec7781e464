/*
 * Runs one region pick as a coroutine: it freezes the screens, lays a shade over each, and waits
 * until a shade delivers a pick or none. The shades report through callbacks, and all endings meet
 * in finish(), which takes the shades down and stores the result in a state shared with the
 * waiting coroutine. The frozen pictures outlast the shades, so capture() can cut the chosen
 * rectangle from them after the pick has ended.
 */
#include "keep/Selection.h"

#include "keep/ShadeWindow.h"
#include "platform/x11/X11Windows.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

namespace nolvar {

Selection::Selection(QObject* parent) : QObject(parent) {}

Selection::~Selection() {
    finish(std::nullopt);
}

QList<PickableWindow> Selection::listWindows() {
    QList<PickableWindow> windows;
    const qint32 own = qint32(::getpid());
    for (const X11Window& w : X11Windows::frontToBack()) {
        if (w.pid == own)
            continue;
        // X frames are device pixels; the picker works in logical points.
        QScreen* screen = QGuiApplication::screenAt(w.frame.center());
        // On a screen with ratio 2, a frame of 1600 by 1200 device pixels becomes 800 by 600
        // points. The minimum size below is compared in points too.
        const double ratio = screen ? screen->devicePixelRatio() : 1.0;
        const QRectF frame(QPointF(w.frame.topLeft()) / ratio, QSizeF(w.frame.size()) / ratio);
        if (frame.width() <= SelectionRules::minWindow || frame.height() <= SelectionRules::minWindow)
            continue;
        // The app's own windows name no process when Qt made them: leave out every window of ours.
        bool mine = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->internalWinId() == w.id)
                mine = true;
        if (!mine)
            windows.append(PickableWindow{frame, w.app, w.pid, w.id});
    }
    return windows;
}

QCoro::Task<std::optional<Picked>> Selection::pick() {
    open();
    // open() may already have finished the pick, with no shades or no keyboard. The result is then
    // set, and the await goes on without suspending.
    Wait wait{m_state};
    co_return co_await wait;
}

void Selection::open() {
    // The front application, the window list and the screen pictures are all taken before a shade
    // exists, so the shades can't appear in them.
    const QString front = X11Windows::activeApp();
    const QList<PickableWindow> windows = listWindows();
    for (QScreen* screen : QGuiApplication::screens())
        m_frozen.append(Frozen{screen->geometry(), screen->grabWindow(0).toImage()});
    QPointer<Selection> self(this);
    for (const Frozen& frozen : m_frozen) {
        auto* shade = new ShadeWindow(frozen.geometry, frozen.image, windows);
        shade->frontApp = front;
        shade->onDone = [self](std::optional<Picked> picked) {
            if (self)
                self->finish(std::move(picked));
        };
        shade->onRegion = [self](std::optional<QRectF> region) {
            if (!self)
                return;
            for (const auto& other : self->m_shades)
                if (other)
                    other->setRegion(region);
        };
        m_shades.append(shade);
    }
    if (m_shades.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    ShadeWindow* key = m_shades.first();
    for (const auto& shade : m_shades)
        if (shade->geometry().contains(QCursor::pos()))
            key = shade;
    // The shades must be visible before the grab, because Qt lets only a visible widget take the
    // keyboard. The shade under the pointer gets it, or the first one when none is.
    for (const auto& shade : m_shades)
        shade->show();
    key->activateWindow();
    key->grabKeyboard();
    // Without the keyboard, Esc could never end the pick: give up at once instead.
    if (QWidget::keyboardGrabber() != key)
        finish(std::nullopt);
}

void Selection::finish(std::optional<Picked> picked) {
    if (m_finished)
        return;
    // Set before the shades are touched: hiding them or destroying this object may lead back here,
    // and only the first outcome counts.
    m_finished = true;
    const QList<QPointer<ShadeWindow>> shades = std::exchange(m_shades, {});
    for (const auto& shade : shades) {
        if (!shade)
            continue;
        // Cleared before hide(), whose event would otherwise deliver a second, empty pick.
        shade->onDone = nullptr;
        shade->onRegion = nullptr;
        shade->releaseKeyboard();
        shade->hide();
        shade->deleteLater();
    }
    m_state->result = std::move(picked);
    // Resumed from the event loop: the shade whose event delivered the pick is still on the stack.
    if (m_state->waiter)
        QTimer::singleShot(0, qApp, [state = m_state] {
            if (auto waiter = std::exchange(state->waiter, nullptr))
                waiter.resume();
        });
}

QImage Selection::capture(const QRectF& rect) const {
    double ratio = 1;
    for (const Frozen& f : m_frozen)
        ratio = std::max(ratio, f.image.devicePixelRatio());
    // The sharpest screen sets the scale for the whole picture: with ratios 1 and 2, a 100 by 50
    // region gives 200 by 100 pixels, and the part from the ratio 1 screen is enlarged.
    const QSize size = (rect.size() * ratio).toSize();
    if (size.isEmpty())
        return {};
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    for (const Frozen& f : m_frozen) {
        const QRectF part = rect.intersected(QRectF(f.geometry));
        if (part.isEmpty())
            continue;
        const double r = f.image.devicePixelRatio();
        // The source is in the frozen image's own pixels, the target in output pixels. Parts of
        // the region that no screen covers stay black.
        const QRectF source((part.topLeft() - f.geometry.topLeft()) * r, part.size() * r);
        const QRectF target((part.topLeft() - rect.topLeft()) * ratio, part.size() * ratio);
        painter.drawImage(target, f.image, source);
    }
    painter.end();
    return out;
}

} // namespace nolvar

#include "moc_Selection.cpp"
