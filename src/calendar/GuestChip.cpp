/*
 * Draws a capsule around a label and, when asked for, a button that requests the chip's removal. A
 * press travels from the button's clicked() to the chip's removeRequested(); the chip doesn't take
 * itself away but leaves that to whoever listens. Whether there is a button is settled in the
 * constructor, so changing it means building a new chip.
 */
#include "calendar/GuestChip.h"
#include "design/PlainTip.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

ChipRemoveButton::ChipRemoveButton(QWidget* parent) : QAbstractButton(parent) {
    // A Tab stop; a click leaves the caret where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(20, 20);
}

void ChipRemoveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    paintIcon(painter, Lucide::named(u"x"), QRectF(4, 4, 12, 12), iconWeight, Palette::textFaint.on(this));
}

void ChipRemoveButton::keyPressEvent(QKeyEvent* event) {
    // A held key presses just once: GuestField moves the focus to a neighbouring guest's button
    // after a removal, and repeats arriving there would take off one guest after another. Space is
    // left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

GuestChip::GuestChip(const QString& label, bool removable, QWidget* parent)
    : QWidget(parent), m_label(new TokenLabel(label, systemFont(13), Palette::text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, 0, removable ? Spacing::xs : Spacing::md, 0);
    row->setSpacing(Spacing::xs);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    if (removable) {
        m_remove = new ChipRemoveButton(this);
        m_remove->setAccessibleName(QStringLiteral("Take ") + label + QStringLiteral(" off"));
        m_remove->setToolTip(plainTip(m_remove->accessibleName()));
        row->addWidget(m_remove, 0, Qt::AlignVCenter);
        connect(m_remove, &QAbstractButton::clicked, this, &GuestChip::removeRequested);
    }
    setFixedHeight(28);
}

QString GuestChip::label() const {
    return m_label->text();
}

QSize GuestChip::sizeHint() const {
    const QMargins m = layout()->contentsMargins();
    int w = m.left() + m.right() + m_label->sizeHint().width();
    // The gap and the button's square, added by hand: they have to follow the row's spacing and
    // the button's fixed size.
    if (m_remove)
        w += 4 + 20;
    return {w, 28};
}

void GuestChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half the height as the radius makes the ends full half circles: 14 at the fixed height of
    // 28.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, Palette::fill.on(this));
}

} // namespace nolvar

#include "moc_GuestChip.cpp"
