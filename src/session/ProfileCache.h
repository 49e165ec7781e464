#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nolvar {

// The last profile reply, kept as compact JSON text in the app's settings file (settings::profile). The file
// holds the user's name and e-mail address, so it is kept readable by the user alone (mode 0600).
class ProfileCache {
public:
    static std::optional<QByteArray> read();
    static void write(const QByteArray& json);
    static void remove();

    // The settings file in use.
    static QString fileName();
};

} // namespace nolvar
