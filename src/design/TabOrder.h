#pragma once

#include <QList>

class QWidget;

namespace nolvar {

// Qt puts a widget into its window's Tab chain when it is made, so the controls of a part built or rebuilt
// after the rest (a list that loaded, a card made on an answer) come last in the window, after the sidebar,
// whatever their place on the screen. These put a part's Tab stops back in the order it is drawn.

// The Tab stops under `root`, shown or not, in the order they are drawn: the items of each layout in its
// order (a grid's row by row), a control before the controls inside it, then the children no layout places,
// in the order they have in the window's chain (their owner orders them). A field's box that hands its keys
// to its editor stands for the editor and what else it holds; an Outset's content stands where the Outset
// does.
QList<QWidget*> drawnTabStops(QWidget* root);

// Puts the Tab stops under `root` one after another in the order they are drawn, where `root` stands in the
// window's chain: after the stop that comes before it.
void orderTabsAsDrawn(QWidget* root);

// Keeps `root`'s Tab stops in the order drawn: orders them now, and again, once the events in hand are done,
// whenever a widget is added anywhere under `root`. A widget moved within its layout is not seen.
void keepTabsAsDrawn(QWidget* root);

} // namespace nolvar
