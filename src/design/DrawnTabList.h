#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace nolvar {

// A row of page tabs that a control draws itself (a segmented picker, the palette's scopes). The control
// derives from this as well as from QWidget; assistive technologies then read it as a page tab list whose
// tabs are selected while chosen, the chosen one focused while the control has the focus, each pressed
// through its action.
class DrawnTabList {
public:
    virtual ~DrawnTabList() = default;

    virtual int tabCount() const = 0;
    virtual QString tabLabel(int index) const = 0;
    // In the control's own coordinates.
    virtual QRect tabRect(int index) const = 0;
    // -1 when none is chosen.
    virtual int chosenTab() const = 0;
    // As a click on the tab does.
    virtual void pressTab(int index) = 0;

    // Reads every widget that is a DrawnTabList as such (once).
    static void install();
    // Tells assistive technologies that the tab at `index` of `control` was chosen or left, and, when the
    // control has the focus, that the focus moved with the choice.
    static void tellChosen(QWidget* control, int index);
    // Tells assistive technologies, once the focus has settled on `control`, that the chosen tab has it: to
    // be called from the control's focus-in handler.
    static void tellFocused(QWidget* control);
};

} // namespace nolvar
