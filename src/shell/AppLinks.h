#pragma once

#include "shell/ShellHooks.h"

#include <QString>

#include <functional>

namespace nolvar {

class AppModel;

// Routes an app link: ask links (and a chat link without an identifier) go to the quick-ask panel and
// never reach the app model; any other link goes to AppModel::openLink, and when the model took it the
// main window comes forward. Returns what happened, for tests.
enum class LinkRoute { quickAsk, opened, ignored };
// Whether the link opens the quick-ask panel (and leaves the main window as it is).
bool isQuickAskLink(const QString& link);
LinkRoute handleAppLink(const QString& link, AppModel& app, const std::function<void()>& showQuickAsk,
                        const std::function<void()>& openMain);

} // namespace nolvar
