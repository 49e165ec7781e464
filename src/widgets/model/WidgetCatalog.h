#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace nolvar {

// The size a placed widget is drawn at; a kind offers some of them.
enum class WidgetFamily { small, medium, large };

// "small", "medium", "large"; none for any other text.
QString familyName(WidgetFamily family);
std::optional<WidgetFamily> familyNamed(const QString& name);
// The drawn size of a family in logical pixels.
QSize familySize(WidgetFamily family);
// "Small", "Medium", "Large", as the menus and the gallery say it.
QString familyTitle(WidgetFamily family);

// One kind of widget as the gallery lists it.
struct WidgetKindInfo {
    QString kind;
    QString name;
    QString description;
    QList<WidgetFamily> families;
};

// Every kind, in the gallery's order: Coming up, Ask Nolvar, Tasks, Brain.
const QList<WidgetKindInfo>& widgetCatalog();
// The kind's entry; none for an unknown kind.
std::optional<WidgetKindInfo> widgetKindInfo(const QString& kind);

} // namespace nolvar
