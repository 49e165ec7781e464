#pragma once

#include "design/Metrics.h"

#include <QProxyStyle>

namespace nolvar {

// The app's look for the Qt controls it does not paint itself, on top of Fusion: thin scroll bars that
// float over their content without arrow buttons, menus padded and rounded like the design system's
// cards with rounded highlights, and the keyboard focus ring that FocusRing draws around any control.
class NolvarStyle : public QProxyStyle {
    Q_OBJECT
public:
    NolvarStyle();

    static constexpr int scrollBarExtent = 10;
    static constexpr double menuRadius = Radius::control;
    static constexpr int menuPadding = Spacing::xsPlus;
    static constexpr int focusMargin = Spacing::xxsPlus;

    // Makes this the application's style and starts the focus ring and the buttons' Return (once).
    static void install();

    // A menu item whose text holds a line break shows two lines: its title, and under it a second line in
    // the faint text colour and a smaller size.
    static constexpr double secondLineScale = 0.88;

    QPalette standardPalette() const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace nolvar
