/*
 * Holds the pill's measurements and its two flags, and announces each real change by a signal.
 * Both sizes are computed from the stored housing when asked for, so they follow a new measurement
 * without being updated.
 */
#include "seance/screens/NotchModel.h"

#include <algorithm>

namespace nolvar {

NotchModel::NotchModel(QObject* parent) : QObject(parent) {}

void NotchModel::setHasNotch(bool hasNotch) {
    if (hasNotch == m_hasNotch)
        return;
    m_hasNotch = hasNotch;
    emit geometryChanged();
}

void NotchModel::setNotchWidth(double width) {
    if (width == m_notchWidth)
        return;
    m_notchWidth = width;
    emit geometryChanged();
}

void NotchModel::setNotchHeight(double height) {
    if (height == m_notchHeight)
        return;
    m_notchHeight = height;
    emit geometryChanged();
}

void NotchModel::setMidX(double midX) {
    if (midX == m_midX)
        return;
    m_midX = midX;
    emit geometryChanged();
}

void NotchModel::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

void NotchModel::setOpen(bool open, bool animated) {
    // Only `open` is compared: a call that differs just in `animated` does nothing.
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged(open, animated);
}

QSizeF NotchModel::collapsedSize() const {
    if (!m_hasNotch)
        return {132, 30};
    return {m_notchWidth + 168, m_notchHeight};
}

QSizeF NotchModel::expandedSize() const {
    if (!m_hasNotch)
        return {360, 100};
    // A housing of 200 by 32 gives 368 by 32 closed and 380 by 102 open; one 240 wide gives 408 in
    // both states, so opening does not narrow the pill.
    return {std::max(380.0, m_notchWidth + 168), m_notchHeight + 70};
}

} // namespace nolvar

#include "moc_NotchModel.cpp"
