/*
 * Draws the listening capsule and keeps its meter, label and Stop button in step with the séance.
 * The owner passes level, elapsed time and phase to set(), which updates all three children
 * together; a click on Stop comes out as stopRequested(), and the bar does not change its own
 * state on it. The widget is taller than the capsule it paints, because the shadow needs room
 * inside the widget's bounds.
 */
#include "seance/screens/ListeningBar.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"
#include "seance/Seance.h"
#include "seance/screens/LevelBars.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

const QString stopText = QStringLiteral("Stop");

// Rounded up to whole pixels so that the shadow is not clipped. The fixed height, the row's
// margins and capsule() all use this value and must agree, or the children would sit off the
// capsule's centre.
int shadowRoom() {
    return int(std::ceil(ShadowToken::md.reach()));
}

} // namespace

StopCapsule::StopCapsule(QWidget* parent) : QAbstractButton(parent), m_press(this) {
    setText(stopText);
    setAccessibleName(stopText);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take the keyboard focus from where it is.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // This has to come after setText(), which replaces the button's shortcut with the one its text
    // defines, here none.
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
}

QSize StopCapsule::sizeHint() const {
    // Measured with the font that paintEvent() draws with; if the two differ, the word may be cut
    // off. A word 28 wide gives 16 + 14 + 6 + 28 + 16 = 80.
    const int textWidth = QFontMetrics(systemFont(13, semibold)).horizontalAdvance(stopText);
    return {16 + 14 + 6 + textWidth + 16, 30};
}

void StopCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    const QRectF bounds = rect();
    painter.fillPath(roundedPath(bounds, bounds.height() / 2), Palette::onBrand.on(this));
    const QColor ink = Palette::brand.on(this);
    paintIcon(painter, Lucide::named(u"square"), QRectF(16, bounds.height() / 2 - 7, 14, 14), iconWeight,
              ink);
    painter.setFont(systemFont(13, semibold));
    painter.setPen(ink);
    // The text starts at 36, after the left padding, the icon and the gap, and its rectangle runs
    // on to the right edge over the padding there.
    painter.drawText(QRectF(16 + 14 + 6, 0, bounds.width() - 36, bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, stopText);
}

ListeningBar::ListeningBar(QWidget* parent)
    : QWidget(parent), m_meter(new LevelBars(Palette::onBrand, 0.35, this)),
      m_time(new TokenLabel(QString(), systemFont(15, semibold), Palette::onBrand, this)),
      m_stop(new StopCapsule(this)) {
    m_time->setTabularDigits(true);
    const int room = shadowRoom();
    // With a shadow room of 12 the widget is 54 + 24 = 78 high.
    setFixedHeight(barHeight + 2 * room);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // Room for the shadow above and below; at the sides the capsule's round ends keep it small.
    row->setContentsMargins(Spacing::lgPlus, room, Spacing::sm, room);
    row->setSpacing(Spacing::md);
    row->addWidget(m_meter, 0, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    connect(m_stop, &QAbstractButton::clicked, this, &ListeningBar::stopRequested);
    set(0, 0, true);
}

void ListeningBar::set(double level, double elapsed, bool preparing) {
    // While preparing, the given level is ignored and the meter stays dark.
    m_meter->setLevel(preparing ? 0 : level);
    // When clockLabel() has no label for this time, the clock is left empty.
    const QString clock = clockLabel(elapsed).value_or(QString());
    m_time->setText(preparing ? QStringLiteral("Getting ready") : clock);
    // Disabling the button also turns off its shortcut.
    m_stop->setEnabled(!preparing);
    setAccessibleName(preparing ? QStringLiteral("Getting ready") : QStringLiteral("Listening, ") + clock);
}

QRectF ListeningBar::capsule() const {
    const int room = shadowRoom();
    // Takes off the rows added for the shadow, so a widget 78 high with a room of 12 leaves a
    // capsule of 54 with a radius of 27.
    return QRectF(rect()).adjusted(0, room, 0, -room);
}

void ListeningBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    const double radius = shape.height() / 2;
    // The shadow goes first, since the fill has to cover the part of it under the capsule.
    paintShadow(painter, shape, radius, ShadowToken::md, Appearance::isDark(this));
    painter.fillPath(roundedPath(shape, radius), Palette::brand.on(this));
}

} // namespace nolvar

#include "moc_ListeningBar.cpp"
