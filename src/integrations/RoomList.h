#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace nolvar {

// Rooms of the chat services with their message counts and whether the assistant may read them. A switch
// shows the loaded state; turning it hands the room and the new value to `setAllowed`, and the switch is
// busy until that request ends.
class RoomList : public QWidget {
    Q_OBJECT
public:
    using SetAllowed = std::function<QCoro::Task<>(const JSON& room, bool allowed)>;
    RoomList(const JSONArray& rooms, bool canEdit, SetAllowed setAllowed, QWidget* parent = nullptr);
};

} // namespace nolvar
