#pragma once

#include "shell/RailMenuButton.h"

class QMenu;

namespace nolvar {

class AppModel;

// The last row of the sidebar: who is signed in; a click opens the account menu (the appearance, help,
// privacy and terms, sign out). Takes no space without a profile.
class AccountRow : public RailMenuButton {
    Q_OBJECT
public:
    explicit AccountRow(AppModel& app, QWidget* parent = nullptr);

    // The account's name, or its e-mail address when it has none.
    QString displayName() const;
    // The menu as it would open now; the caller owns it.
    QMenu* makeMenu(QWidget* parent);

    QSize sizeHint() const override;

signals:
    // "Help and tips" was chosen (the sidebar's after-navigation step).
    void picked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void openMenu();

    AppModel& m_app;
};

} // namespace nolvar
