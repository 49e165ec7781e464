#include "seance/screens/LevelBars.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace nolvar {

namespace {
constexpr std::array<double, LevelBars::bars> heights = {8, 13, 18, 13, 8};
}

LevelBars::LevelBars(const Token& on, double offOpacity, QWidget* parent)
    : QWidget(parent), m_on(on), m_offOpacity(offOpacity) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LevelBars::setLevel(double level) {
    if (litCount(level) == litCount(m_level)) {
        m_level = level;
        return;
    }
    m_level = level;
    update();
}

bool LevelBars::isLit(int bar, double level) {
    if (!std::isfinite(level))
        return false;
    return level * 5 > bar * 0.6 + 0.05;
}

int LevelBars::litCount(double level) {
    int lit = 0;
    for (int i = 0; i < bars; ++i)
        lit += isLit(i, level) ? 1 : 0;
    return lit;
}

QSizeF LevelBars::meterSize() {
    return {bars * barWidth + (bars - 1) * gap, 18};
}

void LevelBars::paint(QPainter& painter, const QPointF& origin, double level, const QColor& on,
                      const QColor& off) {
    const double height = meterSize().height();
    for (int i = 0; i < bars; ++i) {
        const double h = heights[std::size_t(i)];
        const QRectF bar(origin.x() + i * (barWidth + gap), origin.y() + (height - h) / 2, barWidth, h);
        QPainterPath path;
        path.addRoundedRect(bar, barWidth / 2, barWidth / 2);
        painter.fillPath(path, isLit(i, level) ? on : off);
    }
}

QSize LevelBars::sizeHint() const {
    const QSizeF size = meterSize();
    return {int(std::ceil(size.width())), int(size.height())};
}

void LevelBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor on = m_on.on(this);
    QColor off = on;
    off.setAlphaF(float(on.alphaF() * m_offOpacity));
    const QSizeF size = meterSize();
    paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_level, on, off);
}

} // namespace nolvar
