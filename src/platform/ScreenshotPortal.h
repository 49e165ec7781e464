#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>

#include <QCoroTask>

namespace nolvar {

// A picture of part of the screen through the desktop's screenshot portal, where no X server lets the app
// shade the screens itself (Wayland): the portal lets the user frame the picture, for as long as they take.
// The answer is the picture, nothing when the user cancelled, or an empty picture and why. Main thread.
struct ScreenshotPortal {
    struct Outcome {
        QImage image;
        bool cancelled = false;
        QString reason; // why there is no picture, when not cancelled
    };

    // The portal's own answer to the call (its dialog answers later).
    static constexpr int callMs = 10000;
    // A portal that never answers ends the wait at last.
    static constexpr int answerMs = 10 * 60 * 1000;

    static QCoro::Task<Outcome> take(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     int answerWithinMs = answerMs);
};

} // namespace nolvar
