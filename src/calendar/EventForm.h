#pragma once

#include "calendar/model/EventActions.h"
#include "calendar/model/EventDraft.h"
#include "client/JSON.h"

#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class DateField;
class GuestField;
class InputField;
class MButton;
class SelectField;
class TextArea;
class TimeField;

// The event editor inside the calendar's dialog: title, day, start and end, the space and project, the
// guests, the calendar, the place and the notes, then Remove, Cancel and Save (or Add). A locked event
// is read-only except for its calendar when it is declinable. Saving and removing run in tasks of their
// own that end with the callbacks even when the form is gone.
class EventForm : public QWidget {
    Q_OBJECT
public:
    // `event` is the service's object (empty for a new event); `calendars` the calendar connections.
    EventForm(AppModel& app, JSON event, JSON calendars, EventCallbacks callbacks, QWidget* parent = nullptr);

    const EventDraft& draft() const { return m_draft; }
    // The calendar connections came (again): the Calendar field offers theirs, and a new event whose
    // calendar the user has not picked goes where new events go.
    void setCalendars(const JSON& calendars);
    const JSON& eventObject() const { return m_event; }
    bool isLocked() const;

    // Commits a typed guest first; refuses (with a toast) when the typed text is no guest.
    void save();
    void remove();

    InputField* titleField() const { return m_title; }
    DateField* dayField() const { return m_day; }
    TimeField* fromField() const { return m_from; }
    TimeField* toField() const { return m_to; }
    // None when there is no team space and the event names none.
    SelectField* forField() const { return m_for; }
    InputField* projectField() const { return m_project; }
    GuestField* guestField() const { return m_guests; }
    SelectField* calendarField() const { return m_calendar; }
    InputField* whereField() const { return m_where; }
    TextArea* notesField() const { return m_notes; }
    // None for a new event or one that cannot be removed.
    MButton* removeButton() const { return m_remove; }
    MButton* cancelButton() const { return m_cancel; }
    MButton* saveButton() const { return m_save; }

private:
    // Says `said` in `window` once `saving` has saved, when there is something to say: the form of a new
    // event may be gone by then. True when saved.
    static QCoro::Task<bool> sayWhenSaved(QPointer<QWidget> window, QCoro::Task<bool> saving, QString said);
    void build();
    void refresh();

    AppModel& m_app;
    JSON m_event;
    JSON m_calendars;
    EventCallbacks m_callbacks;
    EventDraft m_draft;
    bool m_calendarPicked = false;

    InputField* m_title = nullptr;
    DateField* m_day = nullptr;
    TimeField* m_from = nullptr;
    TimeField* m_to = nullptr;
    SelectField* m_for = nullptr;
    InputField* m_project = nullptr;
    GuestField* m_guests = nullptr;
    SelectField* m_calendar = nullptr;
    InputField* m_where = nullptr;
    TextArea* m_notes = nullptr;
    MButton* m_remove = nullptr;
    MButton* m_cancel = nullptr;
    MButton* m_save = nullptr;
};

} // namespace nolvar
