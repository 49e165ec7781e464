/*
 * Paints a looping mark whose position is worked out from the time since it was last shown, so
 * late or dropped frames skip ahead and don't slow it down. Showing starts the frame clock, and
 * hiding stops it.
 */
#include "design/Thinking.h"

#include "design/Appearance.h"
#include "design/ConstructModel.h"

#include <QPainter>

#include <cmath>

namespace nolvar {

Thinking::Thinking(int size, int count, QWidget* parent) : QWidget(parent), m_size(size), m_count(count) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double Thinking::loopTime(qint64 ms) {
    // Wraps by taking off whole loops: 3000 ms gives 3.3, and 7000 ms gives 7.7 - 6.6 = 1.1.
    double t = double(ms) / 1000.0 / 6.0 * ConstructModel::loop;
    return t - std::floor(t / ConstructModel::loop) * ConstructModel::loop;
}

void Thinking::showEvent(QShowEvent*) {
    // Fetched at the first showing and kept for later ones.
    if (!m_model)
        m_model = ConstructModel::cached(m_count);
    m_began.start(); // every showing starts the loop from its beginning
    m_frames.follow();
}

void Thinking::hideEvent(QHideEvent*) {
    m_frames.stop();
}

void Thinking::paintEvent(QPaintEvent*) {
    if (!m_model)
        return; // a clear square until first shown
    QPainter p(this);
    const bool still = Appearance::shared().reducedMotion();
    const double t = still ? ConstructModel::stillTime : loopTime(m_began.isValid() ? m_began.elapsed() : 0);
    m_model->draw(p, still, Appearance::isDark(this), width(), height(), t);
}

} // namespace nolvar

#include "moc_Thinking.cpp"
