#pragma once

#include "design/Metrics.h"

#include <QPointer>
#include <QWidget>

namespace nolvar {

// A floating panel attached below an anchor, with its arrow on the anchor's bottom edge, on the surface
// colour; where the screen has no room for it below, above the anchor with its arrow pointing down, and on
// the screen in any case. `grabbing` popovers take the pointer and close on a click outside (pickers);
// passive ones do not take the pointer, so the anchor keeps its hover events (tips), and close on a click
// elsewhere or Escape through an application event filter.
class Popover : public QWidget {
    Q_OBJECT
public:
    enum class Mode { grabbing, passive };

    Popover(QWidget* content, Mode mode, QWidget* anchor);

    QWidget* content() const { return m_content; }
    // Shows the popover under its anchor (or over it, see above).
    void present();
    // It opened above its anchor.
    bool opensAbove() const { return m_above; }
    // Hides it without counting as a dismissal.
    void withdraw();

    static constexpr int arrowHeight = Spacing::sm;
    static constexpr int arrowWidth = 16;
    static constexpr int margin = Spacing::smPlus; // room for the shadow

signals:
    // Closed by the user: a click outside or Escape.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAbove(bool above);

    QWidget* m_content;
    Mode m_mode;
    QPointer<QWidget> m_anchor;
    double m_arrowX = 0;
    bool m_withdrawing = false;
    bool m_above = false;
};

} // namespace nolvar
