/*
 * Asks the desktop portal for a screenshot and loads the picture it names. The portal answers
 * twice: a quick reply to the call, then a Response signal on a request object once the user is
 * done. take() therefore listens on the request's path before calling, awaits the reply, then
 * awaits a latch that the signal, a timeout or the portal's disappearance sets. Each failure ends
 * in an outcome with a reason.
 */
#include "platform/ScreenshotPortal.h"

#include "client/Latch.h"
#include "client/OffThread.h"
#include "platform/DBusCall.h"

#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QImageReader>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <memory>

namespace nolvar {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

struct Response {
    // 0 is success and 1 is the user cancelling; anything else is a failure, so an unfilled
    // response counts as one.
    uint code = 2;
    QVariantMap results;
    QString reason;
};

// Receives the request's Response signal, and ends the wait when the portal leaves the bus or takes too long.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    ResponseCatcher(QDBusConnection bus, int withinMs)
        : m_bus(bus), m_watcher(portalService, bus, QDBusServiceWatcher::WatchForUnregistration) {
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            m_latch->set(Response{2, {}, QStringLiteral("The screenshot portal went away.")});
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_latch->set(Response{2, {}, QStringLiteral("The screenshot portal never answered.")});
        });
        // Counts from construction, so the limit covers the method call as well as the user's time
        // in the dialog.
        m_timer.start(withinMs);
    }
    ~ResponseCatcher() override {
        for (const QString& path : std::as_const(m_paths))
            m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                             SLOT(response(uint, QVariantMap)));
    }

    bool listen(const QString& path) {
        // A portal that uses the expected path leads here a second time; connecting again would
        // deliver its signal twice.
        if (m_paths.contains(path))
            return true;
        m_paths.append(path);
        return m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                             SLOT(response(uint, QVariantMap)));
    }
    // Ends the wait through the same latch as a real answer, so take() handles both in one place.
    void fail(const QString& reason) { m_latch->set(Response{2, {}, reason}); }
    Latch<Response>::Wait wait() { return m_latch->wait(); }

public slots:
    void response(uint code, const QVariantMap& results) { m_latch->set(Response{code, results, {}}); }

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    QTimer m_timer;
    QStringList m_paths;
    std::shared_ptr<Latch<Response>> m_latch = Latch<Response>::make();
};

} // namespace

QCoro::Task<ScreenshotPortal::Outcome> ScreenshotPortal::take(QDBusConnection bus, int answerWithinMs) {
    Outcome outcome;
    if (!bus.isConnected()) {
        outcome.reason = QStringLiteral("There is no session bus to reach the screenshot portal.");
        co_return outcome;
    }
    // The request's path is known before the call, so its answer cannot slip past.
    const QString token = QStringLiteral("nolvar_") + QUuid::createUuid().toString(QUuid::Id128);
    // The portal builds the path from the caller's bus name without its colon and with dots
    // replaced: ":1.42" becomes "1_42", and the path ends in "/1_42/" and the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected =
        QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
    auto catcher = std::make_unique<ResponseCatcher>(bus, answerWithinMs);
    catcher->listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    QVariantMap options;
    // Must be the token used in the expected path, or the signal would come from a path nobody
    // listens on yet.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), true);
    options.insert(QStringLiteral("modal"), true);
    // The empty string is the parent window: the dialog is not tied to one.
    call << QString() << options;
    const DBusCall sent(bus, call, callMs);
    auto sentWait = sent.wait();
    const QDBusMessage reply = co_await sentWait;
    // Covers an error reply, including a call that ran out of time, and a reply without the
    // request's handle.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        outcome.reason =
            QStringLiteral("No screenshot portal answers on this desktop: ") + reply.errorMessage();
        co_return outcome;
    }
    // Older portals chose the path themselves.
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    // When the handle is the expected path this changes nothing. If a different path cannot be
    // listened to, the wait below would last until the timeout, so it is ended now.
    if (!handle.isEmpty() && !catcher->listen(handle))
        catcher->fail(QStringLiteral("The screenshot portal's answer could not be followed."));

    auto answerWait = catcher->wait();
    const Response response = co_await answerWait;
    if (response.code == 1) {
        outcome.cancelled = true;
        co_return outcome;
    }
    // The catcher's own failures carry a reason; a code sent by the portal does not and gets the
    // general text.
    if (response.code != 0) {
        outcome.reason = response.reason.isEmpty() ? QStringLiteral("The screenshot portal took no picture.")
                                                   : response.reason;
        co_return outcome;
    }
    const QUrl uri(response.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        outcome.reason = QStringLiteral("The screenshot portal gave no picture file.");
        co_return outcome;
    }
    // The picture is read off the main thread.
    auto reading = offThread([file = uri.toLocalFile()] {
        QImageReader reader(file);
        // Applies the orientation stored in the file, so that the picture comes out upright.
        reader.setAutoTransform(true);
        return reader.read();
    });
    outcome.image = co_await reading;
    // A failed read gives a null image. On success the reason stays empty and cancelled stays
    // false.
    if (outcome.image.isNull())
        outcome.reason = QStringLiteral("The screenshot portal's picture could not be read.");
    co_return outcome;
}

} // namespace nolvar

#include "ScreenshotPortal.moc"
