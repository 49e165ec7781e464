#pragma once

#include "platform/NotificationCenter.h"
#include "seance/FakeNotificationSink.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "session/CalendarPort.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace nolvar::test {

// A calendar with no meeting in it.
class NoMeeting : public CalendarPort {};

// What a display test's séance needs beside its audio and calendar: notifications that show nothing, a
// lexicon of its own and its snapshot file. They live as long as the application.
inline Seance::Dependencies quietSeance(std::shared_ptr<SeanceAudio> audio, CalendarPort& calendar,
                                        const QString& snapshotPath) {
    auto* sink = new FakeNotificationSink;
    sink->setParent(qApp);
    Seance::Dependencies deps;
    deps.audio = std::move(audio);
    deps.notifications = new NotificationCenter(Scheduler::system(), sink, qApp);
    deps.calendar = &calendar;
    deps.lexicon = new Lexicon(qApp);
    deps.snapshotPath = snapshotPath;
    return deps;
}

} // namespace nolvar::test
