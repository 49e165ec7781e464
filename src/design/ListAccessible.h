#pragma once

class QAccessibleInterface;

namespace nolvar {

class ListView;

// What assistive technologies see of a ListView: a list whose items are its rows, each named by its model
// text (Qt::AccessibleTextRole, else Qt::DisplayRole), with its place on screen and its states; pressing an
// item activates its row.
struct ListAccessible {
    // Installs the factory that gives every ListView its accessible list; once per application.
    static void install();
    // A new accessible item for a row; the view registers it and deletes it when its rows change.
    static QAccessibleInterface* rowFor(ListView* view, int row);
};

} // namespace nolvar
