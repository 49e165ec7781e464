#pragma once

#include <QString>

namespace nolvar {

// Whether a link the app received ends a web flow (sign-in, a connector's authorisation): a link on the
// app's scheme that is not a link to one of the app's screens (séance, settings, glance).
bool isCallbackLink(const QString& link);

} // namespace nolvar
