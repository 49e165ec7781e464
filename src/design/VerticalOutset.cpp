/*
 * Sizes and places a content widget taller than its holder. The size hints ask for the content's
 * height less twice the outset, and place() adds the same amount back, so both sums must change
 * together. Resizes and the content's layout requests lead to place().
 */
#include "design/VerticalOutset.h"

#include <QEvent>

#include <algorithm>

namespace nolvar {

VerticalOutset::VerticalOutset(QWidget* content, int outset, QWidget* parent)
    : QWidget(parent), m_content(content), m_outset(outset) {
    content->setParent(this);
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(content->hasHeightForWidth());
    setSizePolicy(policy.horizontalPolicy(), QSizePolicy::Fixed);
    place();
}

QSize VerticalOutset::sizeHint() const {
    if (!m_content)
        return {};
    const QSize hint = m_content->sizeHint();
    // A content hint of 40 with an outset of 6 asks for 28, and place() hands back 28 + 12 = 40.
    return {hint.width(), std::max(0, hint.height() - 2 * m_outset)};
}

QSize VerticalOutset::minimumSizeHint() const {
    if (!m_content)
        return {};
    const QSize hint = m_content->minimumSizeHint();
    return {hint.width(), std::max(0, hint.height() - 2 * m_outset)};
}

bool VerticalOutset::hasHeightForWidth() const {
    return m_content && m_content->hasHeightForWidth();
}

int VerticalOutset::heightForWidth(int width) const {
    return m_content ? std::max(0, m_content->heightForWidth(width) - 2 * m_outset) : 0;
}

bool VerticalOutset::event(QEvent* event) {
    // The content's own layout changed: this holder asks anew and places it again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // Placed here too, since a holder whose size stays the same gets no resize event.
        place();
    }
    return QWidget::event(event);
}

void VerticalOutset::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void VerticalOutset::place() {
    if (m_content)
        m_content->setGeometry(0, -m_outset, width(), height() + 2 * m_outset);
}

} // namespace nolvar
