/*
 * Adapts Fusion to the app's palette and shapes, and leaves to Fusion whatever it does not handle.
 * install() puts the style and palette in place and starts the keyboard and focus helpers. After
 * that Qt calls the overrides: metrics, hints and sizes settle the layout, then the draw methods
 * paint into it. Both sides must agree: the scroll bar's handle is drawn from the rect
 * subControlRect returns, and a two-line menu item is measured and painted through the same
 * TwoLines.
 */
#include "design/NolvarStyle.h"

#include "design/Appearance.h"
#include "design/ButtonKeys.h"
#include "design/FocusInView.h"
#include "design/FocusRing.h"
#include "design/KeysLanding.h"
#include "design/MenuKeys.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressBusy.h"
#include "design/Shapes.h"
#include "design/TipDescription.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>
#include <optional>

namespace nolvar {

namespace {

// Scales the alpha the colour already has instead of replacing it, so a translucent colour stays
// translucent in proportion.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

// The proxy takes ownership of the Fusion style it wraps.
NolvarStyle::NolvarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// The static's initializer runs on the first call only, so later calls install nothing twice. It
// needs a QApplication, which takes ownership of the style.
void NolvarStyle::install() {
    static const bool once = [] {
        QApplication::setStyle(new NolvarStyle);
        QApplication::setPalette(Palette::qtPalette(Appearance::shared().isDark()));
        FocusRing::shared();
        ButtonKeys::install();
        KeysLanding::install();
        FocusInView::install();
        MenuKeys::install();
        TipDescription::install();
        // Last, so that it sees a press before every other watcher of the keys and the pointer.
        PressBusy::install();
        return true;
    }();
    (void)once;
}

// Reads the appearance at each call, and gives the same palette that install() sets for that
// appearance.
QPalette NolvarStyle::standardPalette() const {
    return Palette::qtPalette(Appearance::shared().isDark());
}

// Sizes that Qt's layout and this style's own painting share; a metric not listed here is
// Fusion's.
int NolvarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    // The shortest handle, which subControlRect applies as long as the bar itself is at least this
    // long.
    case PM_ScrollBarSliderMin:
        return 32;
    case PM_ScrollView_ScrollBarOverlap:
        // A bar marked "besideContent" takes a strip of canvas beside its view rather than floating over it.
        if (widget && widget->property("besideContent").toBool())
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return menuPadding;
    // How far the focus frame stands outside its control. drawControl adds the same margin to the
    // ring's corner radius.
    case PM_FocusFrameHMargin:
    case PM_FocusFrameVMargin:
        return focusMargin;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int NolvarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ScrollBar_Transient:
        // The bars float over the content instead of taking a strip beside it.
        return 1;
    case SH_FocusFrame_AboveWidget:
        return 1;
    case SH_Menu_Scrollable:
        // A menu taller than the screen (every time zone) scrolls in one column, its items all in reach,
        // rather than spreading into columns wider than the screen.
        return 1;
    case SH_Menu_Mask:
        // The mask is cut with the same radius as the card that drawPrimitive fills, so the menu's
        // window ends where its corners do. The 1 tells Qt that the region was filled in; without
        // a mask to fill the answer is 0.
        if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData); mask && option) {
            mask->region = QRegion(roundedPath(QRectF(option->rect), menuRadius).toFillPolygon().toPolygon());
            return 1;
        }
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Lays out the scroll bar in one dimension, as a start and a length along it, and turns that into
// a rect at the end. Other controls, and an option that is no slider's, go to Fusion.
QRect NolvarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the groove is the whole bar and the handle runs along all of it.
    const QRect whole = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // Taken in 64 bits, since maximum minus minimum can overflow an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With nothing to scroll the handle fills the bar.
    int handle = length;
    if (range > 0) {
        // The handle is to the bar as the page is to the whole content. For a range of 300, a page
        // of 100 and a bar of 200 it is 100 * 200 / 400 = 50. A range of 9900 would give 2, which
        // the clamp below raises to 32. On a bar shorter than 32 the lower limit drops to the
        // bar's length, because std::clamp needs its lower limit no greater than its upper.
        handle = int(qint64(bar->pageStep) * length / (range + std::max(1, bar->pageStep)));
        handle =
            std::clamp(handle, std::min(length, pixelMetric(PM_ScrollBarSliderMin, bar, widget)), length);
    }
    // The handle's start travels over what the handle leaves free. In the example of 50 on 200
    // that is 150, so position 150 of 300 starts it at 75.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    // Each part keeps the bar's full thickness, so the handle's rect is wider across than the thin
    // shape drawn in it.
    auto along = [&](int from, int size) {
        return horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                          : QRect(whole.left(), whole.top() + from, whole.width(), size);
    };
    QRect rect;
    switch (sub) {
    case SC_ScrollBarGroove:
        rect = whole;
        break;
    case SC_ScrollBarSlider:
        rect = along(start, handle);
        break;
    // The stretch before the handle, the handle and the stretch after it cover the bar without gap
    // or overlap.
    case SC_ScrollBarSubPage:
        rect = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        rect = along(start + handle, length - start - handle);
        break;
    default:
        // Parts that this bar does not have, such as the arrow buttons, get an empty rect.
        return QRect();
    }
    // Mirrors the result for right to left. A vertical bar's parts span its whole width, so they
    // stay where they are.
    return visualRect(bar->direction, whole, rect);
}

namespace {

// Two-line menu items: the lines, the smaller font of the second and where the text starts.
struct TwoLines {
    static constexpr int padding = Spacing::md;
    static constexpr int iconSize = 16;
    static constexpr int lineGap = Spacing::xxs;
    static constexpr int verticalPadding = 7;

    QString title;
    QString second;
    QFont titleFont;
    QFont secondFont;
    int textLeft = padding;

    // Splits at the first line break. Separators, texts without a break and a null item give
    // nullopt, and the callers then treat the row as an ordinary one.
    static std::optional<TwoLines> of(const QStyleOptionMenuItem* item) {
        if (!item || item->menuItemType == QStyleOptionMenuItem::Separator || !item->text.contains(u'\n'))
            return std::nullopt;
        TwoLines lines;
        const qsizetype cut = item->text.indexOf(u'\n');
        lines.title = item->text.left(cut);
        lines.second = item->text.mid(cut + 1);
        lines.titleFont = item->font;
        lines.secondFont = item->font;
        lines.secondFont.setPointSizeF(item->font.pointSizeF() * NolvarStyle::secondLineScale);
        // Decided by the widest icon of the menu, not by this item's own, so titles line up even
        // in rows without an icon.
        if (item->maxIconWidth > 0)
            lines.textLeft += iconSize + 8;
        return lines;
    }

    // The wider of the two lines sets the width. Each line is measured in its own font, as
    // drawControl paints it.
    QSize size() const {
        const QFontMetrics first(titleFont);
        const QFontMetrics under(secondFont);
        const int width = std::max(first.horizontalAdvance(title), under.horizontalAdvance(second));
        return {textLeft + width + padding, verticalPadding * 2 + first.height() + lineGap + under.height()};
    }
};

} // namespace

// A two-line item returns its own size, without the additions below that loosen Fusion's rows.
QSize NolvarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
    if (type == CT_MenuItem)
        if (const auto lines = TwoLines::of(qstyleoption_cast<const QStyleOptionMenuItem*>(option)))
            return lines->size();
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // A Fusion height of 20 becomes 26 and is raised to 30; one of 28 becomes 34. Separators
        // keep their height and only gain width.
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(std::max(result.height() + 6, 30));
        result.setWidth(result.width() + 8);
    }
    return result;
}

// Paints only the canvas strip, where there is one, and the handle. The strip comes before the
// early return, so a bar with nothing to scroll still covers its background.
void NolvarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A bar beside its view stands on the canvas and paints it, so that it can be opaque.
    if (widget && widget->property("besideContent").toBool())
        painter->fillRect(bar->rect, Palette::canvas.on(widget));
    if (bar->maximum <= bar->minimum)
        return;
    // Only the handle, thin and rounded; it thickens and darkens under the pointer.
    const bool active = bar->state & (State_MouseOver | State_Sunken);
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // 8 when active and 5 at rest, on a bar of 10. The shape keeps 1 free at the bar's outer edge,
    // so on a vertical bar it spans 4 to 9 at rest and 1 to 9 when active: it grows inwards,
    // towards the content.
    const double thickness = active ? scrollBarExtent - 2 : scrollBarExtent / 2.0;
    QRectF shape(handle);
    if (bar->orientation == Qt::Horizontal)
        shape = QRectF(shape.left() + 2, shape.bottom() + 1 - 2 - thickness, shape.width() - 4, thickness);
    else
        shape = QRectF(shape.right() + 1 - 2 - thickness, shape.top() + 2, thickness, shape.height() - 4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(Palette::textFaint.on(widget), active ? 0.9 : 0.6));
    painter->drawRoundedRect(shape, thickness / 2, thickness / 2);
    painter->restore();
}

// The menu's fill and its border come as two separate elements. A menu frame asked for by a widget
// that is no QMenu stays Fusion's.
void NolvarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    switch (element) {
    case PE_PanelMenu:
    case PE_FrameMenu: {
        // A card: the surface, a hairline border and the rounded corners the menu's mask cuts.
        if (element == PE_FrameMenu && qobject_cast<const QMenu*>(widget) == nullptr)
            break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF rect(option->rect);
        if (element == PE_PanelMenu)
            painter->fillPath(roundedPath(rect, menuRadius), Palette::surface.on(widget));
        else
            painter->strokePath(innerBorderPath(rect, menuRadius), QPen(Palette::line.on(widget), 1));
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        // Controls that draw Qt's dotted rectangle get the ring instead.
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Paints the focus ring and the menu rows. A row passes through stages: the option is adjusted on
// copies, the highlight is painted, then the text is drawn over it, either here for two lines or
// by Fusion.
void NolvarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    if (element == CE_FocusFrame) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A pen 2 wide reaches 1 to each side of its path, so the inset keeps the ring's outer
        // edge on the rect instead of being clipped.
        const QRectF rect = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const double radius =
            std::min(Radius::control + focusMargin, std::min(rect.width(), rect.height()) / 2);
        painter->setPen(QPen(Palette::brand.on(widget), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(roundedPath(rect, radius));
        painter->restore();
        return;
    }
    if (element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = item->rect.center().y();
            painter->fillRect(QRect(item->rect.left() + 4, y, item->rect.width() - 8, 1),
                              Palette::line.on(widget));
            return;
        }
        // A checkable row with an icon shows its state by that icon (a tick): the base style's own mark
        // would sit over it.
        std::optional<QStyleOptionMenuItem> unmarked;
        // Changes are made on a copy because the option is const. The optional is declared outside
        // this block, since item points into it until the row is drawn.
        if (item && item->checkType != QStyleOptionMenuItem::NotCheckable && !item->icon.isNull()) {
            unmarked = *item;
            unmarked->checkType = QStyleOptionMenuItem::NotCheckable;
            unmarked->checked = false;
            item = &*unmarked;
        }
        // A removal's row reads in the danger tint, its title as well as its icon.
        std::optional<QStyleOptionMenuItem> danger;
        if (const auto* menu = qobject_cast<const QMenu*>(widget); item && menu) {
            // The option does not name its action, so it is looked up by the row's centre.
            const QAction* action = menu->actionAt(item->rect.center());
            if (action && action->property("destructive").toBool() && (item->state & State_Enabled)) {
                // Copies from item, not from option, so a mark removed above stays removed.
                danger = *item;
                const QColor tint = Palette::danger.on(widget);
                // The tint goes to several text roles, so it does not depend on which of them
                // Fusion picks for the row.
                for (const QPalette::ColorRole role :
                     {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
                    danger->palette.setColor(role, tint);
                item = &*danger;
            }
        }
        // A disabled row gets no highlight, even when it is the selected one.
        const bool highlighted = item && (item->state & State_Selected) && (item->state & State_Enabled);
        if (highlighted) {
            // A rounded highlight inside the card's padding, then the row drawn on it as if not selected.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(roundedPath(QRectF(item->rect).adjusted(0, 1, 0, -1), Radius::tile),
                              Palette::fill.on(widget));
            painter->restore();
        }
        if (const auto lines = TwoLines::of(item)) {
            const bool enabled = item->state & State_Enabled;
            const QRect rect = item->rect;
            const QFontMetrics first(lines->titleFont);
            const QFontMetrics under(lines->secondFont);
            // Centres the two lines as one block. In a row of exactly the height that
            // TwoLines::size() asks for, this leaves verticalPadding, 7, above the title.
            const int top =
                rect.top() + (rect.height() - first.height() - TwoLines::lineGap - under.height()) / 2;
            painter->save();
            if (!item->icon.isNull()) {
                const QRect slot(rect.left() + TwoLines::padding,
                                 rect.top() + (rect.height() - TwoLines::iconSize) / 2, TwoLines::iconSize,
                                 TwoLines::iconSize);
                item->icon.paint(painter, slot, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            }
            // A further line break in the second text does not start a third line, which the row's
            // height has no room for.
            const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
            const int width = rect.right() - TwoLines::padding - (rect.left() + lines->textLeft);
            const QColor faint = Palette::textFaint.on(widget);
            painter->setFont(lines->titleFont);
            // Disabled is asked first. The second line below stays faint in every row, a removal's
            // too.
            painter->setPen(!enabled ? faint
                            : danger ? Palette::danger.on(widget)
                                     : Palette::text.on(widget));
            painter->drawText(QRect(rect.left() + lines->textLeft, top, width, first.height()), flags,
                              lines->title);
            painter->setFont(lines->secondFont);
            painter->setPen(faint);
            painter->drawText(QRect(rect.left() + lines->textLeft, top + first.height() + TwoLines::lineGap,
                                    width, under.height()),
                              flags, lines->second);
            painter->restore();
            return;
        }
        if (highlighted) {
            // With the selected state left on, Fusion would paint its own highlight over the
            // rounded one.
            QStyleOptionMenuItem plain = *item;
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        if (item) {
            // Passes item rather than option, as it may be one of the adjusted copies.
            QProxyStyle::drawControl(element, item, painter, widget);
            return;
        }
    }
    // Takes every other control element, and a menu row whose option is not a menu item's.
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace nolvar

#include "moc_NolvarStyle.cpp"
