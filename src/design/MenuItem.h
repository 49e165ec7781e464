#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace nolvar {

struct Lucide;

// An icon of the set for native menus, at `size` points. Made once per icon name and whole size for the
// process (16 and 16.5 share one); it draws in the menu's text colour of the app's appearance, dimmed
// when disabled, so menus in light and dark both read.
QIcon menuIcon(const Lucide& icon, double size);

// A text shown verbatim in a menu: each "&" doubled, so that a name such as "R&D" never turns a letter into
// a mnemonic.
QString menuText(const QString& text);

// One row of a menu: a label (shown verbatim), an optional icon (16 points) and what it does. A destructive
// row (a removal) shows its icon in the danger colour.
struct MenuItem {
    enum class Role { plain, destructive };

    // Adds the row to `menu` and returns its action; `action` runs when it is chosen.
    static QAction* add(QMenu* menu, const QString& label, const Lucide* icon, Role role,
                        std::function<void()> action);
};

} // namespace nolvar
