// Headers nearly every file of a library includes, compiled once per library.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#if __has_include(<QCoroTask>)
#include <QCoroTask>
#endif

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#if __has_include(<QWidget>)
#include <QPainter>
#include <QWidget>
#endif
