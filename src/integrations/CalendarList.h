#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace nolvar {

// The calendars of one calendar connection, each with a switch. A switch shows the loaded state; turning
// it hands the connection, the calendar and the new state to `setOn`, and the reload brings the change; the
// switch is busy until then.
class CalendarList : public QWidget {
    Q_OBJECT
public:
    using SetOn = std::function<QCoro::Task<>(const JSON& connection, const JSON& calendar, bool on)>;
    CalendarList(JSON connection, SetOn setOn, QWidget* parent = nullptr);
};

} // namespace nolvar
