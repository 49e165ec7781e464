#include "shell/SearchPaletteLayer.h"

#include "design/Appearance.h"
#include "design/KeysLanding.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "shell/SearchPalette.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace nolvar {

SearchPaletteLayer::SearchPaletteLayer(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_fade(this) {
    connect(&m_fade, &Transition::valueChanged, this, &SearchPaletteLayer::setLevel);
    hide();
}

void SearchPaletteLayer::fadeTo(double target) {
    m_fade.setTarget(target, !Appearance::shared().reducedMotion());
}

void SearchPaletteLayer::setLevel(double level) {
    m_level = level;
    if (m_palette) {
        // The palette draws through an effect only while it fades.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_palette->graphicsEffect());
        if (level >= 1) {
            if (fade)
                m_palette->setGraphicsEffect(nullptr);
        } else {
            if (!fade) {
                fade = new QGraphicsOpacityEffect;
                m_palette->setGraphicsEffect(fade);
            }
            fade->setOpacity(level);
        }
    }
    if (!m_palette && level <= 0) {
        m_leaving = QPixmap();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        hide();
    }
    update();
}

void SearchPaletteLayer::setOpen(bool open) {
    if (open == isOpen())
        return;
    if (!open) {
        // The palette often closes from inside one of its own handlers (Return in its field, which goes on
        // using the field after the signal): it goes once that handler is done.
        SearchPalette* closing = m_palette;
        m_palette = nullptr;
        closing->removeEventFilter(this);
        closing->disconnect(this);
        // It fades out as the picture it made, while clicks reach the window again.
        if (isVisible() && m_level > 0) {
            closing->setGraphicsEffect(nullptr);
            m_leaving = closing->grab();
            m_leavingAt = closing->geometry();
        }
        // The keys go back where they were, if that is still on screen, unless the palette's pick put them
        // elsewhere (the place it opened). They move before the palette hides, which would hand them along
        // the window's Tab order first.
        const KeySpot back = std::exchange(m_returnFocus, KeySpot());
        QWidget* focused = QApplication::focusWidget();
        const bool keysInPalette = focused && (focused == closing || closing->isAncestorOf(focused));
        if (keysInPalette)
            KeysLanding::giveBack(back, Qt::OtherFocusReason);
        closing->hide();
        closing->deleteLater();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        fadeTo(0);
        return;
    }
    m_leaving = QPixmap();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    QWidget* focused = QApplication::focusWidget();
    m_returnFocus =
        KeySpot::of(focused && window()->isAncestorOf(focused) && !isAncestorOf(focused) ? focused : nullptr);
    m_palette = new SearchPalette(m_app, this);
    m_palette->installEventFilter(this);
    connect(m_palette, &SearchPalette::closeRequested, this, &SearchPaletteLayer::closeRequested);
    show();
    raise();
    place();
    setLevel(m_level);
    m_palette->show();
    fadeTo(1);
}

void SearchPaletteLayer::place() {
    if (!m_palette)
        return;
    const int width = std::min(672, std::max(0, this->width() - 32));
    const int top = int(this->height() * 0.12);
    const int height = std::min(m_palette->sizeHint().height(), std::max(0, this->height() - top - 16));
    m_palette->setGeometry((this->width() - width) / 2, top, width, height);
    update();
}

bool SearchPaletteLayer::eventFilter(QObject* watched, QEvent* event) {
    // Only a layout request is looked at: reading the palette pointer while the palette is being destroyed
    // would cast a half-destroyed object.
    if (event->type() == QEvent::LayoutRequest && m_palette && watched == m_palette)
        place();
    return QWidget::eventFilter(watched, event);
}

void SearchPaletteLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SearchPaletteLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_level);
    painter.fillRect(rect(), Palette::scrim.on(this));
    const QRect panel = m_palette ? m_palette->geometry() : m_leavingAt;
    if (m_palette || !m_leaving.isNull())
        paintShadow(painter, panel, Radius::sheet, ShadowToken::lg, Appearance::isDark(this));
    if (!m_palette && !m_leaving.isNull())
        painter.drawPixmap(panel.topLeft(), m_leaving);
}

void SearchPaletteLayer::mousePressEvent(QMouseEvent* event) {
    if (m_palette && !m_palette->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

} // namespace nolvar

#include "moc_SearchPaletteLayer.cpp"
