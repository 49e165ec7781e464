/*
 * Shows the calendar place and ties its model, event list and editor dialog together. The model's
 * signals lead to refresh(), which hands the days to the list; the list's signals come back as
 * requests to open or remove an event. The editor and the requests it starts get callbacks instead
 * of a pointer to the screen, since a reply can come after either is gone. m_opening ties a close
 * callback to one opening of the editor, so the number has to change whenever an editor opens or
 * closes.
 */
#include "calendar/CalendarScreen.h"

#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "calendar/model/EventReading.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/Empty.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Page.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace nolvar {

CalendarScreen::CalendarScreen(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app),
      m_model(new CalendarModel(dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone()), this)) {
    m_connect = new MButton(QStringLiteral("Connect a calendar"), &Lucide::named(u"calendar-cog"),
                            ButtonVariant::ghost, ControlSize::md);
    m_connect->setVisible(false);
    m_new = new MButton(QStringLiteral("New event"), &Lucide::named(u"plus"), ButtonVariant::primary,
                        ControlSize::md);
    connect(m_connect, &QAbstractButton::clicked, this,
            [this] { m_app.setPlace(Place::settings(QStringLiteral("calendars"))); });
    connect(m_new, &QAbstractButton::clicked, this, [this] { openEditor(JSON(JSON::Object{})); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = new Empty(&Lucide::named(u"calendar-days"), QStringLiteral("Nothing on the calendar"));
    m_empty->setMinimumHeight(280);
    // An explicit hide stays in force when the parent is shown; without it Qt would show this
    // along with the screen before refresh() had decided.
    m_empty->setVisible(false);
    m_list = new EventList;
    column->addWidget(m_empty);
    column->addWidget(m_list);
    m_page = new Page(QStringLiteral("Calendar"), {m_connect, m_new}, content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_list, &EventList::openRequested, this, &CalendarScreen::openEditor);
    connect(m_list, &EventList::removeRequested, this, &CalendarScreen::removeEvent);
    // An editor opened before the calendar connections came offers them once they do.
    connect(m_model, &CalendarModel::calendarsChanged, this, [this] {
        // There is no form to update while the editor is closed; the next one is built from the
        // model's calendars in openEditor().
        if (EventForm* form = editor())
            form->setCalendars(m_model->calendars());
    });
    // The signals in this list need one common signature, or the loop variable has no single type
    // to take.
    for (auto signal : {&CalendarModel::eventsChanged, &CalendarModel::todayChanged,
                        &CalendarModel::loadedChanged, &CalendarModel::linkedChanged})
        connect(m_model, signal, this, &CalendarScreen::refresh);
    refresh();
}

CalendarScreen::~CalendarScreen() {
    // Deleted while the screen's members still exist, because the dialog's signal handler and form
    // use them. The QPointer is null when the dialog has already gone, and deleting null does
    // nothing.
    delete m_dialog.data();
}

EventForm* CalendarScreen::editor() const {
    if (!m_dialog || !m_dialog->card())
        return nullptr;
    return m_dialog->card()->findChild<EventForm*>();
}

void CalendarScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again each time a hidden screen comes back, so the flag limits the
    // visit to the first one.
    if (m_shown)
        return;
    m_shown = true;
    m_model->visit();
}

bool CalendarScreen::take(const PlaceRequest& request) {
    if (!request.adds(QLatin1StringView("event")))
        return false;
    openEditor(JSON(JSON::Object{}));
    return true;
}

void CalendarScreen::refresh() {
    m_list->setDays(m_model->days(), m_model->today(), m_model->linked());
    // An empty list counts as empty only once loaded; before that the notice would claim too much.
    m_empty->setVisible(m_model->loaded() && m_model->events().empty());
    if (m_connect->isVisible() == m_model->linked()) {
        // The header measures its buttons when it is laid out; a button that comes or goes asks again.
        m_connect->setVisible(!m_model->linked());
        QWidget* header = m_page->header();
        header->updateGeometry();
        // The header keeps its size, so Qt would send no resize of its own. sendEvent() delivers
        // before it returns and takes no ownership, which lets the event live on the stack.
        QResizeEvent resize(header->size(), header->size());
        QCoreApplication::sendEvent(header, &resize);
    }
}

void CalendarScreen::openEditor(const JSON& event) {
    if (m_dialog)
        closeEditor();
    m_open = event;
    // Taken after any earlier editor was closed. From 0, a first opening gets 1 and closing it
    // makes 2, so a late reply holding 1 no longer matches; the next opening gets 3.
    const quint64 opening = ++m_opening;
    QPointer<CalendarScreen> screen(this);
    EventCallbacks callbacks = reloading();
    // A late reply closes only the editor it belongs to, never one opened since.
    callbacks.close = [screen, opening] {
        if (screen && screen->m_opening == opening)
            screen->closeEditor();
    };
    auto* form = new EventForm(m_app, event, m_model->calendars(), callbacks);
    auto* dialog = new Dialog(this, isNewEvent(event) ? QStringLiteral("New event") : QStringLiteral("Event"),
                              std::nullopt, false, form);
    m_dialog = dialog;
    connect(dialog, &Dialog::presentedChanged, this, [this, dialog](bool presented) {
        // The comparison ignores a dialog that was already replaced or is being closed by
        // closeEditor(), which clears m_dialog first.
        if (!presented && m_dialog == dialog)
            closeEditor();
    });
    dialog->present();
}

void CalendarScreen::removeEvent(const JSON& event) {
    // As the editor's Remove: removed at once, with Undo on its toast.
    EventActions::remove(reloading(), event);
}

// Leaves `close` empty: openEditor() adds its own, and a removal from the list has no dialog to
// close. The model is held weakly because the screen may be destroyed before the reply comes.
EventCallbacks CalendarScreen::reloading() const {
    QPointer<CalendarModel> model(m_model);
    EventCallbacks callbacks;
    callbacks.app = &m_app;
    callbacks.saved = [model] {
        if (model)
            model->reload();
    };
    callbacks.stored = [model](const JSON& event) {
        if (model)
            model->put(event);
    };
    return callbacks;
}

void CalendarScreen::closeEditor() {
    m_open.reset();
    // Makes the number held by the closing editor's callback stale, even if no other editor opens.
    ++m_opening;
    Dialog* dialog = m_dialog.data();
    // Cleared before dismiss(), so that a presentedChanged signal from it does not lead back into
    // this method.
    m_dialog = nullptr;
    if (!dialog)
        return;
    dialog->dismiss();
    // Deletion waits for the event loop because this can run inside a signal from the dialog or
    // from its Cancel button, which must outlive its own handler.
    dialog->deleteLater();
}

} // namespace nolvar

#include "moc_CalendarScreen.cpp"
