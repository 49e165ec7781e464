#include "integrations/CalendarList.h"

#include "client/Reading.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/PressBusy.h"
#include "design/Row.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// Once the change is over, a switch the reload did not make anew shows the state it had: nothing changed.
QCoro::Task<> settle(QPointer<QAbstractButton> toggle, bool was, QCoro::Task<> change) {
    co_await std::move(change);
    if (!toggle)
        co_return;
    toggle->setAccessibleDescription(QString());
    toggle->setChecked(was);
}

} // namespace

CalendarList::CalendarList(JSON connection, SetOn setOn, QWidget* parent) : QWidget(parent) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const JSON& calendar : readList(connection[QStringLiteral("calendars")])) {
        const QString name = readText(calendar[QStringLiteral("name")]);
        auto* toggle = new MSwitch(name, readFlag(calendar[QStringLiteral("on")]));
        // A press asks for the change and waits for the reload, which shows the service's state. Meanwhile
        // the switch shows and reads what was asked, saying that it waits for it.
        connect(toggle, &QAbstractButton::clicked, this, [toggle, connection, calendar, setOn](bool on) {
            if (!setOn) {
                toggle->setChecked(!on);
                return;
            }
            toggle->setAccessibleDescription(on ? QStringLiteral("Turning on")
                                                : QStringLiteral("Turning off"));
            settle(toggle, !on, PressBusy::during(toggle, setOn(connection, calendar, on)));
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
