#pragma once

#include "ask/model/Keeping.h"
#include "design/Settled.h"

#include <QString>

namespace nolvar {

// What one keep receipt says: the tone, icon and text of its settled line and the button it offers.
struct ReceiptLine {
    enum class Action { none, retry, open };

    Settled::Tone tone = Settled::Tone::busy;
    QString icon;
    QString text;
    Action action = Action::none;

    static ReceiptLine of(const Keeping::Receipt& receipt);

    friend bool operator==(const ReceiptLine&, const ReceiptLine&) = default;
};

} // namespace nolvar
