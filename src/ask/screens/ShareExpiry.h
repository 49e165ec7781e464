#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>

namespace nolvar {

// One choice of when a shared link stops working.
struct ShareExpiry {
    QString key; // "keep", "1", "7", "30", "90" or "never"
    QString label;

    friend bool operator==(const ShareExpiry&, const ShareExpiry&) = default;
};

// The six choices for a link, the first keeping its end as it is ("As it is (5 Mar)"); `share` is the
// link's record, null when there is none.
QList<ShareExpiry> shareExpiryChoices(const JSON& share);

} // namespace nolvar
