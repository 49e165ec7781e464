#pragma once

#include "widgets/model/WidgetCatalog.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

namespace nolvar {

// One widget the user put on the desktop: its kind, its size and where it stands.
struct Placement {
    // Tells two widgets of the same kind apart; made when the widget is added.
    QString id;
    QString kind;
    WidgetFamily family = WidgetFamily::small;
    // Top left on the desktop; none until the user moves it.
    std::optional<QPoint> position;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The host's own config file of placements, a JSON document written whole and atomically. Reading is
// lenient: a missing or damaged file is no placements, and an entry of an unknown kind, or a size its kind
// does not offer, is dropped or moved to the kind's first size.
class PlacementStore {
public:
    // <config>/nolvar/widgets.json
    PlacementStore();
    explicit PlacementStore(QString path);

    const QString& path() const { return m_path; }
    QList<Placement> load() const;
    bool save(const QList<Placement>& placements) const;

    // A placement of a new widget with a fresh id.
    static Placement make(const QString& kind, WidgetFamily family);

private:
    QString m_path;
};

} // namespace nolvar
