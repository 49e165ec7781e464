/*
 * Decoders that a Setting runs on a value present in the file, each checking the stored type
 * before it converts.
 */
#include "client/Settings.h"

namespace nolvar::settings {

bool decodeSwitch(const QVariant& stored, const bool&) {
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString && stored.toString() == QLatin1String("false"))
        return false;
    // The fallback plays no part: a stored number 0 or text "0" reads as on, where
    // QVariant::toBool() would give false.
    return true;
}

QString decodeText(const QVariant& stored, const QString& fallback) {
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return fallback;
}

QStringList decodeTextList(const QVariant& stored, const QStringList& fallback) {
    if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QString)
        return stored.toStringList();
    return fallback;
}

} // namespace nolvar::settings
