/*
 * Converts between bytes and unpadded URL-safe Base64 text, giving nullopt for text it cannot
 * decode.
 */
#include "session/UrlSafeBase64.h"

namespace nolvar {

QString urlSafeBase64(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> fromUrlSafeBase64(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    QString standard = text;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Restores the padding left off by the encoder: "YWI" becomes "YWI=", which decodes to "ab".
    while (standard.size() % 4 != 0)
        standard += QLatin1Char('=');
    // Checked before toLatin1, which would replace characters it cannot represent instead of
    // reporting them.
    for (const QChar c : standard) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace nolvar
