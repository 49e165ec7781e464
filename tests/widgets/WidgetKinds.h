#pragma once

#include "client/WidgetKind.h"

#include <QString>

// The widget kinds as the tests name them.
inline const QString comingUp = QString::fromLatin1(nolvar::WidgetKind::comingUp);
inline const QString ask = QString::fromLatin1(nolvar::WidgetKind::ask);
inline const QString tasks = QString::fromLatin1(nolvar::WidgetKind::tasks);
inline const QString brain = QString::fromLatin1(nolvar::WidgetKind::brain);
