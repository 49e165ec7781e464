/*
 * Draws a URL as a right-aligned, shortened link button; the stored address stays complete, and a
 * click emits that one through openRequested, not the text on screen.
 */
#include "integrations/LinkText.h"

#include "design/Fonts.h"
#include "design/Palette.h"

#include <QPainter>
#include <QRegularExpression>

namespace nolvar {

LinkText::LinkText(QUrl url, QWidget* parent) : QAbstractButton(parent), m_url(std::move(url)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(shown(m_url));
    setFont(systemFont(13));
    connect(this, &QAbstractButton::clicked, this, [this] { emit openRequested(m_url); });
}

// Both patterns are static so that they compile once, although every paint and size request comes
// through here.
QString LinkText::shown(const QUrl& url) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    static const QRegularExpression slash(QStringLiteral("/$"));
    return url.toString().replace(scheme, QString()).replace(slash, QString());
}

// The text width plus 2, capped at 320: an address 400 wide asks for 320, and paintEvent elides it
// to the width it gets.
QSize LinkText::sizeHint() const {
    const QFontMetrics metrics(font());
    return {qMin(metrics.horizontalAdvance(shown(m_url)) + 2, 320), metrics.height()};
}

void LinkText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Palette::brandText.on(this));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(shown(m_url), Qt::ElideMiddle, width()));
}

} // namespace nolvar

#include "moc_LinkText.cpp"
