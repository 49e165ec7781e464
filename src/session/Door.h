#pragma once

#include "client/API.h"
#include "session/FlowError.h"
#include "session/Outcome.h"
#include "session/WebSheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace nolvar {

// The two flows that go through the browser and back to the app's scheme: this computer's sign-in, and the
// authorisation of a connector on the service.
class Door {
public:
    enum class Refusal {
        // The service refuses this account.
        inactive,
        // No browser could be started for the service's page.
        noBrowser,
        // Anything else went wrong.
        failed,
    };
    using Error = FlowError<Refusal>;

    static inline const QString appScheme = QStringLiteral("tesquaar");
    static inline const QString supportAddress = QStringLiteral("support@nolvar.com");

    // Signs this computer in with a proof-key code exchange; on success the new device token is stored.
    // Nothing when it succeeded, else why it did not.
    // A sheet that is gone by the time it is needed ends the flow with a cancellation.
    static QCoro::Task<std::optional<Error>> signIn(QPointer<WebSheet> sheet);

    // Authorises a connector in the browser; the label the service gives it (may be empty). Both requests go
    // through `api`; the page opens only while `current` (when given) holds, so a flow whose session ended
    // meanwhile opens nothing and ends with a cancellation.
    static QCoro::Task<Outcome<QString, Error>> connect(QString id, std::optional<QString> space,
                                                        QPointer<WebSheet> sheet, API api = API(),
                                                        std::function<bool()> current = {});

    // Whether a connector's page may be opened: https, or http on this computer only.
    static bool isConnectPage(const QUrl& url);

    // 43 characters of URL-safe Base64: 32 bytes from the system's secure random generator.
    static QString makeVerifier();
    // URL-safe Base64, without padding, of the SHA-256 digest of the verifier's UTF-8 bytes.
    static QString challenge(const QString& verifier);
    // This computer's host name, "Computer" when it has none; read anew each time.
    static QString deviceName();
    // The service's door page for a challenge.
    static QUrl doorURL(const QString& challenge, const QString& device);
};

// The sentence shown to the user.
QString describe(Door::Refusal refusal);

} // namespace nolvar
