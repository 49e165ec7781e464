#include "design/Outline.h"

#include "design/Shapes.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>

namespace nolvar {

Outline* Outline::attach(QWidget* target, const Token& color, double radius) {
    return new Outline(target, color, radius);
}

Outline::Outline(QWidget* target, const Token& color, double radius)
    : QWidget(target), m_color(color), m_radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(target->rect());
    target->installEventFilter(this);
    raise();
}

bool Outline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stay over children added later
    }
    return false;
}

void Outline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color.on(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(innerBorderPath(QRectF(rect()), m_radius));
}

} // namespace nolvar
