#pragma once

#include <QString>

namespace nolvar {

// Puts a secret (a key, a setup command, a hook address) on the clipboard as plain text, marked with the
// hint that clipboard histories and password managers read to keep no copy of it.
void copySecret(const QString& text);

// The type of that hint and its value.
inline constexpr char secretHintType[] = "x-kde-passwordManagerHint";
inline constexpr char secretHintValue[] = "secret";

} // namespace nolvar
