#pragma once

#include "keep/SelectionRules.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace nolvar {

// The region picker's shade over one screen: the screen as it was when the pick began, dimmed, with the
// window under the pointer or the dragged region left clear and outlined. Kept above everything and out
// of the window manager's hands, with a crosshair pointer.
class ShadeWindow : public QWidget {
    Q_OBJECT
public:
    ShadeWindow(QRect screenGeometry, QImage frozen, const QList<PickableWindow>& windows,
                QWidget* parent = nullptr);

    // Called with the pick, or none for Esc; also when the shade goes away by any other way (none).
    std::function<void(std::optional<Picked>)> onDone;
    // Asks every shade to draw the same dragged region.
    std::function<void(std::optional<QRectF>)> onRegion;
    QString frontApp;

    void setRegion(const std::optional<QRectF>& region);
    const std::optional<QRectF>& region() const { return m_region; }
    const std::optional<PickableWindow>& hovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void deliver(std::optional<Picked> picked);

    QImage m_frozen;
    QList<PickableWindow> m_windows;
    std::optional<QPointF> m_start;
    std::optional<QRectF> m_region;
    std::optional<PickableWindow> m_hovered;
};

} // namespace nolvar
