#pragma once

#include "client/Scheduler.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace nolvar {

// Today's day key in the system's time zone, with a notice when midnight turns it: views that word a day
// against today ("Today", "Tomorrow") follow it, so one left open overnight words the new day. One per
// process, on the main thread.
class Today : public QObject {
    Q_OBJECT
public:
    static Today& shared();

    QString key() const;
    // The clock it reads and waits on; the system's until a test hands it its own.
    void setClock(std::shared_ptr<Scheduler> clock);

signals:
    // Midnight passed, or the clock was replaced.
    void turned();

private:
    Today();
    void arm();

    std::shared_ptr<Scheduler> m_clock;
    std::optional<Scheduler::Handle> m_midnight;
};

} // namespace nolvar
