#include "workspace/model/Leaving.h"

#include "client/API.h"
#include "session/AppModel.h"

namespace nolvar {

namespace {

QString activeId(const AppModel& app) {
    return app.me() ? app.me()->workspace.id : QString();
}

} // namespace

QCoro::Task<bool> leaveWorkspace(QPointer<AppModel> app, Space space) {
    if (!app)
        co_return false;
    Writes& writes = app->writes();
    auto post = writes.api().post(QStringLiteral("/api/workspaces/leave"),
                                  JSON::object({{QStringLiteral("id"), space.id}}));
    auto run = writes.run(std::move(post));
    const Result<JSON> reply = co_await std::move(run);
    if (!app || !reply)
        co_return false;
    const QString left = QStringLiteral("You left ") + space.name;
    const bool wasActive = app->me() && !space.id.isEmpty() && activeId(*app) == space.id;
    if (!wasActive) {
        auto refresh = app->refresh();
        co_await std::move(refresh);
        if (app)
            app->toasts().present(left);
        co_return true;
    }
    auto switching = app->switchWorkspace(app->me()->personal);
    co_await std::move(switching);
    if (!app)
        co_return true;
    const bool stillThere = activeId(*app) == space.id;
    if (stillThere) {
        // The switch showed its own error; the profile is read again so that the app follows the space the
        // service keeps for the user now, not the one they have left.
        auto refresh = app->refresh();
        co_await std::move(refresh);
        if (!app)
            co_return true;
    }
    app->followUp(Place::settings(QStringLiteral("account")));
    if (stillThere)
        app->toasts().present(
            left + QStringLiteral(". Your personal space did not open; pick a space to go on."), true);
    else
        app->toasts().present(left);
    co_return true;
}

} // namespace nolvar
