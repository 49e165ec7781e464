/*
 * Draws an icon, a title and a host on one line as a clickable button, and shares the width out
 * among them. sizeHint() asks for the room both texts need, and room() divides the width really
 * given. The painting and the two shown texts all go through room(), so what they report is what
 * is drawn.
 */
#include "brain/entry/PageLink.h"

#include "design/ElidedLine.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"

#include <QPainter>

#include <algorithm>

namespace nolvar {

namespace {

constexpr int iconPoints = 15;

} // namespace

// With no title the host moves into m_title and m_host stays empty, so an empty m_host means there
// is one text to measure and draw.
PageLink::PageLink(const QString& title, const QString& host, QWidget* parent)
    : QAbstractButton(parent), m_title(title.isEmpty() ? host : title),
      m_host(title.isEmpty() ? QString() : host), m_press(new PressStyle(this)) {
    setFont(systemFont(13));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_title.isEmpty() ? QStringLiteral("Open the page") : m_title);
    // The layout may shrink the link below its hint, down to the bare icon, but should not stretch
    // it past its text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

PageLink::Room PageLink::room() const {
    const QFontMetrics metrics(font());
    const int text = std::max(0, width() - iconPoints - Spacing::xsPlus);
    // A pixel more than the advance: eliding measures the laid-out line, which can end a fraction past it.
    const int title = metrics.horizontalAdvance(elidedLine(metrics, m_title, text)) + 1;
    if (m_host.isEmpty())
        return {std::min(title, text), 0};
    // The host keeps its room until the title has given up all of its own.
    const int host = metrics.horizontalAdvance(m_host) + 1;
    // With 200 pixels for both, a host of 80 and a title of 300, the title gets 120 and the host
    // its 80. With 60 for both, the title gets 0 and the host is cut to 60.
    const int both = std::max(0, text - Spacing::xsPlus);
    return {std::min(title, std::max(0, both - host)), std::min(host, both)};
}

QString PageLink::shownTitle() const {
    return elidedLine(QFontMetrics(font()), m_title, room().title);
}

QString PageLink::shownHost() const {
    return elidedLine(QFontMetrics(font()), m_host, room().host);
}

QSize PageLink::sizeHint() const {
    const QFontMetrics metrics(font());
    // A very long title asks for no more than a line can hold; the layout gives it what there is.
    int width =
        iconPoints + Spacing::xsPlus + metrics.horizontalAdvance(elidedLine(metrics, m_title, 4096)) + 1;
    if (!m_host.isEmpty())
        width += Spacing::xsPlus + metrics.horizontalAdvance(m_host) + 1;
    return {width, std::max(iconPoints, metrics.height())};
}

QSize PageLink::minimumSizeHint() const {
    return {iconPoints, std::max(iconPoints, QFontMetrics(font()).height())};
}

void PageLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press->opacity());
    painter.setFont(font());
    const QColor brand = Palette::brandText.on(this);
    const QRectF icon(0, (height() - iconPoints) / 2.0, iconPoints, iconPoints);
    paintIcon(painter, Lucide::named(u"external-link"), icon, iconWeight, brand);
    const Room space = room();
    int x = iconPoints + Spacing::xsPlus;
    painter.setPen(brand);
    painter.drawText(QRect(x, 0, space.title, height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    if (m_host.isEmpty())
        return;
    // The host follows the title as drawn, not the room kept for it, since an elided title can be
    // narrower than its room.
    x += painter.fontMetrics().horizontalAdvance(shownTitle()) + Spacing::xsPlus;
    painter.setPen(Palette::textMuted.on(this));
    painter.drawText(QRect(x, 0, space.host, height()), Qt::AlignLeft | Qt::AlignVCenter, shownHost());
}

} // namespace nolvar

#include "moc_PageLink.cpp"
