#pragma once

#include "keep/KeyPanel.h"
#include "keep/PanelPlacement.h"
#include "keep/PanelPort.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

namespace nolvar {

class PanelView;
class QuickAsk;
class ToastHost;

// The floating quick-ask panel: made on first show, placed where the user last dragged it (or centred
// near the bottom of the screen), following its content's height with the bottom edge fixed, hidden on Esc
// and when it loses the focus while nothing goes on in it. Its own question boxes (Ask again, Think harder,
// an edited question) keep it: the focus moving into one is not leaving, the focus comes back to the panel
// when one closes, and the panel hides once the focus leaves both. A toast taller than the content makes the
// panel as tall as the toast needs while it shows, upwards like the content. The corner the user dragged it
// to is kept under "panel-origin-bottom". Main thread.
class PanelController : public QObject, public PanelPort {
    Q_OBJECT
public:
    static constexpr qint64 graceMs = 600;
    static constexpr int ceiling = 460;

    explicit PanelController(QuickAsk& quick, QObject* parent = nullptr);
    ~PanelController() override;

    bool isVisible() const override;
    void show() override;
    void hide() override;
    // The content's height; applied on the next turn of the event loop.
    void setHeight(double height);

    KeyPanel* panel() const { return m_panel; }
    PanelView* view() const { return m_view; }
    QPointF anchor() const { return m_anchor; }
    // Whether losing the focus now would hide the panel.
    bool mayResign() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makePanel();
    void place();
    // The taller of the content and the toasts' room, on the next turn of the event loop.
    void fitHeight();
    void applyHeight(double height);
    void userMoved();
    void resigned();
    // Whether `window` is the panel or one of its own boxes.
    bool owns(const QWidget* window) const;

    QuickAsk& m_quick;
    QPointer<KeyPanel> m_panel;
    PanelView* m_view = nullptr;
    QPointer<ToastHost> m_toasts;
    double m_contentHeight = PanelPlacement::initialHeight;
    QPointF m_anchor;
    bool m_placing = false;
    QSizeF m_lastSize;
    QElapsedTimer m_shownAt;
};

} // namespace nolvar
