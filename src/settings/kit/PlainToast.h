#pragma once

#include "session/Toasts.h"

namespace nolvar {

// A toast without a button, removed after 3500 ms; danger for failures.
inline void showPlain(Toasts& toasts, const QString& text, bool danger = false) {
    Toasts::Toast toast;
    toast.text = text;
    toast.danger = danger;
    toasts.present(toast);
}

} // namespace nolvar
