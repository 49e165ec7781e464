#pragma once

#include "client/ChatSummary.h"
#include "client/Glance.h"

#include <QList>

namespace nolvar {

class AppModel;

// What the app state uses of the widget feed, which keeps the glance snapshot up to date while signed in.
// The app registers the real feed at start-up; until then the do-nothing defaults stand in.
class WidgetFeedPort {
public:
    virtual ~WidgetFeedPort() = default;

    // Cancels a running feed, then rebuilds the glance every 600 s until stopped or the model is gone; the
    // model is held weakly.
    virtual void startWidgetFeed(AppModel* model) { Q_UNUSED(model); }
    // Cancels the feed and stores an empty glance marked signed out.
    virtual void stopWidgetFeed() {}
    // Only while a device token is stored: the first six chats become the glance's chats.
    virtual void publishGlanceChats(const QList<ChatSummary>& chats) { Q_UNUSED(chats); }
    // Only while a device token is stored: these become the glance's tasks.
    virtual void publishGlanceTasks(const QList<GlanceTask>& tasks) { Q_UNUSED(tasks); }
};

} // namespace nolvar
