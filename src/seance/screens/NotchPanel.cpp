#include "seance/screens/NotchPanel.h"

#include "seance/screens/NotchPillView.h"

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
