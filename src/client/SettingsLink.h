#pragma once

#include <QString>

#include <optional>

namespace nolvar {

// The settings tab key of "tesquaar://settings?tab=…", handed on unchanged: "account" when the link names no
// tab, the empty text for "tab=". None for another scheme or host.
std::optional<QString> parseSettingsLink(const QString& link);

} // namespace nolvar
