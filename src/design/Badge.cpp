/*
 * Draws a capsule with a short text and, if given, an icon before it. The size hint and the
 * painting lay out the same row from the same constants and font, so a change to one needs the
 * matching change in the other. The tone only picks the two colours, which are resolved at each
 * paint.
 */
#include "design/Badge.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr int badgePadX = 8;
constexpr int badgeGap = Spacing::xs;
constexpr int badgeIconSize = 12;

QFont badgeFont() {
    return systemFont(11, semibold);
}

} // namespace

Badge::Badge(Tone tone, const QString& text, const Lucide* icon, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_text(text), m_icon(icon) {
    // Layouts then neither stretch nor squeeze the badge; its size hint is the size it gets.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

const Token& Badge::foreground(Tone tone) {
    switch (tone) {
    case Tone::neutral:
        return Palette::textMuted;
    case Tone::brand:
        return Palette::brandText;
    case Tone::success:
        return Palette::success;
    case Tone::warning:
        return Palette::warning;
    case Tone::danger:
        break;
    }
    // Danger leaves the switch to land here, so every path returns a token. A tone added without a
    // case of its own would also take the danger colour.
    return Palette::danger;
}

const Token& Badge::background(Tone tone) {
    switch (tone) {
    case Tone::neutral:
        return Palette::fill;
    case Tone::brand:
        return Palette::brandSoft;
    case Tone::success:
        return Palette::successSoft;
    case Tone::warning:
        return Palette::warningSoft;
    case Tone::danger:
        break;
    }
    return Palette::dangerSoft;
}

// No tone changes the size, so a repaint is enough; setText also has to tell the layout.
void Badge::setTone(Tone tone) {
    m_tone = tone;
    update();
}

void Badge::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const {
    // Text 30.2 wide without an icon needs 16 + 30.2 = 46.2, rounded up to 47 so that the text is
    // not cut.
    double width = 2 * badgePadX + QFontMetricsF(badgeFont()).horizontalAdvance(m_text);
    if (m_icon)
        width += badgeIconSize + (m_text.isEmpty() ? 0 : badgeGap);
    return {int(std::ceil(width)), capsuleHeight};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A badge made taller than its capsule keeps it centred: at height 30 it starts at 5.
    const QRectF box(0, (height() - capsuleHeight) / 2.0, width(), capsuleHeight);
    p.fillPath(roundedPath(box, capsuleHeight / 2.0), background(m_tone).on(this));
    const QColor ink = foreground(m_tone).on(this);
    double x = badgePadX;
    if (m_icon) {
        paintIcon(p, *m_icon, QRectF(x, box.center().y() - badgeIconSize / 2.0, badgeIconSize, badgeIconSize), iconWeight,
                  ink);
        x += badgeIconSize + badgeGap;
    }
    p.setFont(badgeFont());
    p.setPen(ink);
    // The text gets one unit more than the padding leaves, as slack for rounding: a 47 wide badge
    // without an icon offers 47 - 8 - 8 + 1 = 32.
    p.drawText(QRectF(x, box.top(), width() - x - badgePadX + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m_text);
}

} // namespace nolvar

#include "moc_Badge.cpp"
