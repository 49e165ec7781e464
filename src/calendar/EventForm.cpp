/*
 * Builds the event editor and keeps a draft in step with its fields. The draft is filled from the
 * event first, the widgets are made from the draft, and from then on each edit writes back into
 * it. Edits that affect other fields also call refresh(), which derives what is enabled and which
 * values must follow. Saving sends the draft and not the widgets, so a field that does not write
 * to the draft would be lost. Requests run on copies and may outlast the form.
 */
#include "calendar/EventForm.h"

#include "calendar/GuestField.h"
#include "calendar/model/EventReading.h"
#include "calendar/model/GuestRules.h"
#include "client/Reading.h"
#include "design/DayPicker.h"
#include "design/Dialog.h"
#include "design/Field.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Popover.h"
#include "design/SelectField.h"
#include "design/Spoken.h"
#include "design/TextArea.h"
#include "design/TimeField.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QHBoxLayout* fieldRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    row->setAlignment(Qt::AlignTop);
    return row;
}

QList<SelectOption> calendarChoices(const JSON& event, const JSON& calendars) {
    QList<SelectOption> options;
    for (const CalendarOption& option : EventDraft::calendarOptions(event, calendars))
        options.append({option.value, option.label});
    return options;
}

} // namespace

EventForm::EventForm(AppModel& app, JSON event, JSON calendars, EventCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_app(app), m_event(std::move(event)), m_calendars(std::move(calendars)),
      m_callbacks(std::move(callbacks)) {
    // Must come before build(), which reads the draft for the fields' first values and for whether
    // the team row is needed.
    m_draft = EventDraft::fill(m_event, m_calendars, m_app.me(),
                               dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()));
    build();
    refresh();
}

void EventForm::setCalendars(const JSON& calendars) {
    // The same connections arriving again leave the field as it is.
    if (m_calendars == calendars)
        return;
    m_calendars = calendars;
    const QList<SelectOption> options = calendarChoices(m_event, m_calendars);
    m_calendar->setOptions(options);
    // With fewer than two options there is nothing to choose. The lock is not tested here, since
    // the calendar is the one thing a locked event may still change.
    m_calendar->setEnabled(EventDraft::canRemove(m_event) && options.size() >= 2);
    if (isNewEvent(m_event) && !m_calendarPicked) {
        // Without the blocker, a valueChanged from this setValue() would set m_calendarPicked as
        // if the user had chosen, and later connections could no longer move the default. The
        // draft is therefore set by hand.
        const QSignalBlocker quiet(m_calendar);
        m_draft.calendar = EventDraft::newEventCalendar(m_event, m_calendars);
        m_calendar->setValue(m_draft.calendar);
    }
}

bool EventForm::isLocked() const {
    return EventDraft::isLocked(m_event);
}

void EventForm::build() {
    const bool locked = isLocked();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);

    m_title = new InputField;
    // Set before the signal is connected: the handler calls refresh(), which uses m_to and m_save,
    // and both are still null at this point. Keep this order for any field whose handler
    // refreshes.
    m_title->setText(m_draft.title);
    m_title->setEnabled(!locked);
    connect(m_title, &InputField::textChanged, this, [this](const QString& text) {
        m_draft.title = text;
        refresh();
    });
    column->addWidget(new Field(QStringLiteral("Title"), m_title));

    auto* when = fieldRow();
    m_day = new DateField(m_draft.day, QStringLiteral("Pick a day"));
    m_day->setEnabled(!locked);
    connect(m_day, &DayPicker::valueChanged, this, [this](const QString& day) { m_draft.day = day; });
    m_from = new TimeField(m_draft.time, std::nullopt, QStringLiteral("All day"), QStringLiteral("From"));
    m_from->setEnabled(!locked);
    // The start decides more than itself: refresh() then brings the To field's lower limit, value
    // and enabled state in line with the draft.
    connect(m_from, &TimeField::valueChanged, this, [this](const QString& time) {
        m_draft.setStart(time);
        refresh();
    });
    // Not enabled or disabled here, as that depends on the start as well as on the lock; refresh()
    // at the end of construction does it.
    m_to = new TimeField(m_draft.end, std::nullopt, std::nullopt, QStringLiteral("To"));
    connect(m_to, &TimeField::valueChanged, this, [this](const QString& end) { m_draft.end = end; });
    // The stretch factors share the row 3 to 2 to 2: of 700 points left after the gaps, Day gets
    // about 300 and the two times about 200 each, if their minimum sizes allow.
    when->addWidget(new Field(QStringLiteral("Day"), m_day), 3);
    when->addWidget(new Field(QStringLiteral("From"), m_from), 2);
    when->addWidget(new Field(QStringLiteral("To"), m_to), 2);
    column->addLayout(when);

    const QList<Space> teams = EventDraft::teamSpaces(m_app.me());
    // An event that names a team gets this row even when the user has no team spaces. Otherwise
    // m_for and m_project stay null, so code that uses them has to test first.
    if (!teams.isEmpty() || !m_draft.team.isEmpty()) {
        auto* purpose = fieldRow();
        // Personal carries the empty string as its value, and an empty team in the draft means the
        // same thing; refresh() relies on that to disable the project.
        QList<SelectOption> options{{QString(), QStringLiteral("Personal")}};
        for (const Space& team : teams)
            options.append({team.id, team.name});
        m_for = new SelectField(options, m_draft.team);
        m_for->setEnabled(!locked);
        connect(m_for, &SelectField::valueChanged, this, [this](const QVariant& value) {
            m_draft.setTeam(value.toString());
            // The draft may hold another project after setTeam(), so the field is filled from it
            // again. m_project is created below, but this runs only on a later change.
            m_project->setText(m_draft.project);
            refresh();
        });
        m_project = new InputField;
        m_project->setText(m_draft.project);
        connect(m_project, &InputField::textChanged, this,
                [this](const QString& text) { m_draft.project = text; });
        purpose->addWidget(new Field(QStringLiteral("For"), m_for), 1);
        purpose->addWidget(new Field(QStringLiteral("Project"), m_project), 1);
        column->addLayout(purpose);
    }

    m_guests = new GuestField(m_app);
    m_guests->setFrom(readText(m_event["from"]));
    m_guests->setGuests(m_draft.guests);
    m_guests->setEnabled(!locked);
    connect(m_guests, &GuestField::guestsChanged, this, [this] { m_draft.guests = m_guests->guests(); });
    auto* people = new Field(QStringLiteral("People"), m_guests);
    // Why Return added no one stands under the box until the text changes.
    connect(m_guests, &GuestField::refusalChanged, people, [people](const QString& refusal) {
        people->setError(refusal.isEmpty() ? std::nullopt : std::optional<QString>(refusal));
    });
    column->addWidget(people);

    auto* place = fieldRow();
    const QList<SelectOption> calendarOptions = calendarChoices(m_event, m_calendars);
    m_calendar = new SelectField(calendarOptions, m_draft.calendar);
    m_calendar->setEnabled(EventDraft::canRemove(m_event) && calendarOptions.size() >= 2);
    connect(m_calendar, &SelectField::valueChanged, this, [this](const QVariant& value) {
        m_draft.calendar = value.toString();
        // From here on setCalendars() leaves the choice alone, even when other connections arrive.
        m_calendarPicked = true;
    });
    m_where = new InputField;
    m_where->setText(m_draft.location);
    m_where->setEnabled(!locked);
    connect(m_where, &InputField::textChanged, this,
            [this](const QString& text) { m_draft.location = text; });
    place->addWidget(new Field(QStringLiteral("Calendar"), m_calendar), 1);
    place->addWidget(new Field(QStringLiteral("Where"), m_where), 1);
    column->addLayout(place);

    m_notes = new TextArea(QString(), 64);
    m_notes->setText(m_draft.notes);
    m_notes->setEnabled(!locked);
    connect(m_notes, &TextArea::textChanged, this, [this](const QString& text) { m_draft.notes = text; });
    column->addWidget(new Field(QStringLiteral("Notes"), m_notes));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, Spacing::sm, 0, 0);
    buttons->setSpacing(Spacing::sm);
    if (!isNewEvent(m_event) && EventDraft::canRemove(m_event)) {
        m_remove = new MButton(QStringLiteral("Remove"), &Lucide::named(u"trash-2"),
                               ButtonVariant::dangerSoft, ControlSize::md);
        connect(m_remove, &QAbstractButton::clicked, this, &EventForm::remove);
        buttons->addWidget(m_remove);
    }
    buttons->addStretch(1);
    m_cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.close)
            m_callbacks.close();
    });
    buttons->addWidget(m_cancel);
    m_save = new MButton(isNewEvent(m_event) ? QStringLiteral("Add") : QStringLiteral("Save"), nullptr,
                         ButtonVariant::primary, ControlSize::md);
    connect(m_save, &QAbstractButton::clicked, this, &EventForm::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

void EventForm::refresh() {
    const bool locked = isLocked();
    // The start limits the end only when both fall on the same day. From 09:00 with endDays 0, the
    // To field gets 09:00; from 22:00 to 01:00 with endDays 1, it gets no limit, because the
    // earlier clock time is valid on the next day.
    m_to->setFrom(m_draft.time.isEmpty() || m_draft.endDays > 0 ? std::nullopt
                                                                : std::optional<QString>(m_draft.time));
    if (m_to->value() != m_draft.end)
        m_to->setValue(m_draft.end);
    // An empty start means all day, which has no end time to edit.
    m_to->setEnabled(!locked && !m_draft.time.isEmpty());
    if (m_project)
        m_project->setEnabled(!locked && !m_draft.team.isEmpty());
    if (m_guests)
        m_guests->setTeam(m_draft.team);
    // A locked event keeps its title; only its calendar is sent, so a blank title does not hold it back.
    m_save->setEnabled(locked || !m_draft.title.trimmed().isEmpty());
}

// Text still in the guest box is committed before the draft is sent, since a guest added that way
// reaches m_draft through guestsChanged. A locked event skips both checks: its guests and title
// are not editable.
void EventForm::save() {
    if (!isLocked() && !m_guests->commit()) {
        const QString typed = m_guests->typed().trimmed();
        // An address already among the guests adds nothing and loses nothing; any other text would be lost.
        if (!isGuestAddress(typed.toLower())) {
            m_app.toasts().present(QStringLiteral("\u201c") + typed +
                                       QStringLiteral("\u201d isn't a member or an email address."),
                                   true);
            return;
        }
    }
    // Repeats the rule behind the Save button's enabled state, because this method is public and
    // can be called without the button.
    if (!isLocked() && m_draft.title.trimmed().isEmpty())
        return;
    // The form closes through the one step for a save: not over what is typed while it runs.
    EventCallbacks saving = m_callbacks;
    // EventActions::save would otherwise call `close` itself. It is emptied in this copy only;
    // closeAfterSave receives the real one as its last argument.
    saving.close = nullptr;
    Dialog::closeAfterSave(
        this,
        [this, saving] {
            // The event and draft are copied when this lambda runs, so later typing does not alter
            // the request. Only a new event gets spoken words; for an existing one the text is
            // empty and nothing is said.
            return sayWhenSaved(window(), EventActions::save(saving, m_event, m_draft),
                                isNewEvent(m_event) ? addedWords(m_draft.title) : QString());
        },
        m_callbacks.close);
}

// Static, so nothing after the wait can touch the form. The parameters live in the coroutine's own
// frame, and the weak window pointer is null if the window went away meanwhile.
QCoro::Task<bool> EventForm::sayWhenSaved(QPointer<QWidget> window, QCoro::Task<bool> saving, QString said) {
    const bool saved = co_await std::move(saving);
    if (saved && window && !said.isEmpty())
        speak(window, said);
    co_return saved;
}

void EventForm::remove() {
    // Passes the callbacks whole, `close` included, so a successful removal closes the dialog and
    // a failed one leaves it open. The returned task is not awaited; QCoro tasks start at once and
    // run on without their handle.
    EventActions::remove(m_callbacks, m_event);
}

} // namespace nolvar

#include "moc_EventForm.cpp"
