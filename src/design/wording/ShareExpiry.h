#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace nolvar {

// One choice of when a shared link stops working.
struct ShareExpiry {
    QString key; // "keep", "1", "7", "30", "90" or "never"
    QString label;

    friend bool operator==(const ShareExpiry&, const ShareExpiry&) = default;
};

// The six choices for a shared link (an entry's or a chat's), the first keeping its end as it is ("As it is
// (5 Mar)"). `linked`: there is a link already; `ends`: when it stops, none when never.
QList<ShareExpiry> shareExpiryChoices(bool linked, const std::optional<QDateTime>& ends);

} // namespace nolvar
