/*
 * Keeps a table from widget class name to a function that names such a widget, and an
 * accessibility factory that looks classes up in it. prepare() fills the table and sets the
 * widget's sizing, focus and cursor; takeKey() and showMenu() then serve its key and menu events.
 * Those two keep no selection of their own: the caller passes in the selected text and the way to
 * select all.
 */
#include "design/SelectableText.h"
#include "design/OwnedMenu.h"

#include "design/MenuAnchor.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace nolvar {

namespace {

using Namer = std::function<QString(const QWidget*)>;

QHash<QString, Namer>& namers() {
    static QHash<QString, Namer> all;
    return all;
}

// Its copy menu is its child while it is open.
class StaticTextAccessible : public HoldsPopup<QAccessibleWidget> {
public:
    StaticTextAccessible(QWidget* widget, const Namer& name)
        : HoldsPopup(widget, QAccessible::StaticText), m_name(name) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return m_name(widget());
        return QAccessibleWidget::text(t);
    }

private:
    // A copy of the table's function, so a later insert that rearranges the table cannot leave it
    // dangling.
    Namer m_name;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    const auto found = namers().constFind(className);
    // Null tells Qt that this factory has nothing for the object, so it goes on looking elsewhere.
    if (found == namers().constEnd() || !object || !object->isWidgetType())
        return nullptr;
    return new StaticTextAccessible(static_cast<QWidget*>(object), *found);
}

} // namespace

void SelectableText::prepare(QWidget* widget, const QString& className, Namer name) {
    // Tested before the insert below, which leaves the table non-empty: the factory is installed
    // on the first call only.
    if (namers().isEmpty())
        QAccessible::installFactory(factory);
    // The first function given for a class stays; a later call with the same class name still sets
    // up its widget.
    if (!namers().contains(className))
        namers().insert(className, std::move(name));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
    widget->setFocusPolicy(Qt::ClickFocus);
    widget->setCursor(Qt::IBeamCursor);
}

bool SelectableText::takeKey(QKeyEvent* event, const QString& selected,
                             const std::function<void()>& selectAll) {
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the key still counts as handled, and the clipboard keeps what it
        // had.
        if (!selected.isEmpty())
            QApplication::clipboard()->setText(selected);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    return false;
}

void SelectableText::showMenu(QWidget* owner, const QPoint& global, const QString& selected,
                              const std::function<void()>& selectAll) {
    QMenu* menu = OwnedMenu::make(owner);
    QAction* copy = menu->addAction(QApplication::translate("SelectableText", "Copy"));
    copy->setEnabled(!selected.isEmpty());
    // The text is captured by value, so Copy takes the selection as it was when the menu was
    // built.
    QObject::connect(copy, &QAction::triggered, menu,
                     [selected] { QApplication::clipboard()->setText(selected); });
    QAction* all = menu->addAction(QApplication::translate("SelectableText", "Select All"));
    QObject::connect(all, &QAction::triggered, menu, selectAll);
    OwnedMenu::exec(menu, global);
}

} // namespace nolvar
