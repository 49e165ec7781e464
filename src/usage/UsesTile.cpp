/*
 * Draws one tile of the map and turns hover, focus, mouse and keys into the signals entered, left
 * and tapped, each carrying the tile's key. The tile keeps no hot state of its own: the map
 * answers the signals by calling present() and setDim(). present() stores what paintEvent() needs
 * and starts or ends the constellation, a child widget laid over the face while the tile glows.
 */
#include "usage/UsesTile.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/RingArc.h"
#include "design/TabularDigits.h"
#include "usage/TileConstellation.h"
#include "usage/model/UsageWording.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolvar::usage {

namespace {

// The face is drawn this far inside the widget, so two touching tiles show a gap of 6 between
// them.
constexpr double inset = 3;
constexpr double radius = Radius::control;

QFont tileFont(QFont::Weight weight) {
    QFont font;
    font.setPixelSize(13);
    font.setWeight(weight);
    return font;
}

} // namespace

UsesTile::UsesTile(const QString& key, QWidget* parent) : QWidget(parent), m_key(key) {
    setFocusPolicy(Qt::StrongFocus);
    // Space, Return or a click lights it up.
    setAccessibleRole(this, QAccessible::Button);
    setCursor(Qt::PointingHandCursor);
}

void UsesTile::present(const Tile& tile, double maxV, Measure measure, bool glowing) {
    m_tile = tile;
    m_measure = measure;
    const double share = maxV > 0 ? tile.v / maxV : 0;
    // Shades run from 20 for nothing to 100 for the largest tile; half the largest gives 60. A
    // share that is not finite falls back to 20.
    m_shade = std::isfinite(share) ? std::round(share * 80 + 20) : 20;
    setAccessibleName(tile.label + QStringLiteral(": ") + figureText(measure, tile.v));
    // present() also runs on a relayout, so the constellation is touched only when the glow
    // changes and otherwise keeps running.
    if (glowing != m_glowing) {
        m_glowing = glowing;
        if (glowing) {
            // One dot per 60 square units within limits: a 64 by 64 tile would get 68 and is
            // raised to 150, 200 by 120 gets 400, and 300 by 200 is cut from 1000 to 600.
            const double count = std::min(std::max(tile.w * tile.h / 60, 150.0), 600.0);
            m_constellation = new TileConstellation(int(count), this);
            m_constellation->setCornerRadius(radius);
            m_constellation->setGeometry(rect().adjusted(int(inset), int(inset), -int(inset), -int(inset)));
            m_constellation->show();
        } else if (m_constellation) {
            // It fades out on its own and goes; a new one may fade in meanwhile.
            std::exchange(m_constellation, nullptr)->leave();
        }
    }
    update();
}

void UsesTile::setDim(double opacity) {
    // Called on every tick of the fade; a tile whose opacity stays the same is not repainted.
    if (opacity == m_dim)
        return;
    m_dim = opacity;
    update();
}

void UsesTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The constellation is no part of a layout, so it has to follow the face by hand, also while
    // the tile eases to a new box.
    if (m_constellation)
        m_constellation->setGeometry(rect().adjusted(int(inset), int(inset), -int(inset), -int(inset)));
}

void UsesTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_dim);
    const bool dark = Appearance::isDark(this);
    const QRectF face = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A tile of 6 or less on a side has no face left once the inset is taken off.
    if (face.width() <= 0 || face.height() <= 0)
        return;
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    painter.fillPath(
        shape, mixPerceptual(Palette::fill.resolve(dark), Palette::accent.resolve(dark), m_shade / 100));
    // A fill close to the full accent needs the lighter-on-brand ink: a share of 0.94 gives shade
    // 95 and switches, 0.93 gives 94 and keeps the normal text colour.
    const QColor ink = (m_shade >= 95 ? Palette::onBrand : Palette::text).resolve(dark);
    const double w = width(), h = height();
    const QRectF content = face.adjusted(12, 12, -12, -12);
    const QFont labelFont = tileFont(QFont::DemiBold);
    const QFont figureFont = tileFont(QFont::Normal);
    const QFontMetricsF labelMetrics(labelFont), figureMetrics(figureFont);
    const bool roomy = w >= 96 && h >= 64;
    // On a tile just roomy enough the texts take the place of the icon rather than run over it.
    const bool iconFits = !roomy || content.height() >= 18 + labelMetrics.height() + figureMetrics.height();
    if (!m_glowing && w >= 32 && h >= 32 && iconFits)
        paintIcon(painter, Lucide::named(m_tile.icon), QRectF(content.topLeft(), QSizeF(18, 18)), 1.75, ink);
    if (roomy) {
        painter.setPen(ink);
        painter.setFont(figureFont);
        // The texts are stacked from the bottom up. With a content bottom of 100, a descent of 3
        // and an ascent of 12 the figure's baseline is 97 and the label's 82.
        const double figureBaseline = content.bottom() - figureMetrics.descent();
        drawTabular(
            painter, QPointF(content.left(), figureBaseline),
            figureMetrics.elidedText(figureText(m_measure, m_tile.v), Qt::ElideRight, content.width()));
        painter.setFont(labelFont);
        painter.drawText(
            QPointF(content.left(), figureBaseline - figureMetrics.ascent() - labelMetrics.descent()),
            labelMetrics.elidedText(m_tile.label, Qt::ElideRight, content.width()));
    }
}

void UsesTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit entered(m_key);
}

void UsesTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit left(m_key);
}

void UsesTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release still arrives here when the pointer was dragged off after the press, so the
    // position is checked and such a click is dropped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(m_key);
}

void UsesTile::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus brought by a click is left out: entered would make the tile hot on the press, and the
    // tap on release would then switch it off.
    if (event->reason() != Qt::MouseFocusReason)
        emit entered(m_key);
}

void UsesTile::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A tile still under the pointer stays hot when it loses the focus.
    if (!underMouse())
        emit left(m_key);
}

void UsesTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit tapped(m_key);
        return;
    default:
        // Other keys go to the base class, so they can travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

} // namespace nolvar::usage

#include "moc_UsesTile.cpp"
