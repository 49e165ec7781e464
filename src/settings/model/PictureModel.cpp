/*
 * Sends a chosen picture to the service or deletes the stored one, then lets the caller refresh
 * what shows it. An upload passes through preparation, request, refresh and toast, with the model
 * busy from start to end; a removal leaves the busy state alone. Both work on copies of the
 * model's texts and callback, so they can outlive the model.
 */
#include "settings/model/PictureModel.h"

#include "client/API.h"
#include "session/AppModel.h"
#include "settings/model/SquareJPEG.h"

#include <qcoro/qcorofuture.h>

namespace nolvar {

namespace {

// What the picture is, as a failure names it.
QString pictureOf(const QString& what) {
    // Anything other than "avatar" is named as the logo.
    return what == QLatin1String("avatar") ? QStringLiteral("Your picture") : QStringLiteral("The logo");
}

QCoro::Task<> removeUnderSession(QPointer<AppModel> app, QString what, QString space,
                                 PictureModel::Done done) {
    if (!app)
        co_return;
    Writes& writes = app->writes();
    auto del = writes.api().del(QStringLiteral("/api/media/") + API::segment(what), space);
    auto run = writes.run(pictureOf(what) + QStringLiteral(" wasn't removed."), std::move(del));
    const Result<JSON> reply = co_await std::move(run);
    // The callback is optional, and calling an empty std::function would throw.
    if (!app || !reply || !done)
        co_return;
    auto refreshed = done();
    co_await std::move(refreshed);
}

} // namespace

PictureModel::PictureModel(AppModel& app, QString what, QString space, Done done, QObject* parent)
    : QObject(parent), m_app(app), m_what(std::move(what)), m_space(std::move(space)),
      m_done(std::move(done)) {}

void PictureModel::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void PictureModel::upload(const QString& path) {
    if (m_busy)
        return;
    // Busy is set before the coroutine starts, so a second file chosen meanwhile is dropped by the
    // check above and not queued.
    setBusy(true);
    uploadUnderSession(&m_app, this, m_what, m_space, path, m_done);
}

QCoro::Task<> PictureModel::uploadUnderSession(QPointer<AppModel> app, QPointer<PictureModel> model,
                                               QString what, QString space, QString path, Done done) {
    // The reference is to the coroutine's own parameter, which lives as long as the coroutine
    // does. Every way out below must call this, or the model stays busy and refuses further
    // uploads.
    const auto finish = [&model] {
        if (model)
            model->setBusy(false);
    };
    QFuture<PreparedPicture> preparing = preparePicture(path);
    const PreparedPicture prepared = co_await preparing;
    // Preparing the picture was a wait, and the user may have signed out meanwhile; without the
    // app there is no session to send under.
    if (!app) {
        finish();
        co_return;
    }
    // This ends without a toast, unlike a file that was read but holds no picture.
    if (prepared.kind == PreparedPicture::Kind::unreadable) {
        finish();
        co_return;
    }
    if (prepared.kind == PreparedPicture::Kind::notPicture) {
        app->toasts().present(QStringLiteral("That file isn't a picture we can read."), true);
        finish();
        co_return;
    }
    Writes& writes = app->writes();
    auto put = writes.api().upload(QStringLiteral("/api/media/") + API::segment(what), prepared.jpeg,
                                   QStringLiteral("image/jpeg"), space);
    auto run = writes.run(pictureOf(what) + QStringLiteral(" wasn't saved."), std::move(put));
    const Result<JSON> reply = co_await std::move(run);
    // After a failed upload the callback is not run, as the stored picture has not changed.
    if (!app || !reply) {
        finish();
        co_return;
    }
    if (done) {
        auto refreshed = done();
        co_await std::move(refreshed);
        // The picture is already stored at this point; a missing app only means there is nowhere
        // to show the toast.
        if (!app) {
            finish();
            co_return;
        }
    }
    app->toasts().present(QStringLiteral("Picture saved"));
    finish();
}

QCoro::Task<> PictureModel::remove() {
    return removeUnderSession(&m_app, m_what, m_space, m_done);
}

} // namespace nolvar

#include "moc_PictureModel.cpp"
