/*
 * Shows a list of points in a popover opened by hovering, clicking or the keyboard. Hovering goes
 * through a one-shot timer, while clicks and keys act at once through trigger(); both end in
 * setOpen(), which makes, reuses or replaces the popover. m_pinned marks a tip opened or held by a
 * click or key, and while it is set hovering changes nothing. The popover's dismissed signal
 * brings these flags back to the closed state.
 */
#include "design/InfoTip.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/Popover.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The points of the tip: a check and the text of each, 280 points wide. Each point is a stop the keys
// reach, read as its text.
QWidget* makeContent(const QStringList& items) {
    auto* content = new QWidget;
    content->setFixedWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    column->setSpacing(Spacing::sm);
    for (const QString& item : items) {
        auto* point = new QWidget;
        point->setFocusPolicy(Qt::TabFocus);
        setAccessibleRole(point, QAccessible::StaticText);
        point->setAccessibleName(item);
        auto* row = new QHBoxLayout(point);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::sm);
        auto* check = new Icon(Lucide::named(u"check"), 16, iconWeight, Palette::brandText);
        // The stretch below keeps the check at the top, beside the first line of a text that
        // wraps.
        auto* iconBox = new QVBoxLayout;
        iconBox->setContentsMargins(0, Spacing::xxs, 0, 0);
        iconBox->addWidget(check);
        iconBox->addStretch();
        row->addLayout(iconBox);
        auto* text = new TokenLabel(item, systemFont(13), Palette::text);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(text, 1);
        column->addWidget(point);
    }
    return content;
}

} // namespace

InfoTip::InfoTip(const QString& label, const QStringList& items, QWidget* parent)
    : QAbstractButton(parent), m_items(items), m_press(this) {
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    m_hovering.setSingleShot(true);
    connect(&m_hovering, &QTimer::timeout, this, [this] { setOpen(m_pendingOpen); });
    connect(this, &QAbstractButton::clicked, this, &InfoTip::trigger);
    // With no points the button takes no room, and trigger(), hoverChanged() and setOpen() return
    // early, so showing it by mistake opens nothing.
    if (items.isEmpty()) {
        setFixedSize(0, 0);
        setVisible(false);
    } else {
        setFixedSize(24, 24);
    }
}

InfoTip::~InfoTip() {
    if (m_popover) {
        // Disconnected first, so that a dismissed signal sent during the delete cannot run the
        // handler on a tip being destroyed.
        m_popover->disconnect(this);
        delete m_popover;
    }
}

QSize InfoTip::sizeHint() const {
    return m_items.isEmpty() ? QSize(0, 0) : QSize(24, 24);
}

void InfoTip::trigger() {
    if (m_items.isEmpty())
        return;
    m_hovering.stop();
    // Keys open and pin, and do not toggle: a tip already open by hovering is reopened with the
    // focus inside it.
    if (m_byKeys) {
        m_pinned = true;
        setOpen(true, true);
        return;
    }
    if (m_open && !m_pinned) {
        m_pinned = true; // opened by hovering: the click holds it open
        return;
    }
    // A click on a closed tip opens and pins it; one on a pinned tip unpins and closes it. After a
    // hover, then, the first click pins and the second closes.
    m_pinned = !m_open;
    setOpen(!m_open);
}

void InfoTip::hoverChanged(bool inside) {
    if (m_pinned || m_items.isEmpty())
        return;
    // Each change replaces the one still waiting. Crossing the button in 120 ms never reaches the
    // 200 ms opening, and coming back within 150 ms of leaving cancels the closing.
    m_hovering.stop();
    m_pendingOpen = inside;
    m_hovering.start(inside ? 200 : 150);
}

void InfoTip::setOpen(bool open, bool keys) {
    if (m_items.isEmpty())
        return;
    m_open = open;
    if (open) {
        // A popover that takes the keys grabs them as a popup does, and closes on a click outside; the one
        // the pointer opens leaves them where they are.
        if (m_popover && m_keysInside != keys) {
            // Cut off before it is withdrawn: a dismissed signal from the old popover would clear
            // the m_open and m_pinned just set for the new one.
            m_popover->disconnect(this);
            m_popover->withdraw();
            m_popover->deleteLater();
            m_popover = nullptr;
        }
        m_keysInside = keys;
        if (!m_popover) {
            m_popover = new Popover(makeContent(m_items),
                                    keys ? Popover::Mode::grabbing : Popover::Mode::passive, this);
            m_popover->setAccessibleName(accessibleName());
            connect(m_popover, &Popover::dismissed, this, [this] {
                // Otherwise a hover still waiting could open the tip again just after it was
                // dismissed.
                m_hovering.stop();
                m_open = false;
                m_pinned = false;
                update();
            });
        }
        m_popover->present();
        // The first widget found is the first point, a direct child of the content, so the focus
        // starts at the top of the list.
        if (keys)
            if (auto* first = m_popover->content()->findChild<QWidget*>(); first)
                first->setFocus(Qt::TabFocusReason);
    } else if (m_popover) {
        m_popover->withdraw();
    }
    update();
}

void InfoTip::paintEvent(QPaintEvent*) {
    if (m_items.isEmpty())
        return;
    QPainter p(this);
    p.setOpacity(m_press.opacity());
    const QRectF square((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16);
    paintIcon(p, Lucide::named(u"info"), square, iconWeight,
              (m_open ? Palette::text : Palette::textMuted).on(this));
}

void InfoTip::enterEvent(QEnterEvent* event) {
    hoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void InfoTip::keyReleaseEvent(QKeyEvent* event) {
    // Space (and Return, which the application turns into Space) clicks on the release.
    const QScopedValueRollback byKeys(m_byKeys, event->key() == Qt::Key_Space && !event->isAutoRepeat());
    // The base class emits clicked() within this call, so trigger() runs while m_byKeys is set.
    // The rollback then restores it, and a later mouse click is not taken for a key.
    QAbstractButton::keyReleaseEvent(event);
}

void InfoTip::leaveEvent(QEvent* event) {
    hoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

} // namespace nolvar

#include "moc_InfoTip.cpp"
