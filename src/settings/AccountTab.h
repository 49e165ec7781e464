#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace nolvar {

class AnswersPart;
class AppModel;
class MButton;
class PasskeySheet;
class PrivacyPart;
class ProfileCard;

// The settings tab of the signed-in account: the profile card, the passkeys, the devices signed in, and
// the Answers and Privacy parts. A failed load keeps the lists it had, so it never claims that no passkey
// or device exists when it could not find out.
class AccountTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountTab(AppModel& app, QWidget* parent = nullptr);

    const std::optional<JSONArray>& passkeys() const { return m_passkeys; }
    const std::optional<JSONArray>& devices() const { return m_devices; }
    bool adding() const { return m_adding; }

    QCoro::Task<> load();
    void addPasskey();
    QCoro::Task<> removePasskey(JSON passkey);
    QCoro::Task<> signOutDevice(JSON device);

    ProfileCard* profileCard() const { return m_profile; }
    MButton* addButton() const { return m_add; }
    QWidget* passkeyList() const { return m_passkeyList; }
    QWidget* deviceList() const { return m_deviceList; }
    AnswersPart* answersPart() const { return m_answers; }
    PrivacyPart* privacyPart() const { return m_privacy; }

signals:
    void listsChanged();

private:
    QCoro::Task<> registerPasskey();
    void setLists(std::optional<JSONArray> passkeys, std::optional<JSONArray> devices);
    void showLists();

    AppModel& m_app;
    std::optional<JSONArray> m_passkeys;
    std::optional<JSONArray> m_devices;
    bool m_adding = false;
    ProfileCard* m_profile;
    MButton* m_add;
    QWidget* m_passkeyList;
    QWidget* m_deviceList;
    AnswersPart* m_answers;
    PrivacyPart* m_privacy;
};

} // namespace nolvar
