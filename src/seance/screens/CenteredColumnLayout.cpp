/*
 * Lays out a single item as a column of limited width in the middle of the space it gets. Sizes
 * and heights are worked out from the limited width, so that they match what setGeometry hands the
 * item.
 */
#include "seance/screens/CenteredColumnLayout.h"

#include <QWidget>

namespace nolvar {

CenteredColumnLayout::CenteredColumnLayout(int maxWidth, QWidget* parent)
    : QLayout(parent), m_maxWidth(maxWidth) {
    setContentsMargins(0, 0, 0, 0);
}

CenteredColumnLayout::~CenteredColumnLayout() {
    // QLayout leaves its items to the subclass, so this one owns and deletes its item.
    delete m_item;
}

void CenteredColumnLayout::addItem(QLayoutItem* item) {
    delete m_item;
    m_item = item;
}

QLayoutItem* CenteredColumnLayout::takeAt(int index) {
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem* item = m_item;
    // Ownership passes to the caller; a pointer left here would be deleted a second time.
    m_item = nullptr;
    return item;
}

int CenteredColumnLayout::columnWidth(int width) const {
    return std::max(0, std::min(width, m_maxWidth));
}

bool CenteredColumnLayout::hasHeightForWidth() const {
    return m_item && m_item->hasHeightForWidth();
}

int CenteredColumnLayout::heightForWidth(int width) const {
    if (!m_item)
        return 0;
    const int column = columnWidth(width);
    // Asked for the column's width, not the one offered: wrapped text needs more height in a
    // narrower column.
    return m_item->hasHeightForWidth() ? m_item->heightForWidth(column) : m_item->sizeHint().height();
}

QSize CenteredColumnLayout::sizeHint() const {
    if (!m_item)
        return {};
    const QSize hint = m_item->sizeHint();
    return {std::min(hint.width(), m_maxWidth), hint.height()};
}

QSize CenteredColumnLayout::minimumSize() const {
    if (!m_item)
        return {};
    const QSize min = m_item->minimumSize();
    return {std::min(min.width(), m_maxWidth), min.height()};
}

void CenteredColumnLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const int width = columnWidth(rect.width());
    // With 1000 offered and a maximum of 640, the column starts 180 from the left edge.
    m_item->setGeometry(QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
}

} // namespace nolvar

#include "moc_CenteredColumnLayout.cpp"
