#pragma once

#include <QObject>
#include <QString>

namespace nolvar {

// The client's own in-process notices, such as "nolvar.signed-out"; one shared instance on the main thread.
class Notices : public QObject {
    Q_OBJECT
public:
    static Notices& shared();

    static inline const QString signedOut = QStringLiteral("nolvar.signed-out");
    // Posted at every sign-out, whatever its cause, after the app state has reset: what the session left in
    // memory (picture caches) goes.
    static inline const QString sessionEnded = QStringLiteral("nolvar.session-ended");

    // Delivers the notice from the main thread's event loop, after the caller has returned.
    static void postLater(const QString& name);
    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);
};

} // namespace nolvar
