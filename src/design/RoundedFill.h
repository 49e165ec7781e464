#pragma once

#include "design/Palette.h"

#include <QWidget>

namespace nolvar {

// One colour in a rounded rectangle behind the widget's children, within its contents margins: a
// question's bubble, a link's quiet row, the quick replies.
class RoundedFill : public QWidget {
    Q_OBJECT
public:
    RoundedFill(double radius, const Token& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    Token m_colour;
};

} // namespace nolvar
