#pragma once

#include "client/API.h"
#include "client/JSON.h"
#include "session/FlowError.h"
#include "session/Outcome.h"
#include "session/PageOpener.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace nolvar {

class PasskeySheet;
struct PasskeyRequest;

// Adding a passkey of this computer to the signed-in account.
class Passkeys {
public:
    enum class Refusal {
        failed,
        // The platform already holds one of the account's credentials.
        already,
        // The account page, where the passkey is made instead, could not be opened.
        noBrowser,
    };
    using Error = FlowError<Refusal>;

    // Asks the service for the options of a new credential, has the platform make it, and sends it back for
    // verification: true then. When the service names another relying party than its own domain, or when
    // there is no platform sheet (as on Linux), the account page opens in `browser` instead: false, or the
    // refusal noBrowser when no browser took it. The requests go through `api`: the session's, so that
    // sign-out ends them.
    static QCoro::Task<Outcome<bool, Error>> registerPasskey(PageOpener browser,
                                                             PasskeySheet* sheet = nullptr, API api = API());

    // The request for the platform sheet from the options reply; none when its challenge or user handle is
    // missing or not URL-safe Base64.
    static std::optional<PasskeyRequest> readOptions(const JSON& options);

    // The service's own domain: the host of the built-in default origin, whatever origin is configured.
    static QString ownDomain();
    // "/settings/account" on the service's website.
    static QUrl accountPage();
};

QString describe(Passkeys::Refusal refusal);

} // namespace nolvar
