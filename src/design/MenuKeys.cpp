#include "design/MenuKeys.h"

#include "design/FocusRing.h"
#include "design/MenuAnchor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace nolvar {

namespace {

// The items a user can pick in `menu`, when every one is a choice (a select's list); else none.
QList<QAction*> choicesOf(const QMenu* menu) {
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            items.append(action);
    const bool choices =
        std::all_of(items.begin(), items.end(), [](const QAction* action) { return action->isCheckable(); });
    return choices ? items : QList<QAction*>();
}

// An item's words as shown: a menu's "&&" is a plain "&".
QString shownText(const QAction* action) {
    return QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Makes `action` the menu's current item as the arrows do. Set any other way, an item with a submenu opens
// it: unseen behind the menu, it takes the first Escape, which then seems to do nothing.
void selectItem(QMenu* menu, QAction* action) {
    if (!action->menu()) {
        menu->setActiveAction(action);
        return;
    }
    for (qsizetype step = 0; step < menu->actions().size() && menu->activeAction() != action; ++step) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &down);
    }
}

} // namespace

MenuKeys::MenuKeys(QObject* parent) : QObject(parent) {
    MenuAnchor::install();
    QCoreApplication::instance()->installEventFilter(this);
}

void MenuKeys::install() {
    static MenuKeys* keys = new MenuKeys(QCoreApplication::instance());
    (void)keys;
}

void MenuKeys::landOnCurrent(QMenu* menu) {
    if (!menu->isVisible() || !FocusRing::keyLast())
        return;
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            items.append(action);
    if (items.isEmpty())
        return;
    // The space, theme or language in use is where a reader starts, whatever else the menu holds.
    const auto chosen =
        std::find_if(items.begin(), items.end(), [](const QAction* action) { return action->isChecked(); });
    // A submenu opened by the keys already has its first item, one the pointer opened has none: it takes the
    // one it is over.
    const QList<QObject*> holders = menu->menuAction()->associatedObjects();
    const bool submenu = std::any_of(holders.begin(), holders.end(),
                                     [](QObject* holder) { return qobject_cast<QMenu*>(holder); });
    if (submenu) {
        if (menu->activeAction() && chosen != items.end())
            selectItem(menu, *chosen);
        return;
    }
    if (!menu->activeAction())
        selectItem(menu, chosen != items.end() ? *chosen : items.first());
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            // In the tree before a reader hears of it.
            MenuAnchor::adopt(menu);
            // After the popup is placed and shown: it clears its active item on the way.
            QMetaObject::invokeMethod(
                menu, [menu] { landOnCurrent(menu); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (auto* menu = qobject_cast<QMenu*>(watched);
        menu && !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) && key->text().size() == 1 &&
        key->text().front().isPrint() && !key->text().front().isSpace())
        return typeAhead(menu, key->text());
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier, QString(), key->isAutoRepeat());
    QCoreApplication::sendEvent(widget, &menuKey);
    if (menuKey.isAccepted())
        return true;
    // As the window system hands the Menu key on: to the window, which gives it to its focus.
    if (QWindow* window = widget->window()->windowHandle()) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &menu);
    }
    return true;
}

bool MenuKeys::typeAhead(QMenu* menu, const QString& text) {
    const QList<QAction*> items = choicesOf(menu);
    if (items.isEmpty())
        return false;
    const bool going = m_typedIn == menu && m_sinceTyped.isValid() && m_sinceTyped.elapsed() < 1000;
    m_typed = going ? m_typed + text : text;
    m_typedIn = menu;
    m_sinceTyped.start();
    // The same letter again steps through the choices that start with it.
    const bool stepping = m_typed.size() > 1 && m_typed.count(m_typed.front()) == m_typed.size();
    const QString wanted = stepping ? m_typed.left(1) : m_typed;
    const qsizetype at = items.indexOf(menu->activeAction());
    const qsizetype n = items.size();
    // From the current choice (the next one when stepping or starting again), round the list.
    const qsizetype from = at < 0 ? 0 : (going && !stepping ? at : at + 1);
    for (qsizetype i = 0; i < n; ++i) {
        QAction* action = items.at((from + i) % n);
        if (shownText(action).startsWith(wanted, Qt::CaseInsensitive)) {
            if (action != menu->activeAction())
                selectItem(menu, action);
            break;
        }
    }
    return true;
}

} // namespace nolvar

#include "moc_MenuKeys.cpp"
