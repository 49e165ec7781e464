/*
 * Creates the one notice object on first use and queues later posts to its thread; nothing here
 * deletes it.
 */
#include "client/Notices.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace nolvar {

Notices& Notices::shared() {
    static Notices* instance = [] {
        auto* n = new Notices;
        // Without an application object the instance stays on the creating thread.
        if (QCoreApplication::instance())
            n->moveToThread(QCoreApplication::instance()->thread());
        return n;
    }();
    return *instance;
}

void Notices::postLater(const QString& name) {
    QMetaObject::invokeMethod(&shared(), [name] { shared().post(name); }, Qt::QueuedConnection);
}

} // namespace nolvar

#include "moc_Notices.cpp"
