/*
 * Paints a lock of fixed size and sets its presence from applies(). The constructor and setItem()
 * share that path, so a caller passes the profile and space again when either changes.
 */
#include "design/OwnMark.h"

#include "design/Icon.h"
#include "design/Presence.h"

#include <QPainter>

namespace nolvar {

OwnMark::OwnMark(const std::optional<Me>& me, const QString& spaceId, QWidget* parent) : QWidget(parent) {
    setFixedSize(12, 12);
    setAccessibleName(tr("Personal"));
    setToolTip(tr("Personal"));
    setItem(me, spaceId);
}

bool OwnMark::applies(const std::optional<Me>& me, const QString& spaceId) {
    // Without a personal space no item can live in it.
    return me && me->workspace.kind == QLatin1String("team") && !me->personal.isEmpty() &&
           spaceId == me->personal;
}

void OwnMark::setItem(const std::optional<Me>& me, const QString& spaceId) {
    setPresent(this, applies(me, spaceId));
}

void OwnMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is resolved at each paint, so it follows the appearance the widget is in.
    paintIcon(p, Lucide::named(u"lock"), QRectF(rect()), iconWeight, Palette::textFaint.on(this));
}

} // namespace nolvar

#include "moc_OwnMark.cpp"
