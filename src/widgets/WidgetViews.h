#pragma once

#include "widgets/WidgetPieces.h"
#include "widgets/model/WidgetCatalog.h"
#include "widgets/model/WidgetTimelines.h"

#include <QWidget>

namespace nolvar {

// The views of the four widgets, each made afresh from its values for every shown entry. `still` draws the
// same content without links.
QWidget* makeComingUpView(const ComingUpEntry& entry, WidgetFamily family, bool still, QWidget* parent);
QWidget* makeAskView(const QList<GlanceChat>& chats, WidgetFamily family, bool still, QWidget* parent);
QWidget* makeBrainView(const GlanceEntryPoint& entry, WidgetFamily family, bool still, QWidget* parent);
QWidget* makeTasksView(const GlanceEntryPoint& entry, WidgetFamily family, bool still, QWidget* parent);

// The face of a kind at a size for an entry: its view on the widget's surface, of the family's size, with
// the link a tap anywhere else opens.
WidgetFaceView* makeWidgetFace(const QString& kind, WidgetFamily family, const WidgetEntry& entry,
                               QWidget* parent = nullptr);
// The link of a tap outside any piece of a widget.
QString faceLink(const QString& kind, const WidgetEntry& entry);

} // namespace nolvar
