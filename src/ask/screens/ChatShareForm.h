#pragma once

#include "client/JSON.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace nolvar {

class AppModel;
class ChatShare;
class MButton;
class SelectField;
class ShareButtons;
class ShareLinkRow;
class TokenLabel;

// The Share dialog's body: who can open the chat's link and when it stops working, the link itself with
// Copy, and Make a link / Save and copy or Remove the link. The chat id is never empty here: the screen
// offers sharing only once the chat has one.
class ChatShareForm : public QWidget {
    Q_OBJECT
public:
    ChatShareForm(AppModel& app, const QString& chatId, std::function<void()> onClosed,
                  QWidget* parent = nullptr);

    const JSON& share() const;
    bool isLoaded() const;
    bool isBusy() const;
    ChatShare& model() const { return *m_model; }
    SelectField* visibilityField() const { return m_visibility; }
    SelectField* expiryField() const { return m_expiry; }
    MButton* saveButton() const { return m_save; }
    MButton* removeButton() const { return m_remove; }
    QString linkText() const;
    TokenLabel* linkLabel() const;

    void load();
    void save();
    void remove();
    void copyLink();

    // The body a save posts: an unloaded form never turns "keep" into "never".
    static JSON saveBody(const QString& visibility, const QString& expires, const JSON& share, bool loaded);

private:
    void refresh();

    AppModel& m_app;
    ChatShare* m_model;
    std::function<void()> m_onClosed;
    SelectField* m_visibility = nullptr;
    // The user picked who can open it: the pick stands over what the load says.
    bool m_picked = false;
    SelectField* m_expiry = nullptr;
    ShareLinkRow* m_linkRow = nullptr;
    ShareButtons* m_buttons = nullptr;
    MButton* m_remove = nullptr;
    MButton* m_save = nullptr;
};

} // namespace nolvar
