/*
 * Draws one screen's frozen picture under a dimming layer and turns mouse and keyboard input into
 * a pick. Moves update either the hovered window or the dragged region, which is also passed on so
 * that the other shades can draw it. A release asks the selection rules for a pick, while Esc or
 * hiding gives none. Input and stored rectangles are in global coordinates; painting shifts them
 * to the shade's own.
 */
#include "keep/ShadeWindow.h"

#include "design/Metrics.h"
#include "design/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

ShadeWindow::ShadeWindow(QRect screenGeometry, QImage frozen, const QList<PickableWindow>& windows,
                         QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                          Qt::NoDropShadowWindowHint),
      m_frozen(std::move(frozen)), m_windows(windows) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without tracking, moves arrive only while a button is down, and the window under the pointer
    // would not light up before a press.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setGeometry(screenGeometry);
}

void ShadeWindow::setRegion(const std::optional<QRectF>& region) {
    // During a drag the region comes back to the shade that sent it; the equal value stops here
    // without another repaint.
    if (m_region == region)
        return;
    m_region = region;
    update();
}

void ShadeWindow::deliver(std::optional<Picked> picked) {
    // The callback is taken out before the call, so it runs at most once and a later hide delivers
    // nothing. The local copy also keeps it alive while its receiver clears `onDone`.
    if (auto done = std::exchange(onDone, nullptr))
        done(std::move(picked));
}

void ShadeWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->globalPosition();
    if (m_start && (event->buttons() & Qt::LeftButton)) {
        const QRectF region = SelectionRules::dragged(*m_start, p);
        setRegion(region);
        if (onRegion)
            onRegion(region);
        return;
    }
    const auto window = SelectionRules::windowAt(p, m_windows);
    if (window != m_hovered) {
        m_hovered = window;
        update();
    }
}

void ShadeWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_start = event->globalPosition();
    // A press with no move after it must reach the release without a region, so that it counts as
    // a click.
    m_region.reset();
}

void ShadeWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto picked = SelectionRules::release(m_region, event->globalPosition(), m_windows, frontApp);
    m_start.reset();
    // With no pick the callback stays in place, and the user can try again.
    if (picked)
        deliver(picked);
}

void ShadeWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        deliver(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShadeWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // However the shade goes away, the pick ends.
    deliver(std::nullopt);
}

void ShadeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_frozen.isNull())
        painter.drawImage(rect(), m_frozen);
    const QPointF origin = geometry().topLeft();
    std::optional<QRectF> hole;
    double radius = 0;
    if (m_region) {
        // A region crossing screens is drawn in part by each shade: on a screen starting at x
        // 1920, one from 1900 to 2000 runs from -20 to 80, and the widget's edge clips the rest.
        hole = m_region->translated(-origin);
    } else if (m_hovered) {
        hole = m_hovered->frame.translated(-origin);
        radius = Radius::control;
    }
    QPainterPath shade;
    // Under the odd-even rule the inner shape, lying within the outer rectangle, counts as
    // outside, so the scrim leaves it clear.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(rect()));
    if (hole)
        shade.addRoundedRect(*hole, radius, radius);
    painter.fillPath(shade, Palette::scrim.resolve(true));
    if (!hole)
        return;
    painter.setPen(QPen(Palette::accent.resolve(true), 2));
    painter.setBrush(Qt::NoBrush);
    // Moved out by 1, the 2 wide line runs along the outside of the hole and covers none of the
    // picture in it.
    painter.drawRoundedRect(hole->adjusted(-1, -1, 1, 1), radius, radius);
    if (!m_region)
        return;
    // The size, in a pill under the region's bottom-right corner.
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    const QString label = SelectionRules::sizeLabel(*m_region);
    const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, label);
    const QRectF pill = SelectionRules::sizePill(*hole, text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent.resolve(true));
    painter.drawRoundedRect(pill, Radius::tile, Radius::tile);
    painter.setPen(Palette::onBrand.resolve(true));
    // The inset undoes the room sizePill() adds around the text, 12 across and 6 down; the two
    // must change together.
    painter.drawText(pill.adjusted(6, 3, -6, -3), Qt::AlignLeft | Qt::AlignTop, label);
}

} // namespace nolvar

#include "moc_ShadeWindow.cpp"
