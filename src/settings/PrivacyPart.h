#pragma once

#include "design/Part.h"

#include <optional>

namespace nolvar {

class AppModel;
class MButton;
class MSwitch;
class Row;

// "Privacy": consent to cookies and usage analytics, consent to share rated chats, and taking back the
// chats already shared. The switches show the profile's values.
class PrivacyPart : public Part {
    Q_OBJECT
public:
    explicit PrivacyPart(AppModel& app, QWidget* parent = nullptr);

    MSwitch* cookiesSwitch() const { return m_cookies; }
    MSwitch* improveSwitch() const { return m_improve; }
    Row* sharedRow() const { return m_shared; }
    MButton* takeBackButton() const { return m_takeBack; }

    bool cookiesOn() const;
    void setCookies(bool on);
    void setImprove(bool on, std::optional<QString> toast = std::nullopt);
    void takeBack();

private:
    void follow();

    AppModel& m_app;
    MSwitch* m_cookies;
    MSwitch* m_improve;
    Row* m_shared;
    MButton* m_takeBack;
};

} // namespace nolvar
