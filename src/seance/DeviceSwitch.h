#pragma once

#include <QSettings>
#include <QString>

namespace nolvar {

// A Boolean setting of this computer that reads as on when it is absent or holds anything but a Boolean.
// Settings files keep Booleans as the texts "true" and "false", which count as Booleans here.
inline bool readSwitch(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    return true;
}

} // namespace nolvar
