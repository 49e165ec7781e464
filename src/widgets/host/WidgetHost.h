#pragma once

#include "client/AppGroup.h"
#include "client/WidgetReloadWatcher.h"
#include "widgets/model/Placements.h"
#include "widgets/model/TimelineRunner.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace nolvar {

class FlowLayout;
class PlacedWidget;
class WidgetGallery;

// The widget host: the placed widgets with their timelines, where they stand (one window each on the
// desktop, or all of them on one board window), the gallery that adds them, and the three things that wake
// it: a reload notice from the app, a timeline's own next date, and the clock watch after a suspend.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    enum class Mode { desktop, board };

    struct Options {
        Mode mode = Mode::desktop;
        PlacementStore store;
        AppGroup group;
        TimelineRunner::Clock clock = [] { return QDateTime::currentDateTime(); };
    };

    explicit WidgetHost(Options options, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Places the stored widgets and starts listening.
    void start();

    Mode mode() const { return m_options.mode; }
    const QList<PlacedWidget*>& widgets() const { return m_widgets; }
    // The board window; none on the desktop.
    QWidget* board() const { return m_board; }
    WidgetGallery* gallery();
    void showGallery();
    // Shows the board; a host on the desktop first moves every widget onto one, and puts them back on the
    // desktop when the board closes.
    void showBoard();
    // Shows the placed widgets where they stand now: on the board when there is one, else on the desktop.
    void showWidgets();

    PlacedWidget* add(const QString& kind, WidgetFamily family);
    void remove(const QString& id);
    void setFamily(const QString& id, WidgetFamily family);
    void setPosition(const QString& id, const QPoint& topLeft);

    // New timelines for the widgets of these kinds.
    void reloadKinds(const QStringList& kinds);
    // The entry for now of every widget (after a suspend or a clock change).
    void recheckAll();
    // Every face drawn again (the appearance changed).
    void rebuildAll();

private:
    void makeBoard();
    // The widgets made again where `mode` puts them, each keeping its placement.
    void moveWidgets(Mode mode);
    void boardClosed();
    PlacedWidget* makeWidget(const Placement& placement);
    void save() const;
    QList<Placement> placements() const;
    QPoint freeSpot() const;

    Options m_options;
    // Where the widgets live when no board was asked for.
    Mode m_home;
    QList<PlacedWidget*> m_widgets;
    WidgetReloadWatcher* m_reloads = nullptr;
    ClockJumpWatch* m_clockWatch = nullptr;
    QWidget* m_board = nullptr;
    FlowLayout* m_boardLayout = nullptr;
    QPointer<WidgetGallery> m_gallery;
};

} // namespace nolvar
