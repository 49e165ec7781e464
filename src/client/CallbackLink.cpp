/*
 * Recognises a callback by elimination: the link has the app's scheme and none of the three screen
 * parsers accepts it.
 */
#include "client/CallbackLink.h"

#include "client/GlanceLink.h"
#include "client/LinkComponents.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"

namespace nolvar {

bool isCallbackLink(const QString& link) {
    if (LinkComponents::schemeOf(link) != QLatin1String(appLinkScheme))
        return false;
    return !parseSeanceLink(link) && !parseSettingsLink(link) && !parseGlanceLink(link);
}

} // namespace nolvar
