#pragma once

#include "client/Space.h"

#include <QCoroTask>
#include <QPointer>

namespace nolvar {

class AppModel;

// Leaves a workspace on the service (no space header) under the signed-in session. Leaving the active
// workspace then switches to the personal space, whatever holds the user's input, and lands on the account
// tab; the account is read again whatever came of the switch, so the app shows the space and the chats the
// service now keeps, and when that is still the space left a toast says the personal space did not open.
// Leaving another workspace only refreshes the profile. True when the service let the user go; a refusal
// shows its error toast.
QCoro::Task<bool> leaveWorkspace(QPointer<AppModel> app, Space space);

} // namespace nolvar
