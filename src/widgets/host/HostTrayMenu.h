#pragma once

class QMenu;
class QWidget;

namespace nolvar {

class WidgetHost;

// The widget host's tray menu: "Add widget…", "Show widgets" while there are widgets or a board to show, and
// "Quit widgets". The caller owns it.
QMenu* makeHostTrayMenu(WidgetHost& host, QWidget* parent = nullptr);

} // namespace nolvar
