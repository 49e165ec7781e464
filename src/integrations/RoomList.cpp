/*
 * Lists rooms with one switch each and leaves the request to the callback it is given. A switch
 * goes back to its loaded value at once, and nothing here applies the new one afterwards, so a
 * change shows when the list is built again from fresh rooms.
 */
#include "integrations/RoomList.h"

#include "client/Reading.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "integrations/model/ProjectWords.h"

#include <QVBoxLayout>

namespace nolvar {

RoomList::RoomList(const JSONArray& rooms, bool canEdit, SetAllowed setAllowed, QWidget* parent)
    : QWidget(parent) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const JSON& room : rooms) {
        const QString title = readText(room[QStringLiteral("title")]);
        auto* toggle = new MSwitch(title, readFlag(room[QStringLiteral("allowed")]));
        toggle->setEnabled(canEdit);
        connect(toggle, &QAbstractButton::clicked, this, [toggle, room, setAllowed](bool on) {
            // The click has already flipped the switch, so this puts it back: turning a room on
            // arrives as `on` = true and the switch returns to off. setChecked does not emit
            // clicked, so the handler is not entered again.
            toggle->setChecked(!on);
            if (setAllowed)
                PressBusy::during(toggle, setAllowed(room, on));
        });
        column->addWidget(new Row(title, messageCount(room), nullptr, toggle));
    }
    // The rows' padding reaches into the part's margin above and below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Outset::vertical(rows, Spacing::md));
}

} // namespace nolvar

#include "moc_RoomList.cpp"
