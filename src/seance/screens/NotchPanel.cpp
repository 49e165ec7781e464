#include "seance/screens/NotchPanel.h"

#include "seance/screens/NotchPillView.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

#ifdef NOLVAR_WITH_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace nolvar {

namespace {

#ifdef NOLVAR_WITH_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it draws.
bool x11Compositing() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The screen number follows the display name's last dot (":0.1"), 0 without one.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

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
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
#ifdef NOLVAR_WITH_XCB
    if (platform == QLatin1String("xcb"))
        return x11Compositing();
#endif
    return false;
}

void NotchPanel::cutToOutline() {
    if (!m_cut) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    setMask(QRegion(m_pill->outline().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void NotchPanel::showEvent(QShowEvent* event) {
    // A compositing manager may have started or stopped since the pill was last shown.
    m_cut = !compositing();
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
