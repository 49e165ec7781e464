#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nolvar {

// Bytes exchanged with the service in the sign-in and passkey flows: URL-safe Base64 without "=" padding.
QString urlSafeBase64(const QByteArray& bytes);

// Text from the service: padded back and decoded strictly. None for empty text or text that does not decode.
std::optional<QByteArray> fromUrlSafeBase64(const QString& text);

} // namespace nolvar
