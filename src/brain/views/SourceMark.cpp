/*
 * Draws a 14-point mark followed by one line of muted text telling where something came from. The
 * constructor settles both wordings once: the visible one, short or long, and the full sentence
 * given to assistive technologies. Sizing and painting then read the stored text with the same
 * font, and painting shortens it where the widget is too narrow for it.
 */
#include "brain/views/SourceMark.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/ProductLogo.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

constexpr double markSide = 14;
constexpr double gap = 6;
constexpr double maxTextWidth = 320;

QFont markFont(bool shortForm) {
    return systemFont(shortForm ? 11 : 13);
}

} // namespace

SourceMark::SourceMark(const QString& source, const QString& name, const QString& place, bool shortForm,
                       QWidget* parent)
    : QWidget(parent), m_source(source), m_short(shortForm) {
    const QString shown = shownPlace(source, place);
    // The "mac" source never has a shown place, so its short form falls back to the name, as does
    // that of a source with an empty place.
    m_text = shortForm ? (shown.isEmpty() ? name : shown) : sentence(source, name, place);
    setAccessibleName(sentence(source, name, place));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString SourceMark::shownPlace(const QString& source, const QString& place) {
    return source == QLatin1String("mac") ? QString() : place;
}

QString SourceMark::sentence(const QString& source, const QString& name, const QString& place) {
    const QString shown = shownPlace(source, place);
    return QStringLiteral("From ") + name + (shown.isEmpty() ? QString() : QStringLiteral(", ") + shown);
}

bool SourceMark::hasLogo(const QString& source) {
    static const QStringList logos{"slack", "notion", "figma", "veskan", "tidwelt"};
    return logos.contains(source);
}

QSize SourceMark::sizeHint() const {
    const QFontMetricsF metrics(markFont(m_short));
    // Longer text is capped here and elided in paintEvent, so the hint is at most 14 + 6 + 320 =
    // 340 wide. Rounding up keeps a lost fraction from eliding the last letters.
    const double text = std::min(maxTextWidth, metrics.horizontalAdvance(m_text));
    return QSize(int(std::ceil(markSide + gap + text)), int(std::ceil(std::max(markSide, metrics.height()))));
}

void SourceMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor muted = Palette::textMuted.on(this);
    const QRectF mark(0, (height() - markSide) / 2, markSide, markSide);
    if (hasLogo(m_source))
        ProductLogo{m_source, markSide}.paint(painter, mark, this);
    else
        paintIcon(painter,
                  Lucide::named(m_source == QLatin1String("mac") ? u"app-window" : u"message-circle"), mark,
                  1.75, muted);
    const QFont font = markFont(m_short);
    painter.setFont(font);
    painter.setPen(muted);
    const double left = markSide + gap;
    // Under 20 points of width nothing is left for the text, and the floor keeps the rectangle
    // from turning negative.
    const double width = std::max(0.0, double(this->width()) - left);
    painter.drawText(QRectF(left, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width));
}

} // namespace nolvar
