#include "shell/AppLinks.h"

#include "client/GlanceLink.h"
#include "session/AppModel.h"

namespace nolvar {

bool isQuickAskLink(const QString& link) {
    const std::optional<GlanceLink> glance = parseGlanceLink(link);
    return glance && glance->kind == GlanceLink::Kind::ask;
}

LinkRoute handleAppLink(const QString& link, AppModel& app, const std::function<void()>& showQuickAsk,
                        const std::function<void()>& openMain) {
    if (isQuickAskLink(link)) {
        // The voice flag is not used: the panel opens for typing either way.
        if (showQuickAsk)
            showQuickAsk();
        return LinkRoute::quickAsk;
    }
    if (!app.openLink(link))
        return LinkRoute::ignored;
    if (openMain)
        openMain();
    return LinkRoute::opened;
}

} // namespace nolvar
