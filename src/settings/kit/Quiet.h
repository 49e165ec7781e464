#pragma once

#include "design/TokenLabel.h"

namespace nolvar {

// A muted note of 13 points that wraps onto as many lines as it needs.
class Quiet : public TokenLabel {
    Q_OBJECT
public:
    explicit Quiet(const QString& text, QWidget* parent = nullptr);
};

} // namespace nolvar
