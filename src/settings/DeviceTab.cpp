/*
 * Builds the settings page of this computer and keeps its controls in step with the objects that
 * own the values. A control writes straight to its owner (the séance, the calendar watcher, the
 * stored settings or the autostart entry), and the follow methods run on the owners' signals to
 * copy the current values back. The séance and hot-key rows are built once and updated in place,
 * while the calendar rows are thrown away and rebuilt on each change. Where a control is set from
 * code, its signals are blocked so that the copy back is not taken for a user's choice.
 */
#include "settings/DeviceTab.h"

#include "client/AppInfo.h"
#include "client/Settings.h"
#include "design/ColourDot.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Part.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "seance/Calendrier.h"
#include "seance/Nudges.h"
#include "seance/Seance.h"
#include "seance/SeanceLanguage.h"
#include "session/AppModel.h"
#include "settings/HotKeyStatus.h"
#include "settings/kit/CopyLine.h"
#include "settings/kit/PlainToast.h"
#include "settings/kit/Quiet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QVBoxLayout* rowsOf(QWidget* box) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void clearRows(QWidget* box) {
    // Later, not now: the row being cleared may be the one whose signal is being handled.
    while (QLayoutItem* item = box->layout()->takeAt(0)) {
        // Spacing added with addSpacing is an item without a widget, so widget() is null for it
        // and only the item is deleted.
        if (QWidget* widget = item->widget()) {
            // The widget stays a child of the box until its deferred deletion, so without hiding
            // it could be seen over the rows that replace it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A QCoro task starts when it is called and goes on when the returned task is dropped, so a signal
// handler can call this and the two helpers below without awaiting them. The QPointer is held by
// value in the coroutine and turns the call into a no-op when the watcher is already gone.
QCoro::Task<> refreshCalendar(QPointer<Calendrier> calendar) {
    if (calendar)
        co_await calendar->refresh();
}

QCoro::Task<> requestCalendar(QPointer<Calendrier> calendar) {
    if (calendar)
        co_await calendar->requestAccess();
}

QCoro::Task<> moveCalendar(QPointer<Calendrier> calendar, QString folder) {
    if (calendar)
        co_await calendar->setFolder(folder);
}

} // namespace

// Order matters here: the sections create the controls and the calendar box gets its layout before
// the first follow calls, which use them without a null check, apart from the hot-key label. Those
// calls at the end also fill the calendar rows, which are still empty until then. The autostart
// object is moved into its member first because computerSection() reads it.
DeviceTab::DeviceTab(AppModel& app, Seance& seance, Calendrier& calendar, HotKeyStatus& hotKeys,
                     Autostart login, QWidget* parent)
    : QWidget(parent), m_app(app), m_seance(seance), m_calendar(calendar), m_hotKeys(hotKeys),
      m_autostart(std::move(login)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xxxl);
    layout->addWidget(new Part(QStringLiteral("Séances"), std::nullopt, nullptr, seanceSection()));
    m_calendarRows = new QWidget;
    rowsOf(m_calendarRows);
    layout->addWidget(new Part(QStringLiteral("Calendar"), std::nullopt, nullptr, m_calendarRows));
    layout->addWidget(
        new Part(QStringLiteral("Notifications"), std::nullopt, nullptr, notificationSection()));
    layout->addWidget(new Part(QStringLiteral("This computer"), std::nullopt, nullptr, computerSection()));
    layout->addStretch();

    connect(&seance, &Seance::stateChanged, this, &DeviceTab::followSeance);
    connect(&seance, &Seance::linesChanged, this, &DeviceTab::followSeance);
    connect(&seance, &Seance::notesChanged, this, &DeviceTab::followSeance);
    connect(&seance, &Seance::settingsChanged, this, &DeviceTab::followSeance);
    connect(&calendar, &Calendrier::accessChanged, this, &DeviceTab::followCalendar);
    connect(&calendar, &Calendrier::calendarsChanged, this, &DeviceTab::followCalendar);
    connect(&calendar, &Calendrier::selectedChanged, this, &DeviceTab::followCalendar);
    connect(&hotKeys, &HotKeyStatus::stateChanged, this, &DeviceTab::followHotKey);
    followSeance();
    followCalendar();
    followHotKey();
}

QWidget* DeviceTab::seanceSection() {
    auto* box = new QWidget;
    QVBoxLayout* rows = rowsOf(box);
    QList<SelectOption> languages;
    for (const SeanceLanguage language : allSeanceLanguages())
        languages.append({rawValue(language), label(language)});
    // The starting value goes in through the constructor, before the connection below is made, so
    // building the page writes nothing back. The switches on this page are made in the same order.
    m_language = new SelectField(languages, rawValue(m_seance.language()));
    m_language->setFixedWidth(144);
    m_language->setAccessibleName(QStringLiteral("Language"));
    connect(m_language, &SelectField::valueChanged, this, [this](const QVariant& value) {
        // A value that matches no known language is ignored and the séance keeps its setting.
        if (const auto language = seanceLanguage(value.toString()))
            m_seance.setLanguage(*language);
    });
    rows->addWidget(new Row(QStringLiteral("Language"),
                            QStringLiteral("What the room speaks. A séance can change it under its name."),
                            nullptr, m_language));

    m_calls = new MSwitch(QStringLiteral("Calls"), m_seance.captureSystemAudio());
    connect(m_calls, &QAbstractButton::toggled, this,
            [this](bool on) { m_seance.setCaptureSystemAudio(on); });
    rows->addWidget(new Row(QStringLiteral("Calls"),
                            QStringLiteral("Hear this computer's sound too, the other side of a call."),
                            nullptr, m_calls));

    // The stored flag has the opposite sense to the switch: on means chimeMuted is false, so the
    // value is negated both when read and when written.
    m_sounds = new MSwitch(QStringLiteral("Sounds"), !settings::chimeMuted.read());
    connect(m_sounds, &QAbstractButton::toggled, this, [](bool on) { settings::chimeMuted.write(!on); });
    rows->addWidget(new Row(QStringLiteral("Sounds"),
                            QStringLiteral("A chime when he listens and when he answers."), nullptr,
                            m_sounds));
    return box;
}

QWidget* DeviceTab::notificationSection() {
    auto* box = new QWidget;
    QVBoxLayout* rows = rowsOf(box);
    struct Item {
        QString title;
        QString sub;
        NotifyKind kind;
    };
    const QList<Item> items = {
        {QStringLiteral("Meeting reminders"), QStringLiteral("Five minutes before, and when it starts."),
         NotifyKind::reminders},
        {QStringLiteral("Still listening"), QStringLiteral("When a séance runs past its meeting."),
         NotifyKind::stillListening},
        {QStringLiteral("Séance not sent"), QStringLiteral("Half an hour after it stopped."),
         NotifyKind::toSend},
    };
    for (const Item& item : items) {
        auto* toggle = new MSwitch(item.title, notifyEnabled(item.kind));
        // The kind is copied because `item` refers to an element of a list that ends with this
        // method, while the handler runs later.
        const NotifyKind kind = item.kind;
        QPointer<Calendrier> calendar(&m_calendar);
        connect(toggle, &QAbstractButton::toggled, this, [kind, calendar](bool on) {
            setNotifyEnabled(on, kind);
            // The watcher drops or plans the meeting reminders again.
            if (kind == NotifyKind::reminders)
                refreshCalendar(calendar);
        });
        // The list follows the order of `items`, so index 0 is the meeting reminders, 1 still
        // listening and 2 the séance not sent.
        m_notify.append(toggle);
        rows->addWidget(new Row(item.title, item.sub, nullptr, toggle));
    }
    return box;
}

QWidget* DeviceTab::computerSection() {
    auto* box = new QWidget;
    QVBoxLayout* rows = rowsOf(box);
    m_try = new MButton(QStringLiteral("Try it"), nullptr, ButtonVariant::secondary, ControlSize::sm);
    connect(m_try, &QAbstractButton::clicked, this, [this] { m_hotKeys.show(); });
    auto* ask = new Row(QStringLiteral("Ask from anywhere"), HotKeyStatus::subLine(m_hotKeys.state()),
                        nullptr, m_try);
    // The row's own label is kept so that followHotKey() can change its text without rebuilding
    // the row.
    m_hotKeySub = ask->subLabel();
    rows->addWidget(ask);

    m_login = new MSwitch(QStringLiteral("Open at login"), m_autostart.enabled());
    connect(m_login, &QAbstractButton::toggled, this, &DeviceTab::setOpenAtLogin);
    rows->addWidget(new Row(QStringLiteral("Open at login"), std::nullopt, nullptr, m_login));
    rows->addWidget(new Row(QStringLiteral("Nolvar for Linux"), appVersionLabel()));
    return box;
}

// Runs on state, line, note and settings changes alike, since any of them can alter what may be
// edited. The two controls have different rules: the language needs isFree(), while call capture
// is locked during preparing and listening and also while something is unsent. A stopped séance
// with unsent content therefore still has its Calls switch disabled.
void DeviceTab::followSeance() {
    const bool busy = m_seance.state().is(SeanceState::Case::preparing) ||
                      m_seance.state().is(SeanceState::Case::listening);
    m_language->setEnabled(m_seance.isFree());
    m_calls->setEnabled(!busy && !m_seance.hasUnsent());
    // Blocked because setting the controls would otherwise call setLanguage and
    // setCaptureSystemAudio again with values that came from the séance itself.
    const QSignalBlocker a(m_language);
    const QSignalBlocker b(m_calls);
    m_language->setValue(rawValue(m_seance.language()));
    m_calls->setChecked(m_seance.captureSystemAudio());
}

// Rebuilds the whole calendar part: first what the access state allows, then the folder row and
// the copy line, which are added in every state so that a folder can be chosen even when access is
// denied. It can be reached from a switch in one of these rows, when choosing a calendar makes the
// watcher report selectedChanged.
void DeviceTab::followCalendar() {
    clearRows(m_calendarRows);
    // The cast holds because the constructor gave this box its layout through rowsOf(), which
    // makes a QVBoxLayout.
    auto* rows = static_cast<QVBoxLayout*>(m_calendarRows->layout());
    const auto calendars = m_calendar.calendars();
    // Neither the desktop's store nor a folder: say where calendars come from.
    const QString howTo = QStringLiteral(
        "No calendar yet. Add one in GNOME Calendar or Evolution (your online accounts' calendars show up "
        "there too), or choose a folder of .ics files below.");
    switch (m_calendar.access()) {
    case Calendrier::Access::unknown:
        rows->addWidget(new Quiet(howTo));
        break;
    case Calendrier::Access::denied: {
        // No settings pane grants a folder back: reading it again is what the user can do.
        auto* again =
            new MButton(QStringLiteral("Try again"), nullptr, ButtonVariant::secondary, ControlSize::sm);
        QPointer<Calendrier> calendar(&m_calendar);
        connect(again, &QAbstractButton::clicked, this,
                [again, calendar] { PressBusy::during(again, requestCalendar(calendar)); });
        rows->addWidget(new Row(QStringLiteral("Calendar access"),
                                QStringLiteral("Nolvar can't read the calendar folder."), nullptr, again));
        break;
    }
    case Calendrier::Access::granted: {
        // Access without a calendar shows the same hint as the unknown state; the loop below then
        // adds nothing.
        if (calendars.isEmpty())
            rows->addWidget(new Quiet(howTo));
        const QSet<QString> selected = m_calendar.selected();
        for (const Calendrier::Calendar& item : calendars) {
            auto* toggle = new MSwitch(item.title, selected.contains(item.id));
            // The handler keeps the id rather than the calendar, as the local list is gone by the
            // time the switch is used.
            const QString id = item.id;
            connect(toggle, &QAbstractButton::toggled, this,
                    [this, id](bool on) { setCalendarChosen(id, on); });
            const QString where =
                item.desktop ? QStringLiteral("Desktop calendar") : QStringLiteral("From the folder");
            rows->addWidget(new Row(item.title, where, new ColourDot(item.colour), toggle));
        }
        break;
    }
    }
    const QString folder = m_calendar.store().folder();
    // Replaced on each rebuild: a pointer taken from folderButton() earlier belongs to a row that
    // is being deleted.
    m_folderButton =
        new MButton(QStringLiteral("Choose…"), nullptr, ButtonVariant::secondary, ControlSize::sm);
    m_folderButton->setAccessibleName(QStringLiteral("Choose the calendar folder"));
    connect(m_folderButton, &QAbstractButton::clicked, this, &DeviceTab::chooseCalendarFolder);
    rows->addWidget(new Row(QStringLiteral("Calendar folder"), folderLine(folder), nullptr, m_folderButton));
    rows->addSpacing(Spacing::sm);
    rows->addWidget(new CopyLine(m_app.toasts(), folder, QStringLiteral("the folder")));
}

// Opens its own store on the given path instead of asking the watcher, so it describes any folder.
// Access is checked first, and only a readable folder goes on to be counted.
QString DeviceTab::folderLine(const QString& folder) {
    const CalendarStore store(folder);
    switch (store.access()) {
    case CalendarStore::Access::unknown:
        return QStringLiteral("Not there yet. Choose a folder with one folder of .ics files per calendar.");
    case CalendarStore::Access::denied:
        return QStringLiteral("Nolvar can't read this folder.");
    case CalendarStore::Access::granted:
        break;
    }
    const qsizetype calendars = store.calendars().size();
    if (calendars == 0)
        return QStringLiteral(
            "Empty. Each calendar is a folder of .ics files in it, as vdirsyncer keeps them.");
    const int files = store.eventFileCount();
    // The two nouns are chosen separately: 1 calendar with 3 files gives "1 calendar, 3 .ics
    // files.", and 2 calendars with 1 file give "2 calendars, 1 .ics file."
    return QStringLiteral("%1 %2, %3 .ics %4.")
        .arg(calendars)
        .arg(calendars == 1 ? QStringLiteral("calendar") : QStringLiteral("calendars"))
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

void DeviceTab::chooseCalendarFolder() {
    // The tab's own: it closes when another tab takes the screen, rather than stay to pick for none.
    auto* dialog = new QFileDialog(this, QStringLiteral("Calendar folder"), m_calendar.store().folder());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DeviceTab> self(this);
    // open() returns at once, so the choice arrives here later. Cancelling emits no fileSelected
    // and leaves the folder as it is.
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& folder) {
        if (self && !folder.isEmpty())
            self->setCalendarFolder(folder);
    });
    dialog->open();
}

// The move runs up to its first suspension before followCalendar() redraws the rows. Whatever the
// watcher changes after that reaches the page through its signals.
void DeviceTab::setCalendarFolder(const QString& folder) {
    moveCalendar(QPointer<Calendrier>(&m_calendar), folder);
    followCalendar();
}

void DeviceTab::followHotKey() {
    if (m_hotKeySub)
        m_hotKeySub->setText(HotKeyStatus::subLine(m_hotKeys.state()));
}

void DeviceTab::setCalendarChosen(const QString& id, bool on) {
    // The watcher stores the choice under "seance.calendars" and refreshes the coming meetings.
    if (on)
        m_calendar.insertSelected(id);
    else
        m_calendar.removeSelected(id);
}

// The entry on disk decides what the switch shows, not the click. If turning it on fails with no
// entry there, the message appears, enabled() returns false and the switch goes back to off; if
// removing an active entry fails, it goes back to on.
void DeviceTab::setOpenAtLogin(bool on) {
    if (!m_autostart.setEnabled(on)) {
        showPlain(m_app.toasts(),
                  QStringLiteral("This computer didn't change it. Check that %1 can be written.")
                      .arg(QFileInfo(Autostart::entryPath()).absolutePath()),
                  true);
    }
    // Moving the switch back would otherwise emit toggled and call this method again, trying the
    // opposite change.
    const QSignalBlocker block(m_login);
    m_login->setChecked(m_autostart.enabled());
}

} // namespace nolvar

#include "moc_DeviceTab.cpp"
