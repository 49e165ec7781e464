#pragma once

#include "design/SVGPath.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace nolvar {

// One icon of the set, on a 24 × 24 unit grid: an outline to stroke and, for a few icons, parts to fill.
struct Lucide {
    QString name;
    SVGPath stroke;
    std::optional<SVGPath> fill;

    // The icon of that name; every name of the set is known. Parsed once per process and shared.
    static const Lucide& named(QStringView name);
    // The icon of that name, or none when the set has no such icon.
    static const Lucide* find(QStringView name);
    // Every name of the set, sorted.
    static QStringList names();

    friend bool operator==(const Lucide& a, const Lucide& b) { return a.name == b.name; }
};

inline size_t qHash(const Lucide& icon, size_t seed = 0) {
    return qHash(icon.name, seed);
}

// The icon of a suggestion chip's keyword (compared exactly); "brain" for any other keyword.
const Lucide& chipIcon(const QString& keyword);

} // namespace nolvar
