#pragma once

#include "client/JSON.h"

#include <QString>
#include <QStringList>

namespace nolvar {

// A line of work the user may pick; identified by its id.
struct Craft {
    QString id;
    QString label;
    QStringList connect;

    static Craft from(const JSON& json);

    friend bool operator==(const Craft&, const Craft&) = default;
};

size_t qHash(const Craft& craft, size_t seed = 0) noexcept;

} // namespace nolvar
