#include "design/KeysHandOver.h"

#include "design/FocusRing.h"

#include <QApplication>
#include <QWidget>

namespace nolvar {

namespace {

// The control of the spot's name built again in another form (a chip as a row), in the nearest part that
// stays; null when none.
QWidget* sameNamed(const KeySpot& spot) {
    if (spot.name.isEmpty())
        return nullptr;
    for (const QPointer<QWidget>& part : spot.parts) {
        if (!part || !part->isVisible() || part->window() != spot.window ||
            (spot.leaving && (part == spot.leaving || spot.leaving->isAncestorOf(part))))
            continue;
        for (QWidget* control : part->findChildren<QWidget*>())
            if (control != spot.widget && spot.takes(control) && KeySpot::nameOf(control) == spot.name)
                return control;
    }
    return nullptr;
}

} // namespace

KeysHandOver::KeysHandOver(QWidget* leaving) {
    QWidget* focus = QApplication::focusWidget();
    if (!leaving || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return;
    m_spot = KeySpot::of(focus);
    m_spot.leaving = leaving;
    // Given back as they came: a ring for keys the keyboard brought.
    m_reason = FocusRing::showsKeyboardFocus(focus) ? Qt::TabFocusReason : Qt::OtherFocusReason;
    focus->clearFocus();
}

KeysHandOver::~KeysHandOver() {
    if (!m_spot.window || QApplication::focusWidget())
        return;
    // The control itself when the successor took it over, else the same control built again, in its own
    // form or another, else what stands in its place.
    QWidget* to = m_spot.widget;
    if (!m_spot.takes(to))
        to = m_spot.rebuilt();
    if (!to)
        to = sameNamed(m_spot);
    if (!to)
        to = m_spot.landing();
    if (to && to->window() == m_spot.window)
        KeysLanding::giveBack(to, m_reason);
}

} // namespace nolvar
