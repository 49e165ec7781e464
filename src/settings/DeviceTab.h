#pragma once

#include "settings/Autostart.h"

#include <QWidget>

namespace nolvar {

class AppModel;
class Calendrier;
class HotKeyStatus;
class MButton;
class MSwitch;
class Seance;
class SelectField;
class TokenLabel;

// The settings of this computer, none of which travels to the service: the séance's language and call
// capture, the chime, the calendars of the desktop's store and of a folder, the three notification switches,
// the hot key, open at login and the version. The séance, the calendar watcher and the hot key are followed
// live.
class DeviceTab : public QWidget {
    Q_OBJECT
public:
    DeviceTab(AppModel& app, Seance& seance, Calendrier& calendar, HotKeyStatus& hotKeys,
              Autostart login = Autostart(), QWidget* parent = nullptr);

    SelectField* languageField() const { return m_language; }
    MSwitch* callsSwitch() const { return m_calls; }
    MSwitch* soundsSwitch() const { return m_sounds; }
    MSwitch* loginSwitch() const { return m_login; }
    MButton* tryButton() const { return m_try; }
    QWidget* calendarSection() const { return m_calendarRows; }
    // "Choose…" beside the calendar folder; it opens a folder chooser.
    MButton* folderButton() const { return m_folderButton; }
    QList<MSwitch*> notificationSwitches() const { return m_notify; }

    void setOpenAtLogin(bool on);
    void setCalendarChosen(const QString& id, bool on);
    // Reads calendars from this folder from now on.
    void setCalendarFolder(const QString& folder);
    void chooseCalendarFolder();

    // What the folder holds, in one line.
    static QString folderLine(const QString& folder);

private:
    QWidget* seanceSection();
    QWidget* notificationSection();
    QWidget* computerSection();
    void followSeance();
    void followCalendar();
    void followHotKey();

    AppModel& m_app;
    Seance& m_seance;
    Calendrier& m_calendar;
    HotKeyStatus& m_hotKeys;
    Autostart m_autostart;
    SelectField* m_language = nullptr;
    MSwitch* m_calls = nullptr;
    MSwitch* m_sounds = nullptr;
    MSwitch* m_login = nullptr;
    MButton* m_try = nullptr;
    TokenLabel* m_hotKeySub = nullptr;
    QWidget* m_calendarRows = nullptr;
    MButton* m_folderButton = nullptr;
    QList<MSwitch*> m_notify;
};

} // namespace nolvar
