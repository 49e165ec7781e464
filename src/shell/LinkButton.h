#pragma once

#include "design/Palette.h"
#include "design/PressStyle.h"

#include <QAbstractButton>
#include <QFont>

namespace nolvar {

// A plain text button without chrome (footer links), dimmed while pressed. Its action is clicked().
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, const QFont& font, const Token& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    Token m_color;
    PressStyle m_press;
};

} // namespace nolvar
