#pragma once

#include "client/JSON.h"
#include "design/Dialog.h"
#include "session/PlaceScreen.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace nolvar {

class AppModel;
class CalendarModel;
class Empty;
class EventForm;
struct EventCallbacks;
class EventList;
class MButton;
class Page;

// The calendar place: the workspace's coming events by day, "New event", "Connect a calendar" while no
// calendar is connected, and the event editor in a dialog. Each visit makes a new screen, which loads the
// events and then asks the service to sync the connected calendars.
class CalendarScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    explicit CalendarScreen(AppModel& app, QWidget* parent = nullptr);
    ~CalendarScreen() override;

    CalendarModel* model() const { return m_model; }
    Page* page() const { return m_page; }
    EventList* list() const { return m_list; }
    Empty* emptyState() const { return m_empty; }
    MButton* connectButton() const { return m_connect; }
    MButton* newButton() const { return m_new; }
    // The editor while it is open.
    EventForm* editor() const;
    Dialog* editorDialog() const { return m_dialog; }
    const std::optional<JSON>& openEvent() const { return m_open; }

    // Opens the editor on an event (an empty object for a new one).
    void openEditor(const JSON& event);
    void closeEditor();
    // Removes an event as the editor's Remove does.
    void removeEvent(const JSON& event);
    // Takes an "event" add request: the editor opens on a new event.
    bool take(const PlaceRequest& request) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a change of an event does once saved: the calendar read again while it is still there.
    EventCallbacks reloading() const;
    void refresh();

    AppModel& m_app;
    CalendarModel* m_model;
    Page* m_page;
    EventList* m_list;
    Empty* m_empty;
    MButton* m_connect;
    MButton* m_new;
    QPointer<Dialog> m_dialog;
    std::optional<JSON> m_open;
    bool m_shown = false;
    // Counts the editor's openings and closings, so that a late reply closes only its own editor.
    quint64 m_opening = 0;
};

} // namespace nolvar
