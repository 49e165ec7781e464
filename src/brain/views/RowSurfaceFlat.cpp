/*
 * A button that wears another widget as its face: the label becomes its child, fills it edge to
 * edge and answers the layout's size questions, while the button takes the mouse and paints a
 * rounded fill behind the label when isLit() holds.
 */
#include "brain/views/RowSurfaceFlat.h"

#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QPainter>

namespace nolvar {

RowSurfaceFlat::RowSurfaceFlat(QWidget* label, QWidget* parent) : QAbstractButton(parent), m_label(label) {
    setAttribute(Qt::WA_Hover);
    if (label) {
        // From here the button owns the label and deletes it with itself.
        label->setParent(this);
        // Otherwise the label, covering the whole button, would be the widget under the pointer.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget* child : label->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Copied once: a policy set on the label later does not reach the button.
        setSizePolicy(label->sizePolicy());
    }
}

QSize RowSurfaceFlat::sizeHint() const {
    return m_label ? m_label->sizeHint() : QSize(0, 0);
}

QSize RowSurfaceFlat::minimumSizeHint() const {
    return m_label ? m_label->minimumSizeHint() : QSize(0, 0);
}

bool RowSurfaceFlat::hasHeightForWidth() const {
    return m_label && m_label->hasHeightForWidth();
}

int RowSurfaceFlat::heightForWidth(int width) const {
    // The width goes on unreduced because resizeEvent gives the label the full rect, with no
    // margins.
    return m_label ? m_label->heightForWidth(width) : 0;
}

void RowSurfaceFlat::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_label)
        m_label->setGeometry(rect());
}

void RowSurfaceFlat::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void RowSurfaceFlat::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void RowSurfaceFlat::paintEvent(QPaintEvent*) {
    // Unlit, nothing is painted, so whatever lies behind the row shows through.
    if (!isLit())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface.on(this));
    p.drawPath(roundedPath(QRectF(rect()), Radius::control));
}

} // namespace nolvar

#include "moc_RowSurfaceFlat.cpp"
