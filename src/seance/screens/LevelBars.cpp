/*
 * Turns a level into five bars and draws them with colours that fade between unlit and lit.
 * LevelBars::setLevel() hands the level to its LevelGlow, which compares the bars to light with
 * its current target and eases or jumps there; each changed() repaints the widget with the amounts
 * of that moment. The threshold rule, the size and the drawing are static, so they also work
 * without a LevelBars widget.
 */
#include "seance/screens/LevelBars.h"

#include "design/Ease.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nolvar {

namespace {

// One height per bar. The tallest equals the height in meterSize(), so the centred bars start 5,
// 2.5, 0, 2.5 and 5 below the top.
constexpr std::array<double, LevelBars::bars> heights = {8, 13, 18, 13, 8};

QColor mixColor(const QColor& from, const QColor& to, double t) {
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace

LevelGlow::LevelGlow(QObject* parent) : QObject(parent) {
    const Ease& ease = quickEase();
    setUnitEase(m_animation, ease);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animated value is the fraction of the way from m_from to m_to: at 0.25, a bar going
        // from 0 to 1 stands at 0.25.
        const double t = value.toDouble();
        for (std::size_t i = 0; i < m_now.size(); ++i)
            m_now[i] = m_from[i] + (m_to[i] - m_from[i]) * t;
        emit changed();
    });
}

LevelGlow::Amounts LevelGlow::target(double level) {
    Amounts lit{};
    for (int i = 0; i < LevelBars::bars; ++i)
        lit[std::size_t(i)] = LevelBars::isLit(i, level) ? 1 : 0;
    return lit;
}

void LevelGlow::setLevel(double level, bool animate) {
    const Amounts to = target(level);
    // An equal target leaves a running ease alone instead of starting it over. Without `animate`
    // the drawn amounts must match too, otherwise the ease is cut short by a jump.
    if (to == m_to && (animate || m_now == to))
        return;
    m_animation.stop();
    // Starting from the amounts drawn now, not from the old target, avoids a jump in colour when
    // the level changes in the middle of an ease.
    m_from = m_now;
    m_to = to;
    if (!animate) {
        m_now = to;
        emit changed();
        return;
    }
    m_animation.start();
}

LevelBars::LevelBars(const Token& on, double offOpacity, QWidget* parent)
    : QWidget(parent), m_on(on), m_offOpacity(offOpacity), m_glow(this) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_glow, &LevelGlow::changed, this, qOverload<>(&QWidget::update));
}

void LevelBars::setLevel(double level) {
    m_level = level;
    // A meter that is not visible jumps, so it shows the right bars at once when it appears.
    m_glow.setLevel(level, isVisible());
}

bool LevelBars::isLit(int bar, double level) {
    if (!std::isfinite(level))
        return false;
    // Level 0.3 gives 1.5, which exceeds 0.05, 0.65 and 1.25 but not 1.85, so three bars are lit.
    // Level 0 lights none, and all five are lit above 0.49.
    return level * 5 > bar * 0.6 + 0.05;
}

int LevelBars::litCount(double level) {
    int lit = 0;
    for (int i = 0; i < bars; ++i)
        lit += isLit(i, level) ? 1 : 0;
    return lit;
}

QSizeF LevelBars::meterSize() {
    // Five bars of 3 and four gaps of 2.5 make 25 by 18.
    return {bars * barWidth + (bars - 1) * gap, 18};
}

void LevelBars::paint(QPainter& painter, const QPointF& origin, const LevelGlow::Amounts& lit,
                      const QColor& on, const QColor& off) {
    const double height = meterSize().height();
    for (int i = 0; i < bars; ++i) {
        const double h = heights[std::size_t(i)];
        const QRectF bar(origin.x() + i * (barWidth + gap), origin.y() + (height - h) / 2, barWidth, h);
        QPainterPath path;
        path.addRoundedRect(bar, barWidth / 2, barWidth / 2);
        painter.fillPath(path, mixColor(off, on, lit[std::size_t(i)]));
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
    // The opacity multiplies the colour's own alpha, so a token that is already translucent gets
    // fainter still.
    off.setAlphaF(float(on.alphaF() * m_offOpacity));
    const QSizeF size = meterSize();
    paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_glow.amounts(),
          on, off);
}

} // namespace nolvar

#include "moc_LevelBars.cpp"
