/*
 * Converts dates, texts and whole numbers between Qt types and the JSON of the app group. The
 * decoders check the JSON type first and return none instead of a default, so a caller can tell a
 * bad record from an empty one.
 */
#include "client/AppGroupCoding.h"

#include <cmath>

namespace nolvar {

std::optional<JSON> encodeGroupDate(const QDateTime& date) {
    if (!date.isValid())
        return std::nullopt;
    // Half past the first second of 2001 UTC is stored as 1.5.
    return JSON(double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0);
}

std::optional<QDateTime> decodeGroupDate(const JSON& value) {
    if (!value.isNumber())
        return std::nullopt;
    const double msecs = value.numberValue() * 1000.0;
    // Far beyond any real date, and keeps the conversion below from overflowing.
    if (!std::isfinite(msecs) || std::fabs(msecs) > 8.0e18)
        return std::nullopt;
    // Rounding absorbs the error of the multiplication by 1000. With the bound above, adding the
    // reference date stays below 2^63.
    QDateTime date = QDateTime::fromMSecsSinceEpoch(std::llround(msecs) + referenceDateMSecs, Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QString> decodeGroupText(const JSON& object, const QString& key) {
    const JSON value = object.member(key);
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

std::optional<qint64> decodeGroupInteger(const JSON& object, const QString& key) {
    const JSON value = object.member(key);
    if (!value.isNumber())
        return std::nullopt;
    // 3.0 is accepted and 3.5 refused; -2^63 is accepted because it fits.
    const double number = value.numberValue();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= 9223372036854775808.0 ||
        number < -9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

} // namespace nolvar
