/*
 * Paints one recent chat into the rectangle the caller gives, by the row's own flags, and leaves
 * the painter's state as it found it.
 */
#include "shell/RecentRow.h"

#include "design/ElidedLine.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetrics>
#include <QPainter>

namespace nolvar {

QRectF RecentRow::optionsRect(const QRectF& row) {
    // The square ends 4 points short of the row's right edge and is centred on its height: a row
    // at the origin, 240 wide and 30 high, has it at x 208 and y 1.
    return QRectF(row.right() - 4 - optionsSide, row.center().y() - optionsSide / 2.0, optionsSide,
                  optionsSide);
}

void RecentRow::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (active)
        painter.fillPath(roundedPath(rect), Palette::railActive.on(on));
    else if (hover)
        painter.fillPath(roundedPath(rect), Palette::railHover.on(on));

    const QRectF options = optionsRect(rect);
    const QFont font = systemFont(13);
    painter.setFont(font);
    painter.setPen(active ? Palette::text.on(on) : Palette::textMuted.on(on));
    // Room for the button is kept even while it is hidden, so the title is not cut differently as
    // hover comes and goes: a row 240 wide leaves 188 points.
    const QRectF title(rect.left() + 10, rect.top(), options.left() - rect.left() - 20, rect.height());
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                     elidedLine(QFontMetrics(font), chat.title, int(std::max(0.0, title.width()))));
    if (showsOptions())
        paintIcon(painter, Lucide::named(u"ellipsis"),
                  QRectF(options.center().x() - 8, options.center().y() - 8, 16, 16), iconWeight,
                  Palette::textFaint.on(on));
    painter.restore();
}

} // namespace nolvar
