#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;

namespace nolvar {

// Shift+F10 opens the focused control's menu as the Menu key does, for every control of the application:
// the control first sees a Menu key press, and when it takes none, its window is asked for a context menu
// from the keyboard, which goes to the focus (a list's keyboard row, a field's caret). A popup menu opened
// from the keyboard puts the keys on its checked item (the space, theme or language in use), else on its
// first, so a reader hears where they are and Return works it at once. In a list of choices (a select's),
// letters typed within a second of each other move the keys to the first choice that starts with them,
// scrolled into view; the same letter again goes on to the next that starts with it. A menu that shows and
// that no button opened (a context menu) takes its place in the reader's tree as it shows
// (MenuAnchor::adopt).
class MenuKeys : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's keys (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuKeys(QObject* parent);
    static void landOnCurrent(QMenu* menu);
    // A letter typed in `menu`; true when it is a list of choices, which takes it.
    bool typeAhead(QMenu* menu, const QString& text);

    QPointer<QMenu> m_typedIn;
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

} // namespace nolvar
