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
    // A place the user picks while the leave is on its way stands over the screens the app would follow with.
    const quint64 picks = app->picks();
    Writes& writes = app->writes();
    auto post = writes.api().post(QStringLiteral("/api/workspaces/leave"),
                                  JSON::object({{QStringLiteral("id"), space.id}}));
    const QString failed = QStringLiteral("You didn't leave “%1”.").arg(space.name);
    auto run = writes.run(failed, std::move(post));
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
    // The space is left already: the app follows the service whatever holds the user's input, and reads the
    // account again so that it shows the space and the chats the service keeps for the user now.
    auto following = app->followWorkspace(app->me()->personal, picks);
    co_await std::move(following);
    if (!app)
        co_return true;
    const bool stillThere = activeId(*app) == space.id;
    if (app->picks() == picks)
        app->followUp(Place::settings(QStringLiteral("account")));
    if (stillThere)
        app->toasts().present(
            left + QStringLiteral(". Your personal space did not open; pick a space to go on."), true);
    else
        app->toasts().present(left);
    co_return true;
}

} // namespace nolvar
