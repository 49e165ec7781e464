#include "keep/model/KeepRequests.h"

#include "session/Writes.h"

namespace nolvar::KeepRequests {

namespace {

QString entryPath(const QString& id) {
    return QStringLiteral("/api/brain/") + API::segment(id);
}

// The upload, then the removal of the entry when it failed; the upload's outcome either way.
QCoro::Task<Result<JSON>> uploadOrUndo(API api, QString id, QByteArray jpeg) {
    auto upload = api.upload(entryPath(id) + QStringLiteral("/picture"), jpeg, QStringLiteral("image/jpeg"));
    Result<JSON> put = co_await std::move(upload);
    if (!put && !put.cancelled()) {
        auto removal = api.del(entryPath(id));
        const Result<JSON> removed = co_await std::move(removal);
        (void)removed;
    }
    co_return put;
}

} // namespace

QCoro::Task<Result<JSON>> create(Writes& writes, JSON body, QString space) {
    auto call =
        writes.api().post(QStringLiteral("/api/brain"), std::move(body), std::move(space), keepTimeout);
    // The title sent names what was not kept.
    auto run = writes.run(QString(), std::move(call));
    co_return co_await std::move(run);
}

QCoro::Task<Result<JSON>> attachPicture(Writes& writes, QString id, QByteArray jpeg) {
    auto call = uploadOrUndo(writes.api(), std::move(id), std::move(jpeg));
    auto run = writes.run(QStringLiteral("The picture wasn't kept."), std::move(call));
    co_return co_await std::move(run);
}

QCoro::Task<Result<JSON>> remove(Writes& writes, QString id) {
    // An empty id would name every entry: nothing is sent.
    if (id.isEmpty())
        co_return Result<JSON>(Cancelled{});
    auto call = writes.api().del(entryPath(id));
    auto run = writes.run(QStringLiteral("What was kept wasn't removed."), std::move(call));
    co_return co_await std::move(run);
}

} // namespace nolvar::KeepRequests
