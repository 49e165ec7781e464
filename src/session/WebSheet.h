#pragma once

#include "client/Latch.h"
#include "session/PageOpener.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

namespace nolvar {

// The web flows that end on the app's URL scheme (sign-in, connector authorisation): the page opens in the
// user's browser, and the flow waits until the browser sends the app back a callback link, which reaches
// this process through a second launch of the app. One flow waits at a time: opening another ends the one
// that waits with a cancellation, and a callback that arrives while no flow waits is ignored. The app model
// owns the app's one sheet.
class WebSheet : public QObject {
    Q_OBJECT
public:
    struct Ending {
        enum class Kind {
            // The flow reached the app's scheme; `link` is the callback as received.
            callback,
            // The user cancelled the wait, or a newer flow took its place.
            cancelled,
            // No browser took the page.
            failed,
        };
        Kind kind = Kind::failed;
        QString link;

        friend bool operator==(const Ending&, const Ending&) = default;
    };

    explicit WebSheet(PageOpener browser, QObject* parent = nullptr);
    // A flow that still waits ends with a cancellation.
    ~WebSheet() override;

    // Opens the page and waits for the callback link.
    QCoro::Task<Ending> open(QUrl page);

    // Hands a callback link to the waiting flow; true when a flow waited and took it. The caller decides
    // which links are callbacks (isCallbackLink in the client): the sheet reads no app links.
    bool deliver(const QString& link);

    // The sign-in screen's Cancel: ends the waiting flow with a cancellation.
    void cancel();

    bool waiting() const;

signals:
    void waitingChanged(bool waiting);

private:
    void end(Ending ending);
    static QCoro::Task<> watchOpener(QPointer<WebSheet> self, QCoro::Task<bool> opening,
                                     std::shared_ptr<Latch<Ending>> latch);

    PageOpener m_browser;
    std::shared_ptr<Latch<Ending>> m_current;
};

} // namespace nolvar
