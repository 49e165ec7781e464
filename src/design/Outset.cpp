/*
 * Reports its content's size less the outsets and lays the content out that much larger around
 * itself. The content is in one of two states: a child of the holder, or, once a holder that
 * reaches sideways is shown, a child of the host found by findHost(). adopt() leads into the
 * second state and release() back to the first, while place() reads the content's parent to know
 * which one holds. Events of the holder and of the widgets between it and the host drive these
 * calls.
 */
#include "design/Outset.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace nolvar {

Outset::Outset(QWidget* content, QMargins outsets, QWidget* parent)
    : QWidget(parent), m_content(content), m_outsets(outsets) {
    content->setParent(this);
    content->installEventFilter(this);
    QSizePolicy policy = content->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    policy.setHeightForWidth(content->hasHeightForWidth());
    setSizePolicy(policy);
    place();
}

Outset::~Outset() {
    // The QPointer is null when the host has already deleted the content, so it is not deleted
    // twice.
    unwatch();
    // Laid in an ancestor, the content is not among this holder's children; it goes with it all the same.
    if (m_content && m_content->parent() != this)
        delete m_content.data();
}

Outset* Outset::vertical(QWidget* content, int points) {
    return new Outset(content, QMargins(0, points, 0, points));
}

QSize Outset::within(QSize size) const {
    // Clamped at 0, which also turns Qt's "no hint" size of -1 into 0.
    return {std::max(0, size.width() - m_outsets.left() - m_outsets.right()),
            std::max(0, size.height() - m_outsets.top() - m_outsets.bottom())};
}

QSize Outset::sizeHint() const {
    return m_content ? within(m_content->sizeHint()) : QSize();
}

QSize Outset::minimumSizeHint() const {
    return m_content ? within(m_content->minimumSizeHint()) : QSize();
}

bool Outset::hasHeightForWidth() const {
    return m_content && m_content->hasHeightForWidth();
}

int Outset::heightForWidth(int width) const {
    if (!m_content)
        return 0;
    // The content is laid wider than the holder, so it is asked at that width: with 8 on the left
    // and right, a holder 300 wide asks for the height at 316.
    const int wide = width + m_outsets.left() + m_outsets.right();
    return std::max(0, m_content->heightForWidth(wide) - m_outsets.top() - m_outsets.bottom());
}

bool Outset::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // The content's own layout changed: this holder asks anew and places it again.
        updateGeometry();
        place();
        break;
    case QEvent::Show:
        // Adoption waits for the show, when the ancestors are there to search; a host already set
        // is kept.
        if (sideways() && !m_host)
            adopt();
        place();
        break;
    case QEvent::ParentChange:
        release();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::HideToParent:
    case QEvent::ShowToParent:
    case QEvent::EnabledChange:
        place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool Outset::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_content) {
        // Laid outside, the content's size changes reach the ancestor, not this holder.
        if (type == QEvent::LayoutRequest && m_content->parent() != this)
            updateGeometry();
        return false;
    }
    // A widget in between has moved to another parent, so the old host may no longer be an
    // ancestor: the content comes home first and a new host is sought.
    if (type == QEvent::ParentChange) {
        release();
        if (isVisible())
            adopt();
    } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
               type == QEvent::Hide) {
        place();
    }
    return false;
}

QWidget* Outset::findHost() const {
    QWidget* host = parentWidget();
    while (host && !host->isWindow()) {
        QWidget* up = host->parentWidget();
        // Never out of a scrolled page: the content has to scroll with it.
        const auto* area = up ? qobject_cast<QAbstractScrollArea*>(up->parentWidget()) : nullptr;
        if (area && area->viewport() == up)
            break;
        if (const QLayout* layout = host->layout()) {
            const QMargins room = layout->contentsMargins();
            if (room.left() >= m_outsets.left() && room.right() >= m_outsets.right())
                break;
        }
        host = up;
    }
    return host;
}

void Outset::adopt() {
    if (!m_content)
        return;
    QWidget* host = findHost();
    if (!host) {
        place();
        return;
    }
    m_host = host;
    // The holder gets no event when a widget above it moves, though its place in the host changes;
    // these filters report it. With the direct parent as host the list stays empty.
    for (QWidget* between = parentWidget(); between && between != host; between = between->parentWidget()) {
        between->installEventFilter(this);
        m_between << between;
    }
    // Within one window the focus chain stays as it is: the content keeps its place in the tab order.
    if (m_content->parentWidget() != host)
        m_content->setParent(host);
    m_content->raise();
    place();
}

void Outset::unwatch() {
    for (const QPointer<QWidget>& between : std::as_const(m_between))
        if (between)
            between->removeEventFilter(this);
    m_between.clear();
    m_host = nullptr;
}

void Outset::release() {
    unwatch();
    if (m_content && m_content->parent() != this) {
        // Only a disabling done by place() is undone, before the content again takes its enabled
        // state from the holder as a child.
        if (m_disabledHere)
            m_content->setEnabled(true);
        m_disabledHere = false;
        m_content->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        m_content->show();
    }
}

void Outset::place() {
    if (!m_content)
        return;
    if (m_content->parent() == this) {
        m_content->setGeometry(rect().marginsAdded(m_outsets));
        return;
    }
    // mapTo() needs the host to be an ancestor of this holder.
    if (!m_host || !m_host->isAncestorOf(this))
        return;
    // A holder at (24, 100) in the host, 300 by 40, with 8 on the left and right, puts the content
    // at (16, 100), 316 by 40.
    m_content->setGeometry(QRect(mapTo(m_host, QPoint(0, 0)), size()).marginsAdded(m_outsets));
    // What a parent would pass on to a child: hidden or disabled with this holder.
    m_content->setVisible(isVisibleTo(m_host));
    const bool off = !isEnabled();
    // Content that its owner disabled is not marked here, so enabling the holder leaves it
    // disabled.
    if (off && !m_disabledHere && m_content->isEnabled()) {
        m_content->setEnabled(false);
        m_disabledHere = true;
    } else if (!off && m_disabledHere) {
        m_content->setEnabled(true);
        m_disabledHere = false;
    }
}

} // namespace nolvar

#include "moc_Outset.cpp"
