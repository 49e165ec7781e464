#pragma once

#include <QWidget>

#include <functional>

namespace nolvar {

class NotchModel;
class NotchPillView;
class Seance;

// The pill's window: frameless, kept above every other window and panel, on every desktop, never taking
// the keyboard focus nor activating the app, with a clear background. It tells `onHover` when the pointer
// enters (true) or leaves (false) it. Its frame is set by the controller alone.
//
// A clear background needs a compositing manager; without one the window is cut to the pill's outline
// (a window mask that follows the outline as it opens, closes and resizes).
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    NotchPanel(NotchModel& model, Seance& seance);

    NotchPillView* pill() const { return m_pill; }
    std::function<void(bool)> onHover;

    // Whether the window is cut to the outline (decided each time it is shown).
    bool isCut() const { return m_cut; }
    // Whether a compositing manager draws the desktop: always on Wayland; on X11 when the manager's
    // selection has an owner; never on other platforms.
    static bool compositing();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void cutToOutline();

    NotchPillView* m_pill;
    bool m_cut = false;
};

} // namespace nolvar
