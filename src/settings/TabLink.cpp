/*
 * Draws one link of a tab strip and moves the keyboard focus along the strip; a click goes out
 * through the button's own signal. Whether a link is on is fixed when it is built, so showing
 * another tab as selected takes new links. A small accessible class, made by a factory that the
 * first link installs, presents the link to assistive tools.
 */
#include "settings/TabLink.h"

#include "design/ChoiceAccessible.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace nolvar {

namespace {

// A link reads as a page tab of the strip, selected while its tab is the one shown.
class TabLinkAccessible : public ChoiceAccessible {
public:
    explicit TabLinkAccessible(TabLink* link) : ChoiceAccessible(link, QAccessible::PageTab) {}

protected:
    bool isSelected() const override { return static_cast<TabLink*>(widget())->isOn(); }
};

// Qt offers an object to the installed factories by class name; nullptr leaves it to the others.
// The name must carry the namespace, as the meta-object does.
QAccessibleInterface* tabLinkFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::TabLink") && object && object->isWidgetType())
        return new TabLinkAccessible(static_cast<TabLink*>(object));
    return nullptr;
}

} // namespace

TabLink::TabLink(const QString& label, bool on, QWidget* parent)
    : QAbstractButton(parent), m_on(on), m_press(this) {
    static std::once_flag once;
    // Factories are global to the process, so later links must not install this one again.
    std::call_once(once, [] { QAccessible::installFactory(tabLinkFactory); });
    setText(label);
    setAccessibleName(label);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
}

void TabLink::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Arrows on the keypad carry KeypadModifier, so that one is ignored; with another modifier, as
    // in Ctrl+Left, the key goes to the button's own handling.
    if (!arrow || (event->modifiers() & ~Qt::KeypadModifier) || !parentWidget())
        return QAbstractButton::keyPressEvent(event);
    QList<TabLink*> links;
    for (TabLink* link : parentWidget()->findChildren<TabLink*>(QString(), Qt::FindDirectChildrenOnly))
        if (link->isVisible() && link->isEnabled())
            links.append(link);
    // With three links and the last one focused, Right gives 3, which is out of range, so the
    // focus stays. Hidden and disabled links are not in the list and are stepped over.
    const qsizetype at = links.indexOf(this) + (key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1);
    if (at >= 0 && at < links.size())
        links[at]->setFocus(Qt::TabFocusReason);
    event->accept();
}

QFont TabLink::labelFont() const {
    return systemFont(13, m_on ? QFont::DemiBold : QFont::Normal);
}

QSize TabLink::sizeHint() const {
    // As wide as its label in its own weight: a bold width for every link would push the strip onto a
    // second line at the window's default size.
    return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 2 * padding, 36};
}

void TabLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_press.opacity());
    if (m_on || m_hover) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        painter.fillPath(shape, Palette::fill.on(this));
    }
    painter.setFont(labelFont());
    painter.setPen((m_on || m_hover ? Palette::text : Palette::textMuted).on(this));
    painter.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text());
}

void TabLink::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void TabLink::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

} // namespace nolvar

#include "moc_TabLink.cpp"
