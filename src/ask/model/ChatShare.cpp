/*
 * Reads, saves and removes one chat's share record and holds the last one answered for the dialog.
 * Each request is a coroutine that takes guarded pointers and checks them again after its wait,
 * since the model or the app may be gone by then. load() asks through the model's own API, while
 * save() and remove() go through the app's writes and shut each other out with the busy flag.
 */
#include "ask/model/ChatShare.h"

#include "session/AppModel.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>

namespace nolvar {

ChatShare::ChatShare(AppModel& app, QString chatId, QObject* parent)
    : QObject(parent), m_app(app), m_chatId(std::move(chatId)) {}

QString ChatShare::path() const {
    return QStringLiteral("/api/chats/") + API::segment(m_chatId) + "/share";
}

QString ChatShare::link() const {
    return m_share.isObject() ? m_share["url"].text() : QString();
}

void ChatShare::setShare(const JSON& share) {
    m_share = share;
    emit shareChanged();
}

void ChatShare::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// With a null share, "keep" goes out as "never" when `loaded` is true and stays "keep" when it is
// false; another value of `expires` passes through unchanged.
JSON ChatShare::saveBody(const QString& visibility, const QString& expires, const JSON& share, bool loaded) {
    // Without a link a kept end means none; but only a load that answered tells there is no link.
    const QString sent =
        loaded && share.isNull() && expires == QLatin1String("keep") ? QStringLiteral("never") : expires;
    return JSON::object({{QStringLiteral("visibility"), visibility}, {QStringLiteral("expires"), sent}});
}

void ChatShare::load() {
    // The lambda captures nothing and takes parameters instead: the closure dies when load()
    // returns, while parameters live in the coroutine's frame until it ends.
    auto run = [](QPointer<ChatShare> self, QString path) -> QCoro::Task<> {
        auto read = API(self).get(path);
        auto reply = co_await std::move(read);
        if (!self || !reply.ok())
            co_return;
        const JSON share = reply->isObject() ? (*reply)["share"] : JSON();
        self->m_loaded = true;
        const QString visibility = share.isObject() ? share["visibility"].text() : QString();
        // Sent before the share is set, so a slot connected directly to loaded() still reads the
        // previous share().
        emit self->loaded(visibility.isEmpty() ? QStringLiteral("private") : visibility);
        self->setShare(share);
    };
    run(QPointer<ChatShare>(this), path());
}

void ChatShare::save(const QString& visibility, const QString& expires) {
    if (m_busy)
        return;
    setBusy(true);
    auto run = [](QPointer<ChatShare> self, QPointer<AppModel> app, QString path,
                  JSON body) -> QCoro::Task<> {
        Writes& writes = app->writes();
        auto call =
            writes.run(QStringLiteral("The chat's sharing wasn't saved."), writes.api().post(path, body));
        auto reply = co_await std::move(call);
        if (!app)
            co_return;
        if (reply.ok()) {
            const JSON share = reply->isObject() ? (*reply)["share"] : JSON();
            const QString url = share.isObject() ? share["url"].text() : QString();
            if (!url.isEmpty()) {
                // Needs only the app, not `self`: a save that finishes after the dialog closed
                // still copies its link and says so.
                QGuiApplication::clipboard()->setText(url);
                app->toasts().present(QStringLiteral("Link copied"));
            } else {
                app->toasts().present(QStringLiteral("The link didn't come back. Try again."), true);
            }
            if (self) {
                // An accepted save counts as a load, so a null share now turns a later "keep" into
                // "never".
                self->m_loaded = true;
                self->setShare(share);
            }
        }
        // Reached after a failed save too, which leaves the share as it was and lets the user try
        // again.
        if (self)
            self->setBusy(false);
    };
    run(QPointer<ChatShare>(this), QPointer<AppModel>(&m_app), path(),
        saveBody(visibility, expires, m_share, m_loaded));
}

void ChatShare::remove() {
    if (m_busy)
        return;
    setBusy(true);
    auto run = [](QPointer<ChatShare> self, QPointer<AppModel> app, QString path) -> QCoro::Task<> {
        Writes& writes = app->writes();
        auto call = writes.run(QStringLiteral("The chat's link wasn't removed."), writes.api().del(path));
        auto reply = co_await std::move(call);
        if (!app)
            co_return;
        if (!reply.ok()) {
            // The link still works; the dialog stays for another try.
            if (self)
                self->setBusy(false);
            co_return;
        }
        app->toasts().present(QStringLiteral("Link removed"));
        // Busy stays set here, so a later save() or remove() on this model returns at once.
        if (self)
            emit self->removed();
    };
    run(QPointer<ChatShare>(this), QPointer<AppModel>(&m_app), path());
}

} // namespace nolvar

#include "moc_ChatShare.cpp"
