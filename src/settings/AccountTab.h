#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace nolvar {

class AnswersPart;
class AppModel;
class KeysAndDevicesModel;
class MButton;
class PasskeySheet;
class PrivacyPart;
class ProfileCard;

// The settings tab of the signed-in account: the profile card, the passkeys and the devices signed in (from
// its model), and the Answers and Privacy parts.
class AccountTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountTab(AppModel& app, QWidget* parent = nullptr);

    KeysAndDevicesModel* model() const { return m_model; }
    const std::optional<JSONArray>& passkeys() const;
    const std::optional<JSONArray>& devices() const;
    bool adding() const;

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

protected:
    // A passkey added in the browser shows once the window is active again.
    void changeEvent(QEvent* event) override;

private:
    void showLists();
    void showAdding();

    KeysAndDevicesModel* m_model;
    ProfileCard* m_profile;
    MButton* m_add;
    QWidget* m_passkeyList;
    QWidget* m_deviceList;
    AnswersPart* m_answers;
    PrivacyPart* m_privacy;
};

} // namespace nolvar
