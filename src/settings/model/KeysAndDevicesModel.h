#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace nolvar {

class AppModel;

// The ways into the account that the account tab lists: its passkeys and the devices signed in, and their
// changes (add a passkey, remove one, sign a device out). The lists are read for the tab and go with it; a
// removal runs under the signed-in session and lands, with its toast, even when the tab is gone. A failed
// load keeps the lists it had, so it never claims that no passkey or device exists when it could not find
// out.
class KeysAndDevicesModel : public QObject {
    Q_OBJECT
public:
    explicit KeysAndDevicesModel(AppModel& app, QObject* parent = nullptr);

    const std::optional<JSONArray>& passkeys() const { return m_passkeys; }
    const std::optional<JSONArray>& devices() const { return m_devices; }
    // While a passkey is being registered.
    bool adding() const { return m_adding; }

    QCoro::Task<> load();
    // Registers a passkey, then reloads and says "Passkey added". Nothing while one is being added.
    void addPasskey();
    // DELETE of the record's id, then a reload; nothing for a record without an id.
    QCoro::Task<> removePasskey(JSON passkey);
    // The same for a device, then "Signed out of that device".
    QCoro::Task<> signOutDevice(JSON device);

signals:
    void listsChanged();
    void addingChanged();

private:
    static QCoro::Task<> registerPasskey(QPointer<AppModel> app, QPointer<KeysAndDevicesModel> model);
    static QCoro::Task<> removeUnderSession(QPointer<AppModel> app, QPointer<KeysAndDevicesModel> model,
                                            QString path, QString done, QString failed);
    void setLists(std::optional<JSONArray> passkeys, std::optional<JSONArray> devices);
    void setAdding(bool adding);

    AppModel& m_app;
    std::optional<JSONArray> m_passkeys;
    std::optional<JSONArray> m_devices;
    bool m_adding = false;
};

} // namespace nolvar
