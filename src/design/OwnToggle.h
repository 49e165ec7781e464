#pragma once

#include "client/Me.h"

#include <QWidget>

#include <optional>

namespace nolvar {

class IconButton;

// In a team workspace, the lock button of a form with which the user sends the item being made to their
// personal space (on) or to the workspace (off). Each press flips `on` and reports it. Outside a team
// workspace it is hidden and takes no room.
class OwnToggle : public QWidget {
    Q_OBJECT
    // What the user switches: a form's dialog counts it as a change.
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY onChanged USER true)
public:
    OwnToggle(const std::optional<Me>& me, bool on, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setMe(const std::optional<Me>& me);
    // The button's tooltip: "In your personal space", or "In " and the workspace's name.
    QString label() const;
    IconButton* button() const { return m_button; }

signals:
    void onChanged(bool on);

private:
    void refresh();

    std::optional<Me> m_me;
    bool m_on;
    IconButton* m_button;
};

} // namespace nolvar
