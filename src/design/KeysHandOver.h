#pragma once

#include "design/KeysLanding.h"

namespace nolvar {

// A part of the window goes (a page the stack puts away, a part built again beside it) while the keys may be
// in it. They are let go as the hand-over begins, so that Qt hands them to no control along the window's
// chain, and land as it ends, in the same turn, by the one rule: the same control built again outside the
// part, else its place in what stays (KeySpot). A key typed meanwhile waits for no later landing. Nothing
// moves when the keys are not in the part, or when code gave them somewhere meanwhile.
class KeysHandOver {
public:
    explicit KeysHandOver(QWidget* leaving);
    ~KeysHandOver();
    KeysHandOver(const KeysHandOver&) = delete;
    KeysHandOver& operator=(const KeysHandOver&) = delete;

private:
    KeySpot m_spot;
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
};

} // namespace nolvar
