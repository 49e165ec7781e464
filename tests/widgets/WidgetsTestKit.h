#pragma once

#include "client/WidgetKind.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/host/PlacedWidget.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// The widget kinds as the tests name them.
inline const QString comingUp = QString::fromLatin1(nolvar::WidgetKind::comingUp);
inline const QString ask = QString::fromLatin1(nolvar::WidgetKind::ask);
inline const QString tasks = QString::fromLatin1(nolvar::WidgetKind::tasks);
inline const QString brain = QString::fromLatin1(nolvar::WidgetKind::brain);

// The texts a widget shows: a placed widget's face for the shown entry, since the face it replaced may wait
// for its deletion a moment.
inline QStringList texts(const QWidget* widget) {
    if (const auto* placed = qobject_cast<const nolvar::PlacedWidget*>(widget))
        widget = placed->face();
    QStringList list;
    for (const nolvar::WidgetText* text : widget->findChildren<nolvar::WidgetText*>())
        list.append(text->text());
    return list;
}
