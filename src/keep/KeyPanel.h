#pragma once

#include <QWidget>

#include <functional>

namespace nolvar {

// The quick-ask panel window: frameless, always on top, on every desktop, kept off the task bar and the
// pager, with a transparent background around its card. Dragging its background moves it; it tells its
// owner when the user moved it, and when it lost the focus.
class KeyPanel : public QWidget {
    Q_OBJECT
public:
    explicit KeyPanel(QWidget* parent = nullptr);

    std::function<void()> onUserMove;
    std::function<void()> onResign;

    bool isDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_grab; // the pointer's offset from the window's corner at the press
};

} // namespace nolvar
