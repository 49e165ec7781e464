#pragma once

#include <QColor>

namespace nolvar {

// `from` mixed with `to` by `amount` (0: from, 1: to) in the OKLab space, where equal steps look equal;
// alpha is mixed linearly.
QColor mixPerceptual(const QColor& from, const QColor& to, double amount);

} // namespace nolvar
