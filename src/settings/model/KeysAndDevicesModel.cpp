/*
 * Loads the account's passkeys and signed-in devices side by side and carries out the changes to
 * them. Each change runs in a static coroutine that holds guarded pointers to the app and the
 * model, so it can finish after the model is destroyed. After a successful change the lists are
 * loaded again instead of being edited in place. Listeners hear about new lists and about the
 * adding state only when these differ from before.
 */
#include "settings/model/KeysAndDevicesModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "session/Passkeys.h"

namespace nolvar {

KeysAndDevicesModel::KeysAndDevicesModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {}

QCoro::Task<> KeysAndDevicesModel::load() {
    // The model can be destroyed while the replies are awaited, so no member may be touched after
    // the awaits until this pointer has been checked.
    QPointer<KeysAndDevicesModel> self(this);
    // Both requests run at once.
    QCoro::Task<Result<JSON>> passkeysCall = API(this).get(QStringLiteral("/api/auth/passkeys"));
    QCoro::Task<Result<JSON>> devicesCall = API(this).get(QStringLiteral("/api/devices"));
    // A QCoro task starts when it is called, so the devices request is already under way here and
    // the wait is that of the slower reply, not the sum of both.
    const Result<JSON> passkeys = co_await std::move(passkeysCall);
    const Result<JSON> devices = co_await std::move(devicesCall);
    if (!self)
        co_return;
    // A list that could not be loaded keeps what it showed.
    std::optional<JSONArray> keptPasskeys = m_passkeys;
    // The two replies are judged separately: if only the devices fail, the passkeys are still
    // updated and the old devices stay.
    if (passkeys)
        keptPasskeys = readList(passkeys->member(QStringLiteral("passkeys")));
    std::optional<JSONArray> keptDevices = m_devices;
    if (devices)
        keptDevices = readList(devices->member(QStringLiteral("devices")));
    // Both lists are handed over together, so one load emits listsChanged at most once.
    setLists(std::move(keptPasskeys), std::move(keptDevices));
}

void KeysAndDevicesModel::setLists(std::optional<JSONArray> passkeys, std::optional<JSONArray> devices) {
    if (passkeys == m_passkeys && devices == m_devices)
        return;
    m_passkeys = std::move(passkeys);
    m_devices = std::move(devices);
    emit listsChanged();
}

void KeysAndDevicesModel::setAdding(bool adding) {
    if (m_adding == adding)
        return;
    m_adding = adding;
    emit addingChanged();
}

void KeysAndDevicesModel::addPasskey() {
    if (m_adding)
        return;
    // The flag goes up before the coroutine starts, because that runs at once up to its first
    // suspension; if it ended there, setting the flag afterwards would leave it up for good.
    setAdding(true);
    registerPasskey(&m_app, this);
}

QCoro::Task<> KeysAndDevicesModel::registerPasskey(QPointer<AppModel> app,
                                                   QPointer<KeysAndDevicesModel> model) {
    PageOpener browser = app ? app->pageOpener() : PageOpener();
    // The session's client: sign-out ends a registration under way.
    const API api = app ? app->writes().api() : API();
    auto registering = Passkeys::registerPasskey(std::move(browser), nullptr, api);
    const auto outcome = co_await std::move(registering);
    // There are three outcomes: an error shows its toast, a true value reloads and confirms, and a
    // false value without an error says nothing.
    if (app && !outcome) {
        app->toasts().showError(outcome.error(), QStringLiteral("The passkey wasn't made."));
    } else if (app && outcome.value()) {
        if (model) {
            auto reload = model->load();
            co_await std::move(reload);
        }
        // The reload was another wait, so the app has to be checked again before its toasts are
        // used.
        if (app)
            app->toasts().present(QStringLiteral("Passkey added"));
    }
    // All outcomes come through here, otherwise addPasskey would refuse every later call.
    if (model)
        model->setAdding(false);
}

QCoro::Task<> KeysAndDevicesModel::removePasskey(JSON passkey) {
    const QString id = readText(passkey.member(QStringLiteral("id")));
    // Without an identifier there is nothing to address; the collection itself is never deleted.
    if (id.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    const QString name = readText(passkey.member(QStringLiteral("name")));
    const QString failed = name.isEmpty() ? QStringLiteral("The passkey wasn't removed.")
                                          : QStringLiteral("The passkey “%1” wasn't removed.").arg(name);
    // The empty text for success means that a removed passkey shows no toast, unlike a device that
    // is signed out.
    return removeUnderSession(&m_app, this, QStringLiteral("/api/auth/passkeys/") + API::segment(id), {},
                              failed);
}

QCoro::Task<> KeysAndDevicesModel::signOutDevice(JSON device) {
    const QString id = readText(device.member(QStringLiteral("id")));
    // The caller still gets a task it can await, one that is already finished.
    if (id.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    const QString name = readText(device.member(QStringLiteral("device_name")));
    const QString failed = name.isEmpty() ? QStringLiteral("That device wasn't signed out.")
                                          : QStringLiteral("“%1” wasn't signed out.").arg(name);
    return removeUnderSession(&m_app, this, QStringLiteral("/api/devices/") + API::segment(id),
                              QStringLiteral("Signed out of that device"), failed);
}

QCoro::Task<> KeysAndDevicesModel::removeUnderSession(QPointer<AppModel> app,
                                                      QPointer<KeysAndDevicesModel> model, QString path,
                                                      QString done, QString failed) {
    if (!app)
        co_return;
    Writes& writes = app->writes();
    auto del = writes.api().del(path);
    auto run = writes.run(std::move(failed), std::move(del));
    const Result<JSON> reply = co_await std::move(run);
    // On failure the lists stay as they are, since nothing was removed that a reload would have to
    // show.
    if (!app || !reply)
        co_return;
    // A missing model skips only the reload; the toast below belongs to the app and is still
    // shown.
    if (model) {
        auto reload = model->load();
        co_await std::move(reload);
        if (!app)
            co_return;
    }
    if (!done.isEmpty())
        app->toasts().present(done);
}

} // namespace nolvar

#include "moc_KeysAndDevicesModel.cpp"
