#pragma once

#include "design/MCard.h"

namespace nolvar {

// A card with a serif heading over a group of fields: every settings form is one.
class FormCard : public MCard {
    Q_OBJECT
public:
    // The card takes ownership of `content`.
    FormCard(const QString& title, QWidget* content, QWidget* parent = nullptr);
};

} // namespace nolvar
