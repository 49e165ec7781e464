/*
 * Builds the version and origin strings from compile-time macros; the system's name comes from Qt
 * at run time. With an empty version and build number the label reads "0 (0)".
 */
#include "client/AppInfo.h"

#include <QSysInfo>

namespace nolvar {

namespace {
QString orZero(const char* text) {
    QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QStringLiteral("0") : s;
}
} // namespace

QString appShortVersion() { return orZero(NOLVAR_VERSION); }

QString appVersionLabel() {
    return QStringLiteral("%1 (%2)").arg(appShortVersion(), orZero(NOLVAR_BUILD_NUMBER));
}

QString systemVersionLabel() { return QSysInfo::prettyProductName(); }

QString defaultOrigin() { return QString::fromUtf8(NOLVAR_DEFAULT_ORIGIN); }

} // namespace nolvar
