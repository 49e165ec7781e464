#pragma once

#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

namespace nolvar {

// A text of the entry page that a writer can edit (the title, the summary, the analysis, a point): a Tab
// stop that assistive technologies read as a push button, named by `name` (asked for when wanted) and
// described by `description`; Return, Enter or Space on it, or a reader's press, runs `begin`. A character
// typed on it (a space only after others), or made by an input method (a dead key's or a compose sequence's
// letter, a composed word), runs `begin` and lands in the editor that then takes the keys, at once or once
// the page is built again, when that editor carries the stop's key.
namespace EditStop {

void make(QWidget* stop, std::function<QString()> name, const QString& description,
          std::function<void()> begin);

// What is edited where: the key the page gives a text, carried by the text or by an editor holding it,
// so that the focus can go back to that text once the page or the list is built again.
void setKey(QWidget* holder, const QString& key);
// The key of `widget` or of the nearest holder around it below `root`; empty when none.
QString keyAt(const QWidget* widget, const QWidget* root);
// The stop inside `root` whose holder has `key`, shown or about to be, or the holder itself when it is a
// control that Tab reaches; null when none.
QWidget* find(const QWidget* root, const QString& key);

// Holds a character typed while the keys wait for the editor that carries `key` (the page holds them while
// it is built again), to land there in the order typed; false for a key that types nothing.
bool holdFor(const QString& key, const QKeyEvent* typed);

// Gives the keyboard focus to `stop` once it is shown, as the keys would: the focus ring then shows when a
// key was pressed last.
void focus(QWidget* stop);

} // namespace EditStop

} // namespace nolvar
