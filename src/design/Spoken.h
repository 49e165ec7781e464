#pragma once

#include <QString>

class QWidget;

namespace nolvar {

// Says `words` to a screen reader at once, with nothing shown: what a press did where the screen shows it
// without words (a task added to its list, a word among the chips, a dialog closed on its save). A
// notification of no size laid in the window of `near`, so it is heard though `near` goes with the press;
// the same words said again are heard again.
void speak(QWidget* near, const QString& words);

// The words for a thing a press added: “Call Ana” added.
QString addedWords(const QString& what);
// The words for a thing a press removed: “Call Ana” removed.
QString removedWords(const QString& what);

} // namespace nolvar
