/*
 * Keeps the panel's bottom-left corner in m_anchor and derives its position from that: show()
 * picks the corner, and place() turns it and the current size into a window position. A change of
 * content height or toast room goes through fitHeight() to applyHeight(), which resizes and places
 * again. The controller's own moves raise m_placing, so that userMoved() does not take them for a
 * drag. Focus losses reach resigned() from the panel's hook and from an application-wide event
 * filter, and mayResign() decides whether they end in hide().
 */
#include "keep/PanelController.h"

#include "ask/model/Conversation.h"
#include "client/Settings.h"
#include "design/ToastHost.h"
#include "keep/KeyPanel.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "session/AppModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

std::optional<QRectF> visibleOf(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

} // namespace

PanelController::PanelController(QuickAsk& quick, QObject* parent) : QObject(parent), m_quick(quick) {}

PanelController::~PanelController() {
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_panel.data();
}

bool PanelController::isVisible() const {
    return m_panel && m_panel->isVisible();
}

void PanelController::show() {
    if (!m_panel)
        makePanel();
    QList<QRectF> visibles;
    for (QScreen* screen : QGuiApplication::screens())
        visibles.append(QRectF(screen->availableGeometry()));
    // Checked against the present screens at every show, so a corner saved on a screen since
    // unplugged gives way to the default.
    const auto saved = PanelPlacement::validAnchor(settings::panelOrigin.read(), visibles);
    m_anchor = saved ? *saved : PanelPlacement::defaultAnchor(visibleOf(nullptr));
    place();
    // Started before the panel shows, so a focus loss during the opening falls within the grace
    // time mayResign() checks.
    m_shownAt.start();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void PanelController::hide() {
    if (!m_panel)
        return;
    // Hidden before its boxes close: eventFilter() then finds isVisible() false and neither
    // reactivates the panel nor calls resigned() for them.
    m_panel->hide();
    // A question the panel asked goes with it, unanswered.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != m_panel && window->isVisible() && owns(window))
            window->close();
}

void PanelController::makePanel() {
    m_panel = new KeyPanel;
    m_panel->resize(int(PanelPlacement::width), int(PanelPlacement::initialHeight));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the content's height only through setHeight, so its bottom edge stays put.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_view = new PanelView(m_quick, ceiling, m_panel);
    layout->addWidget(m_view, 0, Qt::AlignBottom);
    connect(m_view, &PanelView::heightChanged, this, [this](int height) { setHeight(height); });
    // A toast that comes while the user is in the panel (a keep's "Kept") shows on it, not on the main
    // window under it.
    if (AppModel* app = m_quick.app()) {
        m_toasts = new ToastHost(m_panel);
        connect(m_toasts, &ToastHost::roomChanged, this, &PanelController::fitHeight);
        bindToasts(m_toasts.data(), &app->toasts());
    }
    m_panel->onUserMove = [this] { userMoved(); };
    m_panel->onResign = [this] { resigned(); };
    qApp->installEventFilter(this);
}

void PanelController::place() {
    if (!m_panel)
        return;
    m_placing = true;
    const QSizeF size = m_panel->size();
    const QPointF corner = PanelPlacement::topLeft(m_anchor, size, visibleOf(m_panel->screen()));
    m_panel->move(QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))));
    m_lastSize = size;
    // Cleared a turn later rather than here, as the window's move events may arrive after move()
    // returns; userMoved() ignores them until then.
    QTimer::singleShot(0, this, [this] { m_placing = false; });
}

void PanelController::setHeight(double height) {
    m_contentHeight = height;
    fitHeight();
}

void PanelController::fitHeight() {
    // The heights are read when the timer fires, so several changes in one turn apply the latest
    // values, and the repeats stop at applyHeight()'s one-pixel test.
    QTimer::singleShot(0, this, [self = QPointer<PanelController>(this)] {
        if (self)
            self->applyHeight(
                std::max(self->m_contentHeight, self->m_toasts ? double(self->m_toasts->room()) : 0.0));
    });
}

void PanelController::applyHeight(double height) {
    if (!m_panel || height <= 0 || std::abs(m_panel->height() - height) < 1)
        return;
    const QRect frame = m_panel->geometry();
    const int h = int(std::lround(height));
    m_placing = true;
    // The bottom edge stays put: a panel at y 600, 160 high, growing to 300 moves to y 460, and
    // 460 + 300 is still 760.
    m_panel->setGeometry(frame.x(), frame.y() + frame.height() - h, frame.width(), h);
    place();
}

void PanelController::userMoved() {
    if (m_placing || !isVisible())
        return;
    const QSizeF size = m_panel->size();
    // A report that comes with a new size belongs to a resize, not a drag, so only the size is
    // noted and the anchor stays.
    if (size != m_lastSize) {
        m_lastSize = size;
        return;
    }
    const QRect frame = m_panel->geometry();
    // Uses y + height because QRect::bottom() is one less, which would raise the panel by a pixel
    // at the next place().
    m_anchor = QPointF(frame.x(), frame.y() + frame.height());
    settings::panelOrigin.write(PanelPlacement::text(m_anchor));
}

bool PanelController::mayResign() const {
    if (m_shownAt.isValid() && m_shownAt.elapsed() <= graceMs)
        return false;
    if (m_quick.conversation().busy() || m_quick.conversation().followUp())
        return false;
    if (m_quick.dictation().isActive() || m_quick.holding() || m_quick.keepHoldsPanel())
        return false;
    return true;
}

bool PanelController::owns(const QWidget* window) const {
    // A box is a window of its own but keeps its parent widget, so the walk up the parents leads
    // from it to the panel; a null window gives false.
    for (const QWidget* w = window; w && m_panel; w = w->parentWidget())
        if (w == m_panel)
            return true;
    return false;
}

void PanelController::resigned() {
    // The focus went to the panel's own box (or came back from it): the panel is still where the user is.
    if (owns(QApplication::activeWindow()))
        return;
    if (mayResign())
        hide();
}

bool PanelController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window->isWindow() && window != m_panel && isVisible() && owns(window)) {
            if (window->isHidden()) {
                // A box of the panel closing hands the keys back to the panel, as a window manager would.
                QTimer::singleShot(0, m_panel, [this] {
                    if (isVisible())
                        m_panel->activateWindow();
                });
            } else {
                resigned();
            }
        }
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && widget && m_panel && widget->window() == m_panel.data() &&
            m_panel->isVisible()) {
            event->accept();
            // Accepting the ShortcutOverride makes Qt deliver Esc as a KeyPress instead of running
            // a shortcut; the hiding waits for that KeyPress.
            if (event->type() == QEvent::KeyPress)
                hide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nolvar

#include "moc_PanelController.cpp"
