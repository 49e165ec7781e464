#pragma once

#include "session/Passkeys.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace nolvar {

// The registration request handed to the platform's passkey sheet; user verification is always required.
struct PasskeyRequest {
    QString relyingParty;
    QByteArray challenge;
    QString name;
    QByteArray userId;
    QString displayName;
    // Credentials the platform must not duplicate, in the service's order.
    QList<QByteArray> excludedCredentials;

    friend bool operator==(const PasskeyRequest&, const PasskeyRequest&) = default;
};

// The platform's passkey sheet, which makes a credential for one request. Linux has none for native apps, so
// the app registers none and registration takes the browser path.
class PasskeySheet {
public:
    struct Made {
        QByteArray id;
        QByteArray clientData;
        QByteArray attestation;

        friend bool operator==(const Made&, const Made&) = default;
    };

    virtual ~PasskeySheet() = default;

    // The made credential, or a cancellation, Passkeys::Refusal::already or Passkeys::Refusal::failed.
    virtual QCoro::Task<Outcome<Made, Passkeys::Error>> registerCredential(PasskeyRequest request) = 0;

    // What the service verifies: the three values in URL-safe Base64, the transports and the device's name.
    static JSON verificationBody(const Made& made, const QString& deviceName);
};

} // namespace nolvar
