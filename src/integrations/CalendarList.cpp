#include "integrations/CalendarList.h"

#include "client/Reading.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/PressBusy.h"
#include "design/Row.h"

#include <QVBoxLayout>

namespace nolvar {

CalendarList::CalendarList(JSON connection, SetOn setOn, QWidget* parent) : QWidget(parent) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const JSON& calendar : readList(connection[QStringLiteral("calendars")])) {
        const QString name = readText(calendar[QStringLiteral("name")]);
        auto* toggle = new MSwitch(name, readFlag(calendar[QStringLiteral("on")]));
        // The switch shows the service's state: a press asks for the change and waits for the reload.
        connect(toggle, &QAbstractButton::clicked, this, [toggle, connection, calendar, setOn](bool on) {
            toggle->setChecked(!on);
            if (setOn)
                PressBusy::during(toggle, setOn(connection, calendar, on));
        });
        column->addWidget(new Row(name, std::nullopt, nullptr, toggle));
    }
    // The rows' padding reaches into the part's margin above and below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Outset::vertical(rows, Spacing::md));
}

} // namespace nolvar

#include "moc_CalendarList.cpp"
