#include "shell/SearchPaletteLayer.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "shell/SearchPalette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace nolvar {

SearchPaletteLayer::SearchPaletteLayer(AppModel& app, QWidget* parent) : QWidget(parent), m_app(app) {
    hide();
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
        closing->hide();
        closing->deleteLater();
        hide();
        return;
    }
    m_palette = new SearchPalette(m_app, this);
    m_palette->installEventFilter(this);
    connect(m_palette, &SearchPalette::closeRequested, this, &SearchPaletteLayer::closeRequested);
    show();
    raise();
    place();
    m_palette->show();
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
    painter.fillRect(rect(), Palette::scrim.on(this));
    if (m_palette)
        paintShadow(painter, m_palette->geometry(), Radius::sheet, ShadowToken::lg, Appearance::isDark(this));
}

void SearchPaletteLayer::mousePressEvent(QMouseEvent* event) {
    if (m_palette && !m_palette->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

} // namespace nolvar
