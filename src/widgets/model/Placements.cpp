/*
 * Reads and writes the placed widgets as one JSON document. load checks each entry against the
 * widget catalog, so callers get only kinds and sizes it offers, while save writes its list as
 * given. A save replaces the whole document: the caller passes every placement, and entries that
 * load left out are gone afterwards.
 */
#include "widgets/model/Placements.h"

#include "client/JSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace nolvar {

PlacementStore::PlacementStore()
    : m_path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
             QStringLiteral("/nolvar/widgets.json")) {}

PlacementStore::PlacementStore(QString path) : m_path(std::move(path)) {}

QList<Placement> PlacementStore::load() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const JSON document = JSON::parse(file.readAll());
    QList<Placement> placements;
    const JSON widgets = document[QStringLiteral("widgets")];
    for (const JSON& item : widgets.arrayValue()) {
        const std::optional<WidgetKindInfo> info = widgetKindInfo(item[QStringLiteral("kind")].stringValue());
        if (!info)
            continue;
        Placement placement;
        // Two entries without an id must not share the empty one, as widgets are found by id. The
        // new id reaches the file with the next save.
        placement.id = item[QStringLiteral("id")].stringValue();
        if (placement.id.isEmpty())
            placement.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        placement.kind = info->kind;
        const std::optional<WidgetFamily> family = familyNamed(item[QStringLiteral("family")].stringValue());
        // first() needs every known kind to offer at least one size.
        placement.family = family && info->families.contains(*family) ? *family : info->families.first();
        const std::optional<qint64> x = item[QStringLiteral("x")].integer();
        const std::optional<qint64> y = item[QStringLiteral("y")].integer();
        // Positions beyond any screen are dropped rather than narrowed.
        constexpr qint64 far = 1 << 20;
        // Compared as 64-bit values before narrowing to int. One missing or outlying coordinate
        // drops both and keeps the widget, without a position.
        if (x && y && *x > -far && *x<far&& * y> - far && *y < far)
            placement.position = QPoint(int(*x), int(*y));
        placements.append(placement);
    }
    return placements;
}

bool PlacementStore::save(const QList<Placement>& placements) const {
    JSONArray list;
    for (const Placement& placement : placements) {
        JSONObject item;
        item.insert(QStringLiteral("id"), JSON(placement.id));
        item.insert(QStringLiteral("kind"), JSON(placement.kind));
        item.insert(QStringLiteral("family"), JSON(familyName(placement.family)));
        if (placement.position) {
            item.insert(QStringLiteral("x"), JSON(qint64(placement.position->x())));
            item.insert(QStringLiteral("y"), JSON(qint64(placement.position->y())));
        }
        list.push_back(JSON(item));
    }
    JSONObject document;
    document.insert(QStringLiteral("widgets"), JSON(list));
    // QSaveFile does not create the folder, so it is made first.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    // Writes go to a temporary file that replaces the old one at commit; a failure before that
    // leaves the stored placements as they were.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = JSON(document).encoded();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Placement PlacementStore::make(const QString& kind, WidgetFamily family) {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), kind, family, std::nullopt};
}

} // namespace nolvar
