#pragma once

#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/MButton.h"

namespace nolvar::test {

// The shown footer button of a dialog with this title; null while there is none.
inline MButton* footerButton(Dialog* dialog, const QString& title) {
    if (!dialog || !dialog->card())
        return nullptr;
    for (MButton* button : dialog->card()->findChildren<MButton*>())
        if (button->text() == title && button->isVisible())
            return button;
    return nullptr;
}

} // namespace nolvar::test
