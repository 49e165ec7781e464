/*
 * Provides the floating window around the pill: on top of others, without a frame and without
 * taking the focus. It passes the pointer's coming and going to onHover and stretches the pill
 * over its whole area. Without a compositing manager it cuts the window to the pill's outline,
 * again at each outlineChanged().
 */
#include "seance/screens/NotchPanel.h"

#include "design/WindowShape.h"
#include "seance/screens/NotchPillView.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

namespace nolvar {

NotchPanel::NotchPanel(NotchModel& model, Seance& seance)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint),
      m_pill(new NotchPillView(model, seance, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Séance"));
    resize(300, 40);
    connect(m_pill, &NotchPillView::outlineChanged, this, &NotchPanel::cutToOutline);
}

bool NotchPanel::compositing() {
    return WindowShape::compositing();
}

void NotchPanel::cutToOutline() {
    if (!m_cut) {
        // Removes a cut left from an earlier showing without compositing.
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // A mask has whole-pixel edges, so the outline is rounded to integer points.
    setMask(QRegion(m_pill->outline().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void NotchPanel::showEvent(QShowEvent* event) {
    // A compositing manager may have started or stopped since the pill was last shown.
    m_cut = !compositing();
    // m_cut has to be settled before this call, which either cuts or clears by it.
    cutToOutline();
    QWidget::showEvent(event);
}

void NotchPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (onHover)
        onHover(true);
}

void NotchPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(false);
}

void NotchPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_pill->setGeometry(rect());
}

} // namespace nolvar

#include "moc_NotchPanel.cpp"
