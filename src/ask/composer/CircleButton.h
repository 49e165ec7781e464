#pragma once

#include "design/Palette.h"
#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

struct Lucide;

// A 36-point round button with one icon (or the stop square) on a filled circle, in the composer's row and
// the entry composer's footer. Colours are tokens, so both appearances read.
class CircleButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 36;

    // `icon` none draws a filled square (Stop).
    CircleButton(const Lucide* icon, int iconSize, const QString& label, QWidget* parent = nullptr);

    void setIcon(const Lucide* icon);
    void setColors(const Token& ink, const Token& fill);
    void setLabel(const QString& label);
    const Token& ink() const { return m_ink; }
    const Token& fillColor() const { return m_fill; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Lucide* m_icon;
    int m_iconSize;
    Token m_ink = Palette::text;
    Token m_fill = Palette::fill;
    PressStyle m_press;
};

} // namespace nolvar
