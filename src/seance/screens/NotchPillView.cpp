/*
 * Draws the pill and its card from a single number, the openness, which runs from 0 to 1 and which
 * the model's open signal drives through an animation. The pill's rectangle, its outline, the
 * card's fade and the Stop button's place are all computed from it, so painting, click tests and
 * listeners to the outline agree at each step. Signals from the séance either just repaint, since
 * the title and clock are read at paint time, or pass through the meter and live-line updates,
 * which hold state of their own. A click on the pill, or a finished stop, ends in the same request
 * to open the séance screen.
 */
#include "seance/screens/NotchPillView.h"

#include "design/BrandMark.h"
#include "design/Ease.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/TabularDigits.h"
#include "seance/Seance.h"
#include "seance/screens/LevelBars.h"
#include "seance/screens/NotchModel.h"
#include "seance/screens/NotchShape.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace nolvar {

using C = SeanceState::Case;

namespace {

QFont clockFont() {
    return systemFont(13, semibold);
}

QFont titleFont() {
    QFont font = serifFont(TextStep::lg);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.288);
    return font;
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

// Non-finite, negative and huge values become 0 before the cast, because converting a double that
// does not fit in a qint64 is undefined. 59.9 gives "0:59", and 3723 gives "1:02:03": 3723 / 3600
// is 1, 3723 / 60 % 60 is 2 and 3723 % 60 is 3.
QString pillClock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18)
        seconds = 0;
    const qint64 s = qint64(std::floor(seconds));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

StopCircle::StopCircle(QWidget* parent) : QAbstractButton(parent), m_press(this) {
    setFixedSize(side, side);
    setToolTip(QStringLiteral("Stop"));
    setAccessibleName(QStringLiteral("Stop"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// Only the circle takes clicks, not the corners of its square. The squared radius is 34 * 34 / 4 =
// 289, while a corner lies at 17 * 17 + 17 * 17 = 578 from the centre. A press there is ignored by
// the button and goes on to the pill behind it.
bool StopCircle::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= side * side / 4.0;
}

void StopCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::brand.on(this));
    painter.drawEllipse(QRectF(rect()));
    QPainterPath square;
    square.addRoundedRect(QRectF(QRectF(rect()).center() - QPointF(5.5, 5.5), QSizeF(11, 11)), Radius::glyph,
                          Radius::glyph);
    painter.fillPath(square, Palette::onBrand.on(this));
}

NotchPillView::NotchPillView(NotchModel& model, Seance& seance, QWidget* parent)
    : QWidget(parent), m_model(model), m_seance(seance), m_stop(new StopCircle(this)), m_glow(this),
      m_line(liveLine(seance)) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_stop->hide();
    m_animation.setEasingCurve(easeOut());
    // Each animation step must do all of this: the button is a child widget that a repaint does
    // not move, and a window cut to the outline has to follow it.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_openness = value.toDouble();
        placeStop();
        update();
        emit outlineChanged();
    });
    const Ease& fade = quickEase();
    setUnitEase(m_lineFade, fade);
    connect(&m_lineFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_lineShown = value.toDouble();
        update();
    });
    // Stopping the fade early does not emit `finished`, so the old line is dropped only when a
    // fade runs to its end; updateLine() deals with the interrupted case itself.
    connect(&m_lineFade, &QVariantAnimation::finished, this, [this] { m_fading.clear(); });
    connect(&m_glow, &LevelGlow::changed, this, qOverload<>(&QWidget::update));
    connect(&model, &NotchModel::openChanged, this, &NotchPillView::animateOpen);
    connect(&model, &NotchModel::geometryChanged, this, [this] {
        placeStop();
        update();
        emit outlineChanged();
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { runStop(); });
    for (auto signal : {&Seance::stateChanged, &Seance::elapsedChanged, &Seance::typedTitleChanged,
                        &Seance::plannedChanged})
        connect(&seance, signal, this, qOverload<>(&QWidget::update));
    // The state is watched as well as the level, so that the meter drops to 0 as listening ends,
    // even if no further level arrives.
    for (auto signal : {&Seance::stateChanged, &Seance::levelChanged})
        connect(&seance, signal, this, &NotchPillView::updateMeter);
    for (auto signal : {&Seance::stateChanged, &Seance::previewsChanged, &Seance::linesChanged})
        connect(&seance, signal, this, &NotchPillView::updateLine);
    // A view built while the model is already open starts fully open, with no animation. The
    // openness has to be set before placeStop() reads it.
    m_openness = model.open() ? 1 : 0;
    updateMeter();
    placeStop();
}

void NotchPillView::updateMeter() {
    // A level left over from listening is not shown in the other states.
    const double level = m_seance.state().is(C::listening) ? m_seance.level() : 0;
    m_glow.setLevel(level, isVisible());
}

// A new live line cross-fades with the one it replaces; while the card is closed it just takes its place.
void NotchPillView::updateLine() {
    const QString line = liveLine(m_seance);
    // Signals that leave the text as it was must not restart the fade.
    if (line == m_line)
        return;
    // A line that comes during a fade replaces both texts: the one that was fading in now fades
    // out, and the older one disappears at once.
    m_lineFade.stop();
    m_fading = m_line;
    m_line = line;
    m_lineShown = 0;
    if (m_openness <= 0 || !isVisible()) {
        m_fading.clear();
        m_lineShown = 1;
    } else {
        m_lineFade.start();
    }
    update();
}

// The partial texts are visited in the order of the map's keys, not by which changed last.
QString NotchPillView::liveLine(const Seance& seance) {
    const QMap<QString, QString> previews = seance.previews();
    for (const QString& text : previews)
        if (!text.isEmpty())
            return text;
    if (!seance.lines().isEmpty())
        return seance.lines().constLast().text;
    if (seance.state().is(C::preparing))
        return QStringLiteral("Getting ready");
    return QStringLiteral("Listening");
}

// The animation starts from the present openness, so a card that is closed while 0.4 open goes
// from 0.4 to 0 rather than from 1. Without animation no value steps arrive, so this does the same
// work as their handler, once.
void NotchPillView::animateOpen(bool open, bool animated) {
    m_animation.stop();
    const double target = open ? 1 : 0;
    if (!animated) {
        m_openness = target;
        placeStop();
        update();
        emit outlineChanged();
        return;
    }
    m_animation.setDuration(open ? 300 : 150);
    m_animation.setStartValue(m_openness);
    m_animation.setEndValue(target);
    m_animation.start();
}

// The pill hangs from the top edge, centred across the view. Between a closed width of 200 and an
// open one of 400, an openness of 0.5 gives 300; in a view 500 wide its left edge is then at 100.
QRectF NotchPillView::pillRect() const {
    const QSizeF closed = m_model.collapsedSize();
    const QSizeF opened = m_model.expandedSize();
    const QSizeF size(mix(closed.width(), opened.width(), m_openness),
                      mix(closed.height(), opened.height(), m_openness));
    return QRectF(QPointF((width() - size.width()) / 2, 0), size);
}

// Painting, clipping and click tests all use this path, so what is clickable is what is drawn.
QPainterPath NotchPillView::outline() const {
    const bool notch = m_model.hasNotch();
    const NotchShape shape =
        NotchShape::between(NotchShape::outline(notch, false), NotchShape::outline(notch, true), m_openness);
    return shape.path(pillRect());
}

void NotchPillView::placeStop() {
    const bool notch = m_model.hasNotch();
    const QRectF pill = pillRect();
    const double topRow = notch ? m_model.notchHeight() : 30;
    const double side = notch ? 24 : 14;
    const double top = pill.top() + topRow + (notch ? 8 : 4);
    const double bottom = pill.bottom() - 16;
    // The button is centred between the top row and the bottom margin, and sits up to 8 higher
    // while the card is not fully open. Without a notch, an open pill 100 high gives top 34 and
    // bottom 84, so y = 34 + (50 - 34) / 2 = 42.
    const double y = top + (bottom - top - StopCircle::side) / 2 - (1 - m_openness) * 8;
    m_stop->move(int(std::round(pill.right() - side - StopCircle::side)), int(std::round(y)));
    // Hidden for the first half of the opening, so it takes no clicks while the card is barely
    // there.
    m_stop->setVisible(m_openness > 0.5);
}

void NotchPillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStop();
    emit outlineChanged();
}

void NotchPillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, Qt::black);
    // The card is laid out for its full height, so the clip is what keeps its text inside a pill
    // that is still growing.
    painter.setClipPath(shape);

    const bool notch = m_model.hasNotch();
    const QRectF pill = pillRect();
    const double topRow = notch ? m_model.notchHeight() : 30;
    const double pad = notch ? 24 : 12;
    const double mid = pill.top() + topRow / 2;

    // The mark on the left.
    painter.save();
    painter.translate(pill.left() + pad, mid - 7);
    // A point at 100 in the mark's path lands 14 from its origin; with the shift of 7 above the
    // middle, a mark of that height is centred in the top row.
    painter.scale(14 / 100.0, 14 / 100.0);
    painter.fillPath(brandMarkPath(), Palette::brand.resolve(false));
    painter.restore();

    // The meter and the running time on the right.
    const QString clock = pillClock(m_seance.elapsed());
    // Digits of fixed width: the meter is placed from the clock's width and stays put as seconds pass.
    const double clockWidth = tabularAdvance(QFontMetricsF(clockFont()), clock);
    double x = pill.right() - pad - clockWidth;
    painter.setFont(clockFont());
    painter.setPen(Qt::white);
    drawTabular(painter, QRectF(x, pill.top(), clockWidth + 1, topRow), Qt::AlignVCenter | Qt::AlignLeft,
                clock);
    const QSizeF meter = LevelBars::meterSize() * 0.8;
    // The right side is laid out from the edge inwards. With the pill's right edge at 300, a pad
    // of 12, a clock 30 wide and a scaled meter 24 wide, the clock starts at 258 and the meter at
    // 258 - 7 - 24 = 227.
    x -= 7 + meter.width();
    const QColor on = Palette::accent.on(this);
    QColor off = on;
    off.setAlphaF(0.35f);
    painter.save();
    painter.translate(x, mid - meter.height() / 2);
    painter.scale(0.8, 0.8);
    LevelBars::paint(painter, QPointF(0, 0), m_glow.amounts(), on, off);
    painter.restore();

    if (m_openness <= 0)
        return;
    // The card: the title and the live line, fading in from the top.
    painter.setOpacity(m_openness);
    const double side = notch ? 24 : 14;
    const double top = pill.top() + topRow + (notch ? 8 : 4) - (1 - m_openness) * 8;
    // Measured from the open height, not the present one, so the text does not drift with the
    // growing bottom edge; it only slides down the last 8 as the card opens.
    const double bottom = pill.top() + m_model.expandedSize().height() - 16 - (1 - m_openness) * 8;
    const double textLeft = pill.left() + side;
    // Room is kept for the Stop button and a gap of 14 even while the button is hidden, so the
    // text does not reflow when it appears.
    const double textRight = pill.right() - side - StopCircle::side - 14;
    const double textWidth = std::max(0.0, textRight - textLeft);
    const QFontMetricsF titleMetrics(titleFont());
    const QFont lineFont = systemFont(12);
    const QFontMetricsF lineMetrics(lineFont);
    const double block = titleMetrics.height() + 3 + lineMetrics.height();
    double y = top + (bottom - top - block) / 2;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_seance.effectiveTitle(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 3;
    painter.setFont(lineFont);
    QColor faded(Qt::white);
    faded.setAlphaF(0.6f);
    painter.setPen(faded);
    const QRectF lineRect(textLeft, y, textWidth, lineMetrics.height());
    auto drawLine = [&](const QString& text, double opacity) {
        painter.setOpacity(m_openness * opacity);
        // Cut on the left, unlike the title, so that the latest words stay in view.
        painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                         lineMetrics.elidedText(text, Qt::ElideLeft, textWidth));
    };
    if (!m_fading.isEmpty())
        drawLine(m_fading, 1 - m_lineShown);
    drawLine(m_line, m_lineShown);
}

void NotchPillView::mousePressEvent(QMouseEvent* event) {
    // A press outside the outline is left unaccepted, and a release after it asks for nothing.
    m_pressed = outline().contains(event->position());
    event->setAccepted(m_pressed);
}

void NotchPillView::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = outline().contains(event->position());
    // Both press and release must fall inside the outline; dragging off the pill cancels the
    // click.
    if (m_pressed && inside)
        emit openRequested();
    m_pressed = false;
}

QCoro::Task<> NotchPillView::runStop() {
    // The view may be destroyed while the stop is awaited, so after the wait it is reached only
    // through this guarded pointer.
    QPointer<NotchPillView> self(this);
    co_await m_seance.stop();
    if (self)
        emit self->openRequested();
}

} // namespace nolvar

#include "moc_NotchPillView.cpp"
