#pragma once

#include "design/TokenLabel.h"

namespace nolvar {

// A line that tells a refusal or a failure in place (under a field, over a bar). To assistive technologies
// it is a notification, as a toast is: a screen reader speaks it as it shows, and again when it shows
// another sentence.
class NoticeLine : public TokenLabel {
    Q_OBJECT
public:
    NoticeLine(const QFont& font, const Token& color, QWidget* parent = nullptr);

    // Puts this sentence on the line; a reader hears it at once when the line is already shown.
    void tell(const QString& text);
};

} // namespace nolvar
