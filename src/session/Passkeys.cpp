/*
 * Registers a passkey in two service calls with the platform's sheet between them. registerPasskey
 * asks for the options, readOptions turns them into a PasskeyRequest, the sheet makes the
 * credential and verificationBody encodes it for the second call. A foreign relying party or an
 * absent sheet diverts the flow to the account page in the browser. Nothing is kept between calls.
 */
#include "session/Passkeys.h"

#include "client/API.h"
#include "client/AppInfo.h"
#include "client/Reading.h"
#include "session/Door.h"
#include "session/PasskeySheet.h"
#include "session/UrlSafeBase64.h"

namespace nolvar {

QString describe(Passkeys::Refusal refusal) {
    switch (refusal) {
    case Passkeys::Refusal::already:
        return QStringLiteral("This device already has a passkey for Nolvar.");
    case Passkeys::Refusal::noBrowser:
        return noBrowserSentence();
    case Passkeys::Refusal::failed:
        // Leaves the switch for the shared last return, which also gives a sentence for a value
        // outside the enumerators.
        break;
    }
    return QStringLiteral("The passkey wasn't made. Try again.");
}

QString Passkeys::ownDomain() {
    return QUrl(defaultOrigin()).host();
}

QUrl Passkeys::accountPage() {
    return API::makeURL(QStringLiteral("/settings/account"));
}

std::optional<PasskeyRequest> Passkeys::readOptions(const JSON& options) {
    const auto challenge = fromUrlSafeBase64(options.member(QStringLiteral("challenge")).text());
    const auto userId = fromUrlSafeBase64(options.member(QStringLiteral("userId")).text());
    // Both must decode before a request is built; registerPasskey turns the empty result into
    // Refusal::failed.
    if (!challenge || !userId)
        return std::nullopt;
    PasskeyRequest request;
    request.relyingParty = options.member(QStringLiteral("rpId")).text();
    request.challenge = *challenge;
    request.userId = *userId;
    request.name = options.member(QStringLiteral("userName")).text();
    request.displayName = options.member(QStringLiteral("userDisplayName")).string().value_or(QString());
    if (request.displayName.isEmpty())
        request.displayName = request.name;
    for (const JSON& credential : readList(options.member(QStringLiteral("excludeCredentials")))) {
        // An identifier that doesn't decode is skipped: three entries with one unreadable give two
        // exclusions, not a failed request.
        if (auto id = fromUrlSafeBase64(credential.member(QStringLiteral("id")).text()))
            request.excludedCredentials.append(*id);
    }
    return request;
}

QCoro::Task<Outcome<bool, Passkeys::Error>> Passkeys::registerPasskey(PageOpener browser, PasskeySheet* sheet,
                                                                      API api) {
    const JSON empty = JSON::object({});
    const QString optionsPath = QStringLiteral("/api/auth/passkey/register/options");
    const Result<JSON> options = co_await api.post(optionsPath, empty);
    if (!options)
        co_return Error(options.failure());

    // Checked before readOptions, so a reply for another domain goes to the browser even when its
    // challenge can't be decoded. The comparison is exact: a subdomain of ownDomain() counts as
    // another party.
    if (options->member(QStringLiteral("rpId")).text() != ownDomain()) {
        auto opening = openThroughBrowser(browser, accountPage());
        if (!co_await opening)
            co_return Error(Refusal::noBrowser);
        co_return false;
    }
    const std::optional<PasskeyRequest> request = readOptions(*options);
    if (!request)
        co_return Error(Refusal::failed);

    // No platform sheet: the account page registers the passkey in the browser.
    if (!sheet) {
        auto opening = openThroughBrowser(browser, accountPage());
        if (!co_await opening)
            co_return Error(Refusal::noBrowser);
        co_return false;
    }
    const auto made = co_await sheet->registerCredential(*request);
    // The sheet's error is passed on unchanged, so a cancellation stays one, with an empty
    // description, and doesn't become a refusal.
    if (!made)
        co_return made.error();

    const QString verifyPath = QStringLiteral("/api/auth/passkey/register/verify");
    const JSON verification = PasskeySheet::verificationBody(made.value(), Door::deviceName());
    const Result<JSON> verified = co_await api.post(verifyPath, verification);
    if (!verified)
        co_return Error(verified.failure());
    // Reached only after the service accepted the credential; false above says that the page was
    // opened, not that a passkey exists.
    co_return true;
}

JSON PasskeySheet::verificationBody(const Made& made, const QString& deviceName) {
    return JSON::object(
        {{QStringLiteral("id"), urlSafeBase64(made.id)},
         {QStringLiteral("clientDataJSON"), urlSafeBase64(made.clientData)},
         {QStringLiteral("attestationObject"), urlSafeBase64(made.attestation)},
         {QStringLiteral("transports"), JSON::array({QStringLiteral("internal"), QStringLiteral("hybrid")})},
         {QStringLiteral("name"), deviceName}});
}

} // namespace nolvar
