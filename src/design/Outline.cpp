#include "design/Outline.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>

#include <algorithm>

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
    paint(p, size(), m_color.on(this), m_radius);
}

void Outline::paint(QPainter& p, const QSizeF& size, const QColor& color, double radius) {
    // The rounded border of innerBorderPath, drawn as four straight lines and four arcs: stroking the
    // whole path each time a table in a streamed answer is painted cost more than the cells inside it.
    const double w = size.width();
    const double h = size.height();
    const double r = std::max(0.0, std::min({radius - 0.5, (w - 1) / 2, (h - 1) / 2}));
    p.fillRect(QRectF(0.5 + r, 0, w - 1 - 2 * r, 1), color);
    p.fillRect(QRectF(0.5 + r, h - 1, w - 1 - 2 * r, 1), color);
    p.fillRect(QRectF(0, 0.5 + r, 1, h - 1 - 2 * r), color);
    p.fillRect(QRectF(w - 1, 0.5 + r, 1, h - 1 - 2 * r), color);
    if (r <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    const double d = 2 * r;
    p.drawArc(QRectF(0.5, 0.5, d, d), 90 * 16, 90 * 16);
    p.drawArc(QRectF(w - 0.5 - d, 0.5, d, d), 0, 90 * 16);
    p.drawArc(QRectF(0.5, h - 0.5 - d, d, d), 180 * 16, 90 * 16);
    p.drawArc(QRectF(w - 0.5 - d, h - 0.5 - d, d, d), 270 * 16, 90 * 16);
    p.restore();
}

} // namespace nolvar

#include "moc_Outline.cpp"
